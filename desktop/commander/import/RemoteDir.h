#pragma once
// The session import dialog: the archive of one source (the instrument over
// USB or an instrument's card in a local drive) as a folder tree, filtered by
// registration kind, with the copies in full or reduced to 1 or 15 minutes.

#include <platform/ui.h>

#include <memory>
#include <vector>

class CGlobals;
class CDirTreeCtrl;

class CRemoteDir : public CDialog {
public:
    enum { IDD = 132 };
    static constexpr UINT IDI_ICON_SMALL = 358;
    static constexpr UINT IDI_ICON = 359;
    enum {
        IDC_ARCHIVE = 1595,
        IDC_SOURCE_KIND = 1764,
        IDC_SOURCES = 1739,
        IDC_MODES_LABEL = 1742,
        IDC_ALL_KINDS = 1735,
        IDC_APPLY = 1681,
        IDC_NOTE = 1622,
        IDC_NAME = 1163,
        IDC_STATS = 1166,
        IDC_DESCRIPTION = 1161,
        IDC_PROGRESS = 1596,
        IDC_COPY_FULL = 1591,
        IDC_COPY_1M = 1592,
        IDC_COPY_15M = 1593,
        IDC_TREE = 999,
        IDC_KIND_FIRST = 1000,
    };
    static constexpr UINT WM_IMPORT_START = WM_USER + 80;

    explicit CRemoteDir(CWnd* parent);
    ~CRemoteDir() override;

    // Inputs, set by the import command before DoModal.
    CGlobals* m_pGlobals = nullptr;
    CString m_sSerial = u"0000000"; // "015" and the instrument number, or "0000000"
    BYTE m_bConnection = 0;         // 0 a card in a local drive, 1 the instrument over USB
    int m_iKindMask = -1;           // registration kinds shown (0 is taken as -1); read back after DoModal
    BYTE m_bRemoteCable = 0;        // the instrument's identity has the cable option
    BYTE m_bLocalCable = 0;         // a local card's identity has it
    CString m_sDatePrefix;          // "", "YYYY_MM\" or "YYYY_MM\YYYY_MM_DD\"
    std::vector<CString> m_LocalRoots; // "C:" .. "Z:", or "?" for a drive without instrument data
    bool m_bLocalSources = false;      // at least one entry of m_LocalRoots is a source

    // State the tests read.
    int KindsShown() const { return m_nKinds; }
    int EditedMask() const { return m_iEditMask; }
    const CString& SourceRoot() const { return m_sSourceRoot; }
    const CString& ArchiveFolder() const { return m_sArchiveFolder; }
    const CString& LocalSerial() const { return m_sLocalSerial; }
    int MaskType() const { return m_iMaskType; }
    CDirTreeCtrl* Tree() const { return m_pTree; }

    // Names of the source kinds shown in IDC_SOURCE_KIND.
    static LPCTSTR ConnectionKindName(int kind);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL PreTranslateMessage(MSG* msg) override;

private:
    void LayOut();
    void SetKindBoxes();
    void ApplyCableVisibility();
    void UpdateApply();
    void OnKindBox();
    void OnAllKinds();
    void OnApply();
    void OnImportStart();
    void OnSourceChange();
    void OnSelect(WPARAM level, const TCHAR* data);
    void OnProgress(int sessions, DWORD bytes);
    void OnCopy(int mode);
    void ShowTree();
    void DestroyTree();
    void DestroyBoxes();
    void BuildArchiveFolder();
    void ReadCardSerial();
    CString SelectedSource() const;
    void SetText(int id, const CString& text);
    void Enable(int id, bool on);
    UINT ViewMask() const { return m_iKindMask == -1 ? 0xFFFFFFFFu : UINT(m_iKindMask); }

    int m_nKinds = 6;
    int m_iEditMask = -1;
    CDirTreeCtrl* m_pTree = nullptr;
    CRect m_rcTree;
    CString m_sSourceRoot;
    CString m_sLocalSerial = u"0000000";
    CString m_sArchiveFolder;
    CStringArray m_RemoteRoots;
    int m_iMaskType = -1;
    std::vector<std::unique_ptr<CButton>> m_Boxes; // box k: kind k (k < 2) or k + 1
    HICON m_hIcon = nullptr;
    HICON m_hIconSmall = nullptr;
};

// The dialog template and icons of the import dialog.
void RegisterRemoteDirResources();
