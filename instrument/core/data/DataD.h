// CDataD: file names, registry values, messages and the wait window
// (Address.cpp, CL_Messages.cpp), and the text tables and numeric constants
// of the measurement windows (DataD_Texts.cpp).
#pragma once

#include <platform/base.h>

#include <cstddef>
#include <cstdint>

struct GeneralReg;
struct tagJitterResult;
class CWnd;

// Registration kinds counted in the archive totals: 0..11 and 12 for unknown.
constexpr int FOLDER_PARAM_KINDS = 13;

#pragma pack(push, 1)
// "FolderParam.ttt": the totals of everything below an archive folder.
struct tagFolderParam {
    std::uint32_t uMaxKind;  // highest kind counted, 12
    struct {
        std::uint32_t uCount;  // session folders of the kind
        std::uint32_t uBytes;  // bytes of their files
    } kind[FOLDER_PARAM_KINDS];
};
#pragma pack(pop)
static_assert(sizeof(tagFolderParam) == 108);
static_assert(offsetof(tagFolderParam, kind) == 4);

class CDataD {
public:
    CDataD& operator=(const CDataD&) { return *this; }

    // ---- File names -----------------------------------------------------
    // 0: "default.txt" of the instrument folder, 1: "default_CALIBR.txt";
    // other indexes: the bare name "default.txt".
    static CString thDEF_INI_FILENAME(int index);
    // 1: calibration image, 2: test image, otherwise the DSP image.
    static CString thDSP_FILENAME(int kind);
    static CString thDSP_FILENAME_CALIBR();
    static CString thDSP_FILENAME_TEST();
    static CString thFPGA_FILENAME();
    // Settings sub-folder of a registration kind 0..11 (no range check).
    static LPCTSTR thINI_FOLDERS(int kind);

    // Statistics file of a channel and a level 0..5 in a session folder.
    static void GetSavingFileName(const CString* folder, int channel, int level, CString& out);
    static void GetSavingFileNameJ(const CString* folder, CString& out);
    // folder null: the live set-up folder.
    static void GetCanalSetupFileName(int channel, CString& out, const CString* folder = nullptr);
    static void GetTwoCanalSetupFileName(CString& out, const CString* folder = nullptr);
    static void GetDefErrTimesFileName(CString& out, const CString* folder = nullptr);
    static void GetSysTimeFileName(CString& out);
    static void GetSysTimeFileName0(LPCTSTR folder, CString& out);
    static void GetMappingProcessIniFile(CString& out);
    static void GetRegProcessIniFile(int kind, CString& out);
    static void GetSaveMappingName(int a, int b, CString& out);
    static void GetViewMappingNameST(int a, int b, CString& out);

    // ---- Versions and registry ------------------------------------------
    // The two version words of a session folder's "SysTime.ini" (0 and 0
    // when it is missing or has the wrong size).
    static void ReadProductFileVers0(LPCTSTR folder, int* vers1, int* vers2);
    static __int64 GetRegistryDataLONGLONG(LPCTSTR key, LPCTSTR valueName);
    static bool SetRegistryDataLONGLONG(LPCTSTR key, LPCTSTR valueName, __int64 value);

    // ---- Messages and the wait window -----------------------------------
    // Posts a message-box request to the main window (fire and forget).
    static void PMMessBox(LPCTSTR text, UINT style);
    static void PMBeginWaitCursor();
    static void PMEndWaitCursor();
    // The wait deadline in ticks, 0xFFFFFFFF while no wait is shown.
    static DWORD TimeStopWaitCursor();
    static void CloseWait();

    // ---- Text tables of the set-up and the measurement modes ------------
    static LPCTSTR thAllRegBg(int index);
    static LPCTSTR thWIN_MAIN_HELP_NAME(int index);
    static LPCTSTR thALL_MP_TYPE(int index);
    static LPCTSTR thALL_CANALS_VERS(int index);
    static LPCTSTR thALL_RC_AMP(int index);
    static LPCTSTR thALL_TR_SINC(int index);
    static LPCTSTR thSTR_SiSa(int index);
    static LPCTSTR thGaugeHelp(int index);
    static int Get92MntDurationOp(int option);
    static int Get92MntDuration(int enabled, int option);
    static void FTDIGetErrorTextStr(DWORD code, CString& out);
    static int SetJitterResultOfffsets(BYTE* record, tagJitterResult* header);

    // ---- Jitter masks, scale steps and record defaults ------------------
    static double _dMTJ_MASK_POINTS_X(int point);
    static double _dMTJ_MASK_POINTS_Y(int point);
    static double MTJGetThreshold(int frequency);
    static const double* JTFGetMaskPointsX(int type);
    static const double* JTFGetMaskPointsY(int type);
    static double JTFGetThreshold(int frequency, int type);
    static int GetAmpNumber_SG_S(double value);
    static int GetAmpNumber_SG_J(double value);
    static int GetAmpNumber_PS(double value);
    static int fSignalScaleCount1(int range, short divisor);
    static COLORREF HIGHLIGHT_COLOR(COLORREF color, BYTE lighter);
    static void AddStopSymbol(CString& text);
    static void SetDefGeneralReg(GeneralReg& reg);

    // ---- Archive totals and folder copy ---------------------------------
    // Adds the totals below the folder into *totals (reading or writing the
    // folder caches) and returns its bytes. Excluded names are upper case.
    static DWORD GetFoldersParam(LPCTSTR folder, tagFolderParam* totals, bool removeEmpty, int count,
                                 const CString* names);
    // Drops the caches on the changed path and below it, then rebuilds them
    // from the archive root; nothing for a path outside the archive.
    static void RefreshAfterChanging(CString& path, bool removeEmpty, int count, const CString* names);
    // Bytes (and sessions) of the kinds in the mask (bit k: kind k; all for
    // 0xFFFFFFFF), from the caches or by walking the tree.
    static DWORD GetFilesLengthNew(LPCTSTR folder, int* sessions, DWORD mask);
    static DWORD GetFilesLengthOld(LPCTSTR folder, int* sessions, int count, const CString* names, DWORD mask);
    // Copies the sessions of the kinds in the mask; mode > 0 leaves out, mode
    // < 0 copies only the files whose names contain one of the first |mode|
    // names, without regard to case (CopyNameSelected). -1 no source, 0 not
    // listable, 1 copied.
    static int CopyFolder(LPCTSTR source, LPCTSTR destination, int mode, const CStringArray& names, DWORD mask,
                          CWnd* progress);
};
