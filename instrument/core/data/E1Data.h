// The E1 graph vocabulary (groups and graphs), the values of the statistics
// records at every level, bar heights and scale settings, and the small
// constant tables and conversions of the E1 part (A-law, jitter grid and
// masks, converter rates, the plural of "session").
#pragma once

#include <platform/base.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The graph selector.
struct tagE1GistoStruct {
    std::uint16_t usGroup;
    std::uint16_t usGraph;
    std::uint32_t uReserved1;
    std::int32_t iEffVal;  // scale setting
    std::uint32_t uReserved2;
};
#pragma pack(pop)
static_assert(sizeof(tagE1GistoStruct) == 16);
static_assert(offsetof(tagE1GistoStruct, iEffVal) == 8);

class E1Data {
public:
    E1Data& operator=(const E1Data&) { return *this; }

    // ---- groups and graphs ----
    static void GetGroupAndGraphText(const tagE1GistoStruct* selector, CString& out);
    static bool IsLevelGraph(std::uint16_t graph) { return graph == 1; }
    static bool IsJitterGraph(std::uint16_t graph) { return graph >= 3 && graph <= 5; }
    static bool IsDelayGraph(std::uint16_t graph) { return graph == 6 || graph == 7; }
    static bool IsSlipGroupGraph(tagE1GistoStruct selector)
    {
        return selector.usGroup == 2 && (selector.usGraph == 7 || selector.usGraph == 8);
    }
    static std::uint16_t GetChronoTypeMask(std::uint8_t frameStructure, std::uint8_t pattern);
    static bool DefectExists(int position, std::uint8_t frameStructure);
    static std::uint16_t _DefectToPos(int position);
    static bool _ErrorsByType(int errorIndex, std::uint8_t frameStructure, std::uint8_t pattern);
    static int _CheckGroupGraph(int group, int graph, std::uint8_t frameStructure, std::uint8_t pattern);

    // ---- scale settings ----
    static int GetMaxEffVal(const tagE1GistoStruct* selector, int level);
    static void SetEffVal(tagE1GistoStruct* selector, int level, int step);
    static void ChangeEffVal(tagE1GistoStruct* selector, int newLevel, int oldLevel);

    // ---- values of the records ----
    // records: count records of the level (1 minute .. 5 session), one after
    // the other. Each gives the value of record n (when n < count) and the
    // bar heights of all records (bars may be null); false when the level or
    // the selection has no value.
    static bool GetLogGroup13Data(const void* records, int level, int count, const tagE1GistoStruct* selector,
                                  double scale, double threshold, int n, double* value, unsigned* bars);
    static bool GetLogGroup2Data(const void* records, int level, int count, int graph, double scale,
                                 double threshold, int n, double* value, unsigned* bars, double* units);
    static bool GetLogGroup4AData(const void* records, int level, int count, const tagE1GistoStruct* selector,
                                  std::uint8_t oneDirection, double scale, double threshold, int n,
                                  double* value, unsigned* bars, double* base);
    // Per record: the defects present in any second, and those present in
    // some but not all seconds.
    static void GetMHDAlarms(const void* records, int level, int count, std::uint16_t* anyAlarms,
                             std::uint16_t* someAlarms);
    // The record's seconds and the defect counter of a position (0..7) into
    // the low bytes of the outputs, in the level's counter width.
    static void GetAlarmsValue(const void* record, int level, int position, int* value, int* seconds);

    // ---- constant tables and conversions ----
    static unsigned int* GetAllJT_Freq();
    static unsigned int* GetMTJ_UI();
    static unsigned int* GetJTF_UI();
    static unsigned int JTF_UIByFreq(unsigned int frequency);
    static unsigned int MTJ_UIByFreq(unsigned int frequency);
    static std::uint8_t alaw_compressB0(std::int16_t sample);
    static std::uint8_t alaw_compressB(std::int16_t sample);
    static std::int16_t alaw_expandB(std::uint8_t code);
    static int FR_KHZ_ADC(int rateCode);
    static int FR_KHZ_DAC(int rateCode);
    static CString NSeans(int count);

    // ---- stored session folders ----
    // What the session holds: 0 seconds, 1 minutes, 2 quarter hours, 3 hours
    // are the finest level, -2 too short, 0xFE JTF, 0xFF MTJ, 0xFF - kind a
    // cable session. ports (may be null) grows by port + 1 per usable port.
    static int GetMainData(LPCTSTR folder, int* ports);
    // The archive list's description (out: at least 92 characters, may be
    // null); the same codes, -1 for a folder that is not a session.
    static int GetCommentTXT(LPCTSTR folder, TCHAR* out);
    // Why GetMainData refuses a session whose data is too short to open (a
    // recording stopped in its first minute): the seconds its finest level
    // holds, and in shortest the seconds that level needs (60 of seconds, 2
    // minutes of minutes). -1 when the session is not refused for its length.
    static __int64 ShortSessionSeconds(LPCTSTR folder, __int64* shortest = nullptr);

protected:
    // Offset of a counter in a record; false (offset 0) for a refused group.
    static bool _DataShift(int firstCounter, int group, int graph, int oneDirection, int width, int* offset);
};
