// CMainSource: the one data source. It holds the live set-up (through
// CCanalsSource), the read-only views of a loaded session, the views that the
// data thread publishes while it records, and the set-up history of the
// session being recorded and of the session being viewed.
//
// The live views are shared with the data thread: whoever reads a live view
// or count, or replaces a live mapping, holds m_csView.
#pragma once

#include "CanalsSource.h"

#include <platform/base.h>
#include <platform/kernel.h>

#include <vector>

struct tagE1GistoStruct;

// Number of statistics levels (second .. whole session) and of analogue levels.
constexpr int MS_LEVELS = 6;
constexpr int MS_ANALOG_LEVELS = 5;

// Allocation and mapping sites of the data source (CL::_CHECK_MEM numbers).
constexpr int MS_MEM_BASE = 38000;

// Views and counts of one session's set-up history.
struct tagSetupHistory {
    tagCanalData* pCD[2];      // per-port set-up records
    UINT uCDCount[2];
    tagTwoCanalData* pTCD;     // two-channel set-up records
    UINT uTCDCount;
    tagSaveDefErr* pDE;        // insertion events
    UINT uDECount;
};

class CMainSource : public CCanalsSource {
public:
    CMainSource();
    ~CMainSource() override;
    CMainSource(const CMainSource&) = delete;
    CMainSource& operator=(const CMainSource&) = delete;

    // ---- History lookups (the virtual slots of CCanalsSource) ----------
    void GetHandStateSaved(tagHandState* state, tagHandState* cmp, int& second) override;
    void GetCanalDataSaved(int port, tagCanalData* out, tagCanalData* cmp, int& second) override;
    void GetTwoCanalDataSaved(BYTE part, tagTwoCanalData** out, tagTwoCanalData** cmp, int& second) override;
    tagTwoCanalData* GetTwoCanalDataByReg() override;

    // ---- Rules of the live set-up ----------------------------------------
    void SetCanalsON();
    bool CheckBothCanalData();
    void CheckTransmit(int port);
    void CheckTimeSlots(int port, bool resetPattern);
    bool CheckSinMicTr();
    void CheckDefErr();
    bool CheckDS();
    bool JamIsPossible();
    BYTE fTestABCDCanals(bool anyMode, bool live, int second);
    BYTE fTestSISACanals(bool anyMode, bool live, int second);
    BYTE fViewCycleIsPossible(bool live, int second);
    bool bTestABCDIsPossible(bool anyMode, bool history, int second);
    bool bTestSISAIsPossible(bool anyMode, bool history, int second);
    bool bViewCycleIsPossible(int second);

    // ---- Life ---------------------------------------------------------------
    void CreateMntForSec(int count);
    void SetMSCurrentSec(int second);
    int GetMSCurrentSec() const { return m_iCurrentSec; }

    // ---- Stored E1 session -------------------------------------------------
    // Maps the port's files of the session folder; returns the session length
    // in seconds and the coarsest level worth offering. A missing or empty
    // level file is no data at that level.
    // The session record is checked against the files: the session length
    // is what the finest level kept proves (a disagreement is logged once),
    // each level offers only the records numbered as theirs, and a session
    // record that counts more of anything than its seconds leaves the
    // session unreadable (0).
    UINT LoadSavedFile(const CString& folder, int port, int startLevel, int& level);
    // The jitter seconds, as far as the session's seconds reach.
    void LoadSavedFileJ(const CString& folder, int skip);
    // The longer session length of the loaded ports (0: none loaded).
    UINT GetSavedSeconds() const;
    // Archive view: the whole-session records of several sessions, each
    // session loaded as LoadSavedFile loads it alone; a session it refuses
    // (missing, unreadable, lying) is left out. Returns the sum of the
    // sessions' lengths (at most 0xFFFFFFFF).
    UINT LoadMultyFiles(const CStringArray& folders, int port);
    void UnloadSavedFile(int port);
    void UnloadSavedFileJ();
    void ZeroRecCounts(int port);

    // Stored records of the port at the level, and their view (null: none).
    UINT GetRecCount(int port, int level) const;
    const BYTE* GetSavedView(int port, int level) const;
    const BYTE* GetSavedViewJ() const { return m_pSavedJ; }
    UINT GetSavedCountJ() const { return m_uSavedJCount; }
    UINT GetFullViewRecords(int port) const;
    UINT GetFullViewRecords() const;
    int GetCursorMax(int second, int level) const;
    UINT GetPoints(int port, int level, int anchor, int cursor, int width, int& first) const;
    UINT GetSecFromFull(int port, int index);

    // ---- Whole-session copies for the stop frame ------------------------
    void MapViewFullDataStop(int port);
    void SaveStopFullData(int port);
    void UnloadFullDataStop(int port);
    const BYTE* GetFullDataStop(int port) const;

    // ---- Registration kind -----------------------------------------------
    int GetRegSTCD();
    bool IsSavedMTJ();
    bool IsSavedJTF();
    bool IsSavedJT();
    int GetShortDataType(CString& text);
    // Whether the graph group exists for the port's recorded set-up.
    int CheckSG(int port, tagE1GistoStruct group);

    // ---- Live views (published by the data thread under m_csView) --------
    void SetViewPointer(int port, int level, UINT count, BYTE* view);
    void SetViewPointerJ(BYTE* view, UINT count);
    bool CheckViewPointer(int port, int level);
    bool CheckViewPointerS(int port);
    // Readers call these with m_csView held.
    BYTE* GetLiveView(int port, int level) const;
    UINT GetLiveCount(int port, int level) const;
    BYTE* GetLiveViewJ() const { return m_pLiveJ; }
    UINT GetLiveCountJ() const { return m_uLiveJCount; }
    BYTE* GetLiveAnalogView(int level) const;
    BYTE* GetSavedAnalogView(int level) const;

    // ---- Set-up history of the session being recorded --------------------
    void Add_SCD_C(int port, const tagCanalData* record, bool restart);
    void AddSCD(int port, bool restart);
    void AddSTCD(BYTE kind, bool restart, BYTE change);
    void AddDefErr(int kind, tagHandState state, bool restart);
    void CopyCDFiles(const CString& folder);

    // ---- Set-up history of a stored session (flags: 1 current, 4 loaded) --
    bool LoadCanalData(int port, const CString& path, int flags);
    bool LoadTwoCanalData(const CString& path, int flags);
    bool LoadDefErr(const CString& path, int flags);
    void UnloadCD(int flags);
    void NullCD(int port);
    void NullCDSavedSTCount(int port);

    // ---- The history set that the mode byte selects -------------------------
    tagCanalData* GetCanalDataByReg(int port);
    UINT GetCanalDataCountByReg(int port);
    UINT GetTwoCanalDataCountByReg();
    tagSaveDefErr* GetDefErrDataByReg();
    UINT GetDefErrDataCountByReg();
    BYTE fCanalData(int port);
    BYTE fTypeCycle0(int port);
    BYTE fTypeCycle(int port, bool live);
    bool fPL_Exists0(int port);
    bool fPL_Exists(int port, bool live);
    bool fPL_ExistsTR(int port);

    // ---- Change marks of the control graph --------------------------------
    BYTE fControlData();
    void GetControlData(BYTE selection, int level, int first, int count, BYTE* marks);
    int GetNewControlSec(int interval, int direction, int level);

    // Seconds per record of a level (0..5).
    static UINT LevelSeconds(int level);

    // ---- Readers of the E1 statistics (StatsReaders.cpp) -------------------
    // port 0/1, level 0..5, source 1 live views / 2 stop-frame copy (level 5
    // live only), records first..first+count-1. Graph extents: 2147483647 =
    // no value; the cursor outputs (may be null) get the raw values at the
    // record whose index is the cursor.
    void PrepareSecDataInMnt(int port, int first, int count);
    void PrepareInfoSecDataInMnt(int port, int second);
    void GetLogData(int port, int level, int source, int cursor, int first, int count, tagE1GistoStruct group,
                    BYTE option, int scale, double* values, unsigned* bars, double* values2);
    void GetLogMHDData(int source, int port, int level, int first, int count, tagE1GistoStruct group, BYTE option,
                       int scale, int cursor, double* values, unsigned* bars, double* values2);
    void GetInfoLogData(int port, int level, int source, int cursor, int first, int count, tagE1GistoStruct group,
                        BYTE option, int scale, double& result);
    void GetInfoLogSecData(int source, int port, tagE1GistoStruct group, BYTE option, int scale, double& result,
                           unsigned* bar);
    void GetChronoData(int port, int level, int first, int count, USHORT* alarms1, USHORT* alarms2);
    void GetSecChronoData(int port, int first, int count, USHORT* alarms1, USHORT* alarms2);
    void GetMHDChronoData(int port, int level, int first, int count, USHORT* alarms1, USHORT* alarms2);
    void GetAlarmsDataT(int port, int level, int source, USHORT kind, int index, int* value, int* seconds);
    void GetAlarmsData(int source, int port, int level, USHORT kind, int index, int* value, int* seconds);
    void GetFreqData(int port, int level, int source, int cursor, int first, int count, double scale, int* out1,
                     int* out2, int* lower, int* upper);
    void GetFreqSecData(int port, int cursor, int first, int count, double scale, int* out1, int* out2, int* lower,
                        int* upper);
    void GetFreqMHDData(int source, int port, int level, int cursor, int first, int count, double scale, int* out1,
                        int* out2, int* lower, int* upper);
    void GetUINTData(int port, int graph, int level, int source, int cursor, int first, int count, double scale,
                     int* out1, int* out2, int* lower, int* upper);
    void GetUINTSecData(int port, int graph, int cursor, int first, int count, double scale, int* out1, int* out2,
                        int* lower, int* upper);
    void GetJitterSecData(int port, int index, int cursor, int first, int count, double scale, int* out1, int* out2,
                          int* lower, int* upper);
    void GetUINTMHDData(int source, int port, int graph, int level, int cursor, int first, int count, double scale,
                        int* out1, int* out2, int* lower, int* upper);

    // ---- Cable-analysis sessions (AnalogReaders.cpp) -------------------------
    // Maps the A_N, A_E or A_D files of a stored session (code: 255 - kind);
    // the interval codes worth offering, and the session length in seconds.
    unsigned LoadSavedAnalog(const CString& folder, int code, int& firstInterval, int& lastInterval);
    void UnloadSavedAnalog();
    // Graph points first..first+count-1 at an interval code 0..8 from the
    // live views (mode bit 0) or the stored files (mode 4).
    void GetA_N_Data(int second, int first, int count, int code, float* min, float* max);
    void GetA_E_Data(int second, int first, int count, int code, unsigned short* alarms, unsigned short* changes,
                     float* min, float* max);
    void GetA_D_Data(int second, int first, int count, int code, float* minFreq, float* maxFreq, float* minAtt,
                     float* maxAtt, float* minProt, float* maxProt);
    unsigned GetAPoints(int code, int anchor, int cursor, int width, int& first) const;
    static int GetCursorMaxA(int second, int code);
    void GetA_N_DataMinMax(int second, float* min, float* max);
    void GetA_E_DataMinMax(int second, float* min, float* max);
    void GetA_D_DataMinMax(int second, float* minFreq, float* maxFreq, float* minAtt, float* maxAtt,
                           float* minProt, float* maxProt);
    BYTE GetSavedRegAnalog();
    bool IsSavedAnalog();
    bool IsSavedA_N();
    bool IsSavedA_E();
    bool IsSavedA_D();
    bool IsSavedA_F();
    bool IsSavedA_R();
    bool IsSavedA_NED();
    bool IsSavedAnalogExcE();

    // Of the first count records of a level's view, how many are the
    // session's own (numbered as their index, in order).
    static UINT ProvenRecords(int level, const BYTE* view, UINT count);

    // Set by the owner: the mode byte of CGlobals and the recording folder.
    BYTE* m_pMode = nullptr;
    CString* m_pSavingFolder = nullptr;
    // Guards the live views and counts.
    CCriticalSection m_csView;

private:
    BYTE Mode() const { return m_pMode ? *m_pMode : BYTE(0); }
    // Records first..first+count-1 of the port at the level from the side the
    // mode byte picks (offset: level 5 starts at record first), or null when
    // they are not all there. Live views are read with m_csView held.
    const BYTE* StatsRecords(int source, int port, int level, int first, int count, bool offset) const;
    bool ReadsLive(int level) const;
    // The history set the mode byte selects, or null.
    tagSetupHistory* HistoryByMode();
    const tagCanalData& LiveTestRecord(int port) const;
    BYTE TestCanals(bool anyMode, bool live, int second, bool abcd);
    // Appends one record to a history file of the session being recorded.
    bool AppendHistory(const CString& path, LPCTSTR mappingName, void*& view, UINT& count, const void* record,
                       UINT size, bool restart, int checkNumber);
    // After a current history view was unmapped or replaced, the loaded set
    // drops or follows its alias of it.
    void FollowCurrentView(void* oldView, void* newView, int which, int port);
    static bool Unmap(void* view);
    // Whether every counter of a session record is at most its seconds.
    static bool SessionRecordPlausible(const BYTE* record);
    void NoteLoadDisagreement(const CString& folder, int port, const CString& why) const;
    // In place of a session file whose length the files disprove: session
    // records summed from the proven records of the finest level kept.
    // Returns the seconds they count.
    UINT OfferProvenSessionRecords(const CString& folder, int port, int finest, UINT seconds);
    // How many bytes of a set-up history file the loaded session can need.
    std::uint64_t HistoryBytesCap(UINT recordSize) const;

    int m_iCurrentSec = 0;
    UINT m_uSavedCount[2][MS_LEVELS] = {};
    UINT m_uSavedSeconds[2] = {};
    bool m_bQuietLoad = false;  // a load that logs no disagreement
    tagSetupHistory m_CurCD = {};
    tagSetupHistory m_SavedCD = {};
    int m_iMntForSecSize = 0;
    int m_iAnalogKind = 0;
    DWORD m_uAnalogBytes[MS_ANALOG_LEVELS] = {};  // mapped length of each stored cable file
    // The records of a reader from its first point on, or null; level,
    // factor and the records available from there.
    // The records of a cable view from firstPoint on; firstNumber is the
    // number the first one carries when stored (0 live, where the newest
    // record may not carry its number yet).
    const BYTE* AnalogRecords(int code, int kind, int firstPoint, int& level, unsigned& factor,
                              int& available, UINT& firstNumber);
    void AnalogMinMax(int second, int kind, float* min, float* max);
    BYTE* m_pFullStop[2] = {};
    BYTE* m_pSaved[2][MS_LEVELS] = {};
    std::vector<BYTE> m_ProvenFull[2];  // rebuilt session records (the stored _FULL view then)
    BYTE* m_pSavedJ = nullptr;
    UINT m_uSavedJCount = 0;
    BYTE* m_pLive[2][MS_LEVELS] = {};
    BYTE* m_pLiveJ = nullptr;
    UINT m_uLiveCount[2][MS_LEVELS] = {};
    UINT m_uLiveJCount = 0;

public:
    BYTE* m_pMntForSec = nullptr;   // per-second minute stamps (108 bytes each)
    BYTE* m_pMntPair = nullptr;     // two minute stamps, one per port
    BYTE* m_pLiveAnalog[MS_ANALOG_LEVELS] = {};
    BYTE* m_pSavedAnalog[MS_ANALOG_LEVELS] = {};
    int GetAnalogKind() const { return m_iAnalogKind; }
    void SetAnalogKind(int kind) { m_iAnalogKind = kind; }
    int GetMntForSecSize() const { return m_iMntForSecSize; }
};
