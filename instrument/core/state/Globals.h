// CGlobals: the central state object of the instrument software.
//
// The host creates it once on the data source, fills its own pointers and
// state bytes, and hands it to every window. All members are public: the
// windows read and write them directly. The desktop build keeps only what
// viewing stored sessions needs.
#pragma once

#include "CanalData.h"
#include "GeneralReg.h"
#include "JTSetupRecord.h"
#include "SortStringArray.h"

#include "ExchangeBlockRecords.h"

#ifndef Q5_DESKTOP
#include "PowerTank.h"
#endif

#include <platform/base.h>
#include <platform/kernel.h>

#include <cstdint>

class CMainSource;
class CErrorsTank;
class CMemoFile;
class CStopFrame;
class CFFT;
class CFont;
class CAnalogTank;
class CSpectrSgn;
class CSpAnalog;
struct tagASetupStruct;
struct tagEPromCoff;
struct tagOpenFTDIStruct;
struct tagQ5Data;
struct tag92;
struct tagADCPulseRecord;
struct tagJitterLayout;
struct tagJitterResult;
struct tagP862_SHORTRESULT;
class CStatic;

struct tagTwoCanalColors {
    COLORREF crA1, crA2, crB1, crB2;
};

#pragma pack(push, 1)
// The host's session settings record (400 bytes). The main program owns it;
// the core, the settings dialogs and the archive browser read and write the
// fields below, the rest belongs to the host.
struct tagGeneralData {
    std::uint8_t bCanals; // 0: channel usage 0 A, 1 B, 2 A=B, 3 A,B
    std::uint8_t bReserved1[2];
    std::uint8_t bStartOn; // 3: timed start switched on
    std::uint8_t bReserved4[4];
    std::uint32_t dwStartSec;     // 8: timed start, seconds since midnight
    std::int32_t iPlannedMinutes; // 12: recording length in minutes, 0 standard
    std::uint8_t bReserved16[8];
    char16_t szCard[32];          // 24: storage card, not always terminated
    char16_t szViewPath[64];      // 88: viewed session folder
    char16_t szTemplatePath[64];  // 216: reflectogram template folder
    std::int32_t iViewKind;       // 344: 1 one session, 2 multi-day
    // 348: the frame view, posted to the acquisition thread as one word:
    // port (1 A, 2 B), view 0..2, display base (0 hex, 1 binary).
    std::uint16_t usCycleCanal;
    std::uint8_t bCycleView;
    std::uint8_t bCycleBase;
    std::uint8_t bHost[48];
};
#pragma pack(pop)
// The name the engine and the host have always used for it.
using tagHostState = tagGeneralData;
static_assert(sizeof(tagGeneralData) == 400);
static_assert(offsetof(tagGeneralData, bStartOn) == 3);
static_assert(offsetof(tagGeneralData, dwStartSec) == 8);
static_assert(offsetof(tagGeneralData, iPlannedMinutes) == 12);
static_assert(offsetof(tagGeneralData, szCard) == 24);
static_assert(sizeof(tagGeneralData::szCard) == 64);
static_assert(offsetof(tagGeneralData, szViewPath) == 88);
static_assert(offsetof(tagGeneralData, szTemplatePath) == 216);
static_assert(offsetof(tagGeneralData, iViewKind) == 344);
static_assert(offsetof(tagGeneralData, usCycleCanal) == 348);
static_assert(offsetof(tagGeneralData, bCycleView) == 350);
static_assert(offsetof(tagGeneralData, bCycleBase) == 351);
static_assert(offsetof(tagGeneralData, bHost) == 352);

// Longest recording the session settings allow: 45 days.
constexpr std::uint32_t GD_MAX_MINUTES = 64800;
// Characters of a card name in the record (the field holds no terminator
// when it is full).
constexpr int GD_CARD_CHARS = 32;

// The record's card name, at most 32 characters.
CString GetGeneralDataCard(const tagGeneralData& data);
// Stores a card name; a longer name is cut to 31 characters and a terminator.
void SetGeneralDataCard(tagGeneralData& data, const CString& card);
// The recording length in minutes, kept within 0..45 days.
std::uint32_t GeneralDataMinutes(const tagGeneralData& data);
// The frame-view word as the acquisition thread takes it.
std::uint32_t GeneralDataCycleWord(const tagGeneralData& data);

// A settings record whose colour, background and density bytes are within
// their tables: a byte out of range (a foreign or damaged record) is taken
// as its default, 0 for the A colours and the backgrounds, 1 for the B
// colours, 0 for the density. The other bytes are copied as they are.
GeneralReg MendGeneralReg(const GeneralReg& reg);

// Allocation sites of this object (CL::_CHECK_MEM numbers).
constexpr int GL_MEM_BASE = 35000;

class CGlobals {
public:
    explicit CGlobals(CMainSource* source);
    virtual ~CGlobals();
    CGlobals(const CGlobals&) = delete;
    CGlobals& operator=(const CGlobals&) = delete;

    // ---- Registration-kind tests -------------------------------------------
    bool IsRegSetting() const { return Kind() == 0; }
    bool IsRegDelay() const { return Kind() == 1; }
    bool IsRegImitDelay() const { return Kind() == 2; }
    bool IsRegBothDelay() const { return Kind() == 1 || Kind() == 2; }
    bool IsRegStatOrImitDelay() const { return Kind() == 2 || Kind() == 3; }
    bool IsRegStat() const { return Kind() == 3; }
    bool IsRegJT() const { return Kind() == 4 || Kind() == 5; }
    bool IsRegMTJ() const { return Kind() == 4; }
    bool IsRegJTF() const { return Kind() == 5; }
    bool IsRegAnalog() const { return Kind() >= 6 && Kind() <= 10; }
    bool IsRegA_N() const { return Kind() == 6; }
    bool IsRegA_E() const { return Kind() == 7; }
    bool IsRegA_NE() const { return Kind() == 6 || Kind() == 7; }
    bool IsRegA_D() const { return Kind() == 8; }
    bool IsRegA_F() const { return Kind() == 9; }
    bool IsRegA_R() const { return Kind() == 10; }
    bool IsRegA_FR() const { return Kind() == 9 || Kind() == 10; }
    bool IsRegAnalogExcE() const { return IsRegAnalog() && Kind() != 7; }
    bool IsRegImit() const { return Kind() == 11; }

    // ---- Window gates ------------------------------------------------------
    bool ViewCycleIsPossible();
    bool TestABCDIsPossible();
    bool TestSISAIsPossible();
    bool PlugDlgIsPossible();
    bool MPDlgIsPossible();
    bool SendErrorsDlgIsPossible();
    bool DistortionIsPossible();
    bool ImpulsIsPossible();
    bool JitterIsPossible();
    bool SinMicDynIsPossible();
    bool TableIsPossible();
    bool ProcessIsPossible();
    bool TableOrProcessIsPossible() { return ProcessIsPossible() || TableIsPossible(); }

    // ---- Set-up queries ----------------------------------------------------
    tagInitSoundStruct* GetInitSoundStruct(int second);
    void GetCanalNumberAndTS(int second, BYTE& channel, WORD& timeSlot, char* signalType);
    void GetCanalNumberAndTS(BYTE& channel, WORD& timeSlot, char* signalType);
    int GetSignalType(int record);
    bool IsSignalTypeP862();
    UINT FREQ_REG_A_D();

    // ---- Time --------------------------------------------------------------
    SYSTEMTIME* GetSysTimeStart();
    int GetFirstInterval();
    void GetCurrentSysTime(SYSTEMTIME& out);

    // ---- Colours and versions ----------------------------------------------
    void SetGeneralSetupData(const GeneralReg* reg);
    void GetCurrentVersion();
    BYTE GetVersByte() const {
        return BYTE((std::uint32_t(m_FileVersion) + 16u * std::uint32_t(m_ProductVersion)) & 0xFF);
    }

    static int GetBufSizeSM() { return 10240; }
    static int GetBufSizeLS() { return 32768; }
    static int GetBufSizeLL() { return 128000; }

    // ---- Event log -----------------------------------------------------------
    // Logs a window's opening or closing (events 1056 and 1057, source 255,
    // the window's number) while the module link and window logging are on.
    void LogWindow(short event, int window) const;

    // ---- Stop frame ----------------------------------------------------------
    void StartStopFrame();
    void GetCASFromStopFr(short& value);

    // ---- Settings files, tolerance masks and shot files -----------------------
    // Reads "Setup92.ini" with its size check and normalises it; a missing or
    // short file gives the default record.
    static void ReadFile92(const CString* path, tag92* out);
    static void Get92SetupFileName(CString& out);
    void GetIniFile92(CString& out);
    void GetDataProcessIniFile(CString& out);
    void ReadInfoFile(bool archive, CString& text);
    // The mask folder of the upper (non-zero) or lower mask.
    void AFPGaugeFolder(int up, CString& out, bool = false);
    CString AFPGaugeFolder(int up, bool = false);
    void LoadAFPGaugeIniFile(int up, CString& name, bool = false);
    int LoadAFPGaugeStringArray(int up, CSortStringArray* list, bool = false);
    void SaveAFPGaugeIniFile(int up, CString& chosen, bool = false);
    void AddAFPGauge(int up, CString& name, bool = false);
    // Mask names are plain file names: one with a path separator, a drive
    // colon, "..", a control character or more than 40 characters, or one the
    // layer would map outside the side's folder, is refused (false). The one
    // check of every name typed for a mask.
    bool IsMaskName(int up, const CString& name);
    // The same check against any mask folder (the editor's and the unpacker's).
    static bool IsMaskName(const CString& folder, const CString& name);
    // The commander's unpacker of a combined "MASK.ini" fetched from an
    // instrument: "<name>.txt" files in the file's own folder, every mask it
    // carries. A mask whose name is not a plain mask name there, or that is
    // longer than a mask file may be (MaskLimits.h), is left out; a broken
    // entry stops the unpacking (the masks before it stay written). False
    // when the file cannot be read or anything was left out. UnpackMaskIni
    // (MaskUnpack.h) also tells what was left out and why.
    static bool UnpackAFPGaugeIniFile(const CString& path, int = 0);
    bool RenameAFPGaugeFile(int up, CString& oldName, CString& newName, bool = false);
    bool DeleteAFPGaugeFile(int up, CString& name, bool = false);
    static int GetStringCount(const char* text, char* lineEnd);
    static char* GetTwoStrings(char* line, CString& first, CString& second, char lineEnd);
    // The stored session's shot files, opened for reading: 0 ready, positive
    // damaged (no shots), -1 missing.
    int LoadSavedPulse();
    int LoadSavedJitter();
    // A stored pulse shot (its value mark set); false past the end.
    bool GetSavedPulse(int index, tagADCPulseRecord& out);
    // A stored jitter record with its own layout; null past the end.
    const BYTE* GetSavedJitter(int index, tagJitterLayout& layout);

    // ---- P.862 rows and date-time texts ----------------------------------------
    void Get862Record(const tagP862_SHORTRESULT* result, CArray<CString, CString>& row);
    void GetAdd862Record(const tagP862_SHORTRESULT* result, CArray<CString, CString>& row, BYTE flags);
    void GetDateTimeForStatic(CString& out);
    void SetDateTimeToStatic(CStatic& control, const CString* prefix = nullptr);
    void GetSMDDateTimeText(CString& out);
    void GetAnalogDateTimeText(CString& out);

#ifdef Q5_DESKTOP
    // ---- Reports folder of the loaded session (GlobalsReports.cpp) -----------
    // The session path without its dated part: the instrument's folder of the
    // archive; out untouched without a session.
    void GetSessionArchiveRoot(bool archive, CString& out);
    // Makes the session's reports folder with its "Prop.dat" and "Info.txt"
    // copy; stem = the first free file stem of the report type, summary = the
    // summary's. False without a session, when the folder cannot be made, or
    // (with a box) when all 1,000 numbers are taken.
    bool PrepareReportFolder(bool archive, int type, CString& stem, CString& summary);
    // "Канал A  КИ16 " and the time of the selected voice-channel record.
    void GetCanalCaption(CString& out);
#endif

#ifndef Q5_DESKTOP
    // ---- Tanks, gauge, storage -----------------------------------------------
    void RestartErrorsTank();
    int CheckStorageMemory();
    // Kilobytes the planned recording needs on its card (with the reserve).
    int StorageNeededKB();

    // ---- Commands to the acquisition thread ----------------------------------
    // Posts a heap copy of size bytes at lParam (size 0: lParam itself).
    // False when nothing could be posted; the copy is then freed here.
    bool SendToFTDIThread(UINT message, UINT wParam, LPARAM lParam, UINT size);
    void UpdateCycle();
    void UpdatePlugInOrTestSignalData(BYTE bits, UINT kind);
    void UpdateCycleControl(BYTE bits);
    void ResetSound(BYTE bits);
    void AfterSaveSinMicDyn(BYTE bits);
    void P862send();
    void DistortionInnToOutGL();
    bool CheckJC();
    void AfterChangingJC(const tagJitterControl& block);
    bool CheckIndicators();
    void InitADCControl0(tagADCControl& out, short attenuation, WORD p3, WORD scaleChoice,
                         const tagEPromCoff* coefficients, WORD p5, WORD p6, bool cableLevel);
    void InitAnalogADCControl();
    void InitAnalogADC(BYTE on);
    // Drops the gauge session of the cable analysis.
    void ClearGauge();
    // Clears the live cable tank of the kinds 6, 7, 8.
    void ClearAnalogTank();
    void SetFTDIWriteJitterData();
    BOOL OpenFTDIThread(tagOpenFTDIStruct* open);
    void CloseFTDI_Thread();

    // ---- Settings and shot files of a recording ---------------------------------
    void Copy92Data();
    void Copy92Files(const CString* folder);
    void InitSavingPulse();
    void InitSavingJitter();
    // False when nothing was stored (no pulse held, or the file refused it).
    bool AddSavingPulse();
    bool AddSavingJitter(tagJitterResult* record);
    void SavePulseTxtData(const short* samples, const tagADCControl& control);

    // ---- Snapshots and battery messages -------------------------------------------
    void PhotoSpecrtSgn();
    void PhotoSpecrtASgn();
    // Keeps the P.862 result of m_pP862Result: as a snapshot of the live
    // voice-channel record linked to its short result, or only its short
    // result.
    void MakePhotoP862();
    void MakeSmallPhotoP862();
    // 0 when the P.862 snapshot command applies (recording, a valid result
    // header, a result not yet kept), else 1.
    int HidePhotoP862();
    void ClearP862Buf();
    void BatteryMessage1(DWORD number, BYTE kind, int value);
    void BatteryMessageAll(DWORD number, BYTE kind, int value);
#endif

protected:
    void SetGlobalDefaults();
    void LoadMainProg();
    bool IsLoadedMainProg() const;
    HWND GetMainProgWnd() const {
        return m_hMainProg;
    }

    BYTE Kind() const {
        return m_pGeneralReg->bRegKind;
    }

public:
    // ---- Members, in the order the host and the windows rely on ------------
    tagTwoCanalColors m_Colors{};
    COLORREF m_BackColors[2]{};
    std::int32_t m_LineWidth = 1;
    // The drawing switch that F4 toggles in the spectrum windows: 1 delta
    // drawing of the curves, 0 polygon drawing. Shared by all windows.
    std::uint8_t m_DrawSwitch = 0;
    COLORREF m_PaletteA[9]{};
    COLORREF m_PaletteB[9]{};
    COLORREF m_PaletteC[5]{};
    COLORREF m_PaletteD[5]{};
    CString m_SessionFolder;
    CString m_LiveFolder;
    CSortStringArray m_ArchiveFolders;
    CString m_GaugeFolder;
    std::int32_t m_SelRecord = -1;
    std::int32_t m_FirstInterval = -1;
    std::int32_t m_LastInterval = -1;  // the last interval offered to the analysis window
    std::uint8_t m_Reserved2 = 1;
    double m_ADCScale = 0.003;
    CString m_FileVersionText;
    CString m_ProductVersionText;
    std::int32_t m_FileVersion = 0;
    std::int32_t m_ProductVersion = 1;
    std::uint8_t m_Reserved3[2]{};
#ifndef Q5_DESKTOP
    CFFT* m_pFFT = nullptr;
    CPowerTank m_PowerTank;
    BYTE m_HostArea[584]{};
#endif
    void* m_pP862Result = nullptr;
    // The eleven host fonts, each of which may be null. They take the host's
    // eleven words here: the three older names stand for the numeric-entry,
    // tool-tip and label fonts and share their storage.
    CFont* m_pFontMain = nullptr;     // buttons, column headers, check boxes
    CFont* m_pFontPlot = nullptr;     // the painters of every graph
    CFont* m_pFontGrid = nullptr;     // bit and error grids, screen page captions
    CFont* m_pFontSetupGrid = nullptr; // bit grids of the set-up view pages
    CFont* m_pFontMark = nullptr;     // "+"/"-" buttons, close buttons
    CFont* m_pFontRow = nullptr;      // text rows and readouts
    union {
        CFont* m_pFontEdit = nullptr; // numeric entries
        CFont* m_pFont1;
    };
    CFont* m_pFontReport = nullptr; // tables of the report window
    CFont* m_pFontValue = nullptr;  // keypads, value texts
    union {
        CFont* m_pFontToolTip = nullptr; // tool tips, the link error line
        CFont* m_pFont2;
    };
    union {
        CFont* m_pFontLabel = nullptr; // labels, captions, buttons of pages
        CFont* m_pFont3;
    };
    BYTE* m_pKeepPulseView = nullptr;
    SYSTEMTIME* m_pMeasStart = nullptr;
    SYSTEMTIME* m_pLiveStart = nullptr;
    SYSTEMTIME* m_pStoredStart = nullptr;
    tagDistortionStructOut* m_pDistortionOut = nullptr;
    tagJTSetup* m_pJTSetup = nullptr;
    tagIndicatorsControl* m_pIndicators = nullptr;
    tagJitterControl* m_pJitterControl = nullptr;
    tagASetupStruct* m_pASetup = nullptr;
    std::uint8_t m_Reserved4[2]{};
    tagADCControl m_ADCControl{};
    std::uint8_t m_Recording = 0;
    std::uint8_t m_FTDIOpen = 0;
    std::uint8_t m_Mode = 1;
    std::uint8_t m_SetupLocked = 0;
    std::uint16_t m_DefectHand = 0;
    std::uint16_t m_ErrorHand = 0;
    std::uint8_t m_Reserved5 = 0;
    std::uint32_t m_P862SendTick = 0;
    std::int32_t m_P862PhotoSec = 0;
    std::int32_t m_PhotoSec = -1;
    double m_DistortionCoef = 0.001168;
    std::uint8_t m_Reserved6[8]{};
    std::uint16_t m_ADCRate = 0;
    std::int32_t m_LiveSec = 0;
    std::int32_t m_JTSecCount = 0; // seconds of the stored JTF or MTJ run (their loaders)
    std::int32_t m_IntervalKind = 1;
    std::uint8_t m_Reserved8[5]{};
    std::uint8_t m_LogWindows = 0;
    CStopFrame* m_pStopFrame = nullptr;
#ifndef Q5_DESKTOP
    CErrorsTank* m_pErrorsTank[2]{};
    CAnalogTank* m_pAnalogTank = nullptr; // created and freed by this object
#endif
    CSpectrSgn* m_pSpectrSgn = nullptr;
    CSpAnalog* m_pSpAnalog = nullptr;
    tagHostState* m_pHostState = nullptr;
    GeneralReg* m_pGeneralReg = nullptr;
    CMemoFile* m_pPulseFile = nullptr;
    CMemoFile* m_pJitterFile = nullptr;
    std::uint32_t m_Reserved9 = 0;
    const tagQ5Data* m_pQ5Data = nullptr; // the module's identity record (host), null without one
    tagEPromCoff* m_pPromCoff = nullptr;
    CMainSource* m_pSource = nullptr;
    CCriticalSection m_Lock;
    CArray<CString, CString> m_P862Files;
    CGlobals* m_pModeOwner = nullptr;
    HWND m_hMainProg = nullptr;
#ifndef Q5_DESKTOP
    void* m_pHostBuffer = nullptr;
    BYTE* m_pHostBlocks[8]{};
#endif
    std::uint32_t m_Reserved10 = 0;

#ifdef Q5_DESKTOP
    // ---- The commander's members (GlobalsCommander.cpp) ----------------------
    // Points the eleven font members, in their order above, at the table's
    // entries 0 to 10.
    void SetFontTable(CFont* const (&fonts)[11]);
    CFont* FontTableEntry(int index) const;
    std::uint8_t m_PaintDelta = 0;   // "PaintDelta" of "default.txt"
    std::uint8_t m_RegImit = 0;      // "RegImit" of "default.txt"
    std::uint8_t m_IdentityFlag = 0; // bit 0 of the identity's byte 9
    double m_Calibr[2]{};            // the identity's calibration values (offsets 16 and 4 of its block)
#endif

private:
#ifndef Q5_DESKTOP
    void P862RefNameToResult(int memCode);
#endif
    // Terms of the gates and queries (see the data model).
    bool OwnerLive() const {
        return (m_pModeOwner->m_Mode & 1) != 0;
    }
    bool OwnerStored() const {
        return (m_pModeOwner->m_Mode & 4) != 0;
    }
    BYTE OwnerKind() const {
        return m_pModeOwner->Kind();
    }
    bool OwnerHeld() const;
    bool NoStoredFolder() const {
        return m_SessionFolder.IsEmpty() && m_ArchiveFolders.IsEmpty();
    }
    BYTE Canals() const {
        return m_pHostState->bCanals;
    }
    // Kind of the owner's loaded session: 255 without one.
    BYTE OwnerSavedKind() const;
    // Whether the header shows the chosen stored record's time (of a store
    // of count records) instead of the clock.
    bool RecordTimeChosen(int count);
#ifndef Q5_DESKTOP
    // Sends the set-ups (148 bytes) or cycle-control parts (64 bytes) of the
    // channels of the bits, after the channel-usage-2 rule.
    void SendChannelParts(BYTE bits, UINT message, bool cycleControl);
#endif
};
