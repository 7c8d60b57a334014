// The figures of the result tables and their verdicts against the "приказ 92"
// norms: which tables, rows and header lines a session has, the cell texts
// summed from the whole-session records, the verdict of each figure, and the
// label of each channel. Pure logic over a session description and a small
// reader interface, so that the window and its tests share one road.
#pragma once

#include "E1Data.h"
#include "Norms92.h"

#include <platform/base.h>
#include <platform/cstring.h>

#include <vector>

class CMainSource;

namespace tables {

constexpr int kVerdictNone = -1;
constexpr int kAccepted = 0;
constexpr int kConditional = 1;
constexpr int kRejected = 2;

constexpr int kTables = 8;
constexpr int kMaxRows = 8;
constexpr int kMaxSides = 2;
constexpr int kNoValue = 2147483647;
constexpr int kSevenDays = 604800;

// Verdict kinds of Threshold92.
constexpr int kKindUS = 0;
constexpr int kKindES = 1;
constexpr int kKindSES = 2;
constexpr int kKindBBE = 3;

// Colours of the verdicts (0x00BBGGRR): none and 0 white, 1 light yellow, 2 light red.
constexpr COLORREF kColorAccepted = 0xFFFFFF;
constexpr COLORREF kColorConditional = 0xC0FFFF;
constexpr COLORREF kColorRejected = 0x8080FF;
COLORREF VerdictColor(int verdict);

// "Принят", "Условно принят", "Не принят"; any other verdict "-".
CString VerdictText(int verdict);
// The same for reports: empty for a negative verdict.
CString GetTextRep92(int verdict);

// ES and SES limits 1 and 2, the BBER objective and the two BISO values;
// -1 where unset.
struct Limits92 {
    double esLimit1 = -1, esLimit2 = -1, sesLimit1 = -1, sesLimit2 = -1;
    double bber = -1, esBiso = -1, sesBiso = -1;
};

// Length of the norm test in seconds: 7 days for long-term objectives, else
// the duration option.
int NormTestSeconds(const tag92& norms);
Limits92 GetLimits92(const tag92& norms);
// The verdict of one figure; kind 0 US, 1 ES, 2 SES, 3 BBE.
int Threshold92(const tag92& norms, const Limits92& limits, double count, double ratio, int testSeconds, int kind);

// What the tables need to know of the session.
struct Session {
    bool inUse[2] = {};
    BYTE frame[2] = {};     // frame structure; 2 and 4 carry CRC-4
    bool payload[2] = {};   // payload (bit-error) test on
    bool delay = false;     // registration kind 1
    bool archive = false;   // sessions joined by day (mode byte 12)
    bool live = false;
    int fullRecords[2] = {1, 1}; // whole-session records of the archive variant (one per day)
    int currentSecond = 0;
    int coveredSeconds = 0;
    int dataMode = 1;
    tag92 norms{};
    Limits92 limits;
};

// The statistics a cell reads; the window's reader goes to CMainSource.
class Reader {
public:
    virtual ~Reader() = default;
    // Count and base of a count graph at a whole-session record; both stay
    // below 0 when the record has none.
    virtual void LogData(int port, int mode, int record, const tagE1GistoStruct& group, BYTE oneDirection,
                         double& count, double& base) = 0;
    // Defect seconds and seconds observed (both left as given when missing).
    virtual void AlarmsData(int port, int mode, int defect, int record, int& seconds, int& observed) = 0;
    // Smallest and largest value of a parameter: kind -1 frequency offset,
    // 0 level, 1 to 3 jitter, 4 and 5 delay; kNoValue when missing.
    virtual void ParamData(int port, int kind, int mode, int record, int& low, int& high) = 0;
};

class MainSourceReader : public Reader {
public:
    explicit MainSourceReader(CMainSource& source) : m_source(source) {}
    void LogData(int port, int mode, int record, const tagE1GistoStruct& group, BYTE oneDirection, double& count,
                 double& base) override;
    void AlarmsData(int port, int mode, int defect, int record, int& seconds, int& observed) override;
    void ParamData(int port, int kind, int mode, int record, int& low, int& high) override;

private:
    CMainSource& m_source;
};

// ---- Which tables, rows and header lines exist --------------------------------

int Sides(int table);
int ListColumns(int table);
bool OperationalNorms(const Session& s);  // norms on with operational limits
bool TableExists(const Session& s, int table, int channelMask);
bool TableRowExists(const Session& s, tagE1GistoStruct group);
bool Limit92Exists(const Session& s, int channel, int table);
bool Row92Exists(const Session& s, int row);
// Rows of the table (before the existence checks) and its header lines.
int RowCount(const Session& s, int table);
int HeaderLines(const Session& s, int table);
tagE1GistoStruct Selector(int table, int row, int side);
// The rows listed for the session, by row number.
std::vector<int> ListedRows(const Session& s, int table);
CString RowName(const Session& s, int table, int row);
// Column headers of the table.
std::vector<CString> Headers(int table);

// ---- Cells ---------------------------------------------------------------------

struct RowCells {
    int row = 0;
    CString cells[kMaxSides + 1];   // texts of the value columns
    int verdicts[kMaxSides + 1] = {kVerdictNone, kVerdictNone, kVerdictNone};
};

// The listed rows of a table for a channel, and the channel's overall verdict.
std::vector<RowCells> FillChannel(const Session& s, Reader& reader, int table, int channel, int& overall);
// Seconds the figures of a channel are judged over.
int TestTime(const Session& s, int channel);

// The verdict label of a channel and whether its list shows.
struct Label {
    bool listShown = false;
    bool shown = false;
    CString text;
    COLORREF background = kColorAccepted;
};
Label ChannelLabel(const Session& s, int table, int channel, int overall);

// ---- Norms header and texts ------------------------------------------------------

// The lines of the norms header of a table joined by line feeds (empty: none).
CString NormsHeader(const Session& s, int table, int* lines = nullptr);
// Limit type and duration of the norms (without the stop mark).
CString NormTypeText(const tag92& norms);

} // namespace tables
