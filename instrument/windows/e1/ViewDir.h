// CViewDir, the archive browser: chooses a stored session on the storage
// cards (or a run of daily sessions, or the last recorded one) and hands it
// to the main program by a message to its main window; in template mode it
// chooses the reflectogram template. It also deletes, compresses, copies,
// comments and recounts (ViewDirCommands.cpp). The folder tree is kept
// between openings as a hidden child of the main window.
#pragma once

#include "MyMessageBox.h"
#include "ViewDirArchive.h"

#include <platform/ui.h>

#include <array>
#include <memory>
#include <vector>

class CGlobals;
class CDirTreeCtrl;
class CComboDrv;
struct tagASetupStruct;

// Messages of the browser to the application's main window.
#ifndef WM_SESSION_SELECTED
#define WM_SESSION_SELECTED (WM_USER + 9)    // 1033: (port mask, data code), (10, 10), (10, -1), (-3, 0)
#endif
#ifndef WM_SESSION_SELECTED12
#define WM_SESSION_SELECTED12 (WM_USER + 22) // 1046: (port mask, 0) the multi-day list
#endif
static_assert(WM_SESSION_SELECTED == 1033 && WM_SESSION_SELECTED12 == 1046);

class CViewDir : public CDialog {
public:
    static constexpr UINT IDD = 266;
    static constexpr UINT kIcon = 359;
    static constexpr BYTE kWindowNumber = 23;
    static constexpr UINT kTreeId = 999;
    static constexpr DWORD kTreeStyle = 0x50800007;
    static constexpr int kMemBase = 66000;

    // Controls of template 266.
    enum : UINT {
        IDC_CARD = 1106,
        IDC_TARGET = 1107,
        IDC_OPEN = 1157,
        IDC_DELETE = 1158,
        IDC_TO_MIN = 1159,
        IDC_TO_MIN15 = 1160,
        IDC_DESCRIPTION = 1161,
        IDC_DAILY = 1162,
        IDC_NAME = 1163,
        IDC_SIZE = 1166,
        IDC_LAST = 1518,
        IDC_UNLOAD = 1539,
        IDC_COMMENT = 1622,
        IDC_COPY = 1674,
        IDC_KINDS_FRAME = 1676,
        IDC_KIND_FIRST = 1000,
#ifdef Q5_DESKTOP
        // The commander's template: its own ids of these five.
        IDC_ALL_KINDS = 1735,   // "Все режимы"
        IDC_APPLY = 1681,       // "Показать"
        IDC_RECOUNT = 1597,     // "Очистить"
        IDC_OPEN_SESSION = 1745, // "Открытый сеанс"
        IDC_RECENT = 1782,
#else
        IDC_ALL_KINDS = 1675,
        IDC_APPLY = 1677,
        IDC_RECOUNT = 1696,
        IDC_OPEN_SESSION = 1165,
        IDC_RECENT = 1702,
#endif
    };
    static constexpr int kMaxKindBoxes = 10;

    explicit CViewDir(CWnd* parent = nullptr);
    ~CViewDir() override;
    CViewDir(const CViewDir&) = delete;
    CViewDir& operator=(const CViewDir&) = delete;

    // Frees the kept trees of both modes and their selections.
    static void DestroyDirTree();
    // The kept tree of a mode (null: none).
    static CDirTreeCtrl* KeptTree(bool templateMode);

    CGlobals* m_pGlobals = nullptr;
    TCHAR m_szCardName[64]{};
    BYTE m_nTemplateKind = 0;
    UINT m_nViewReg = 0;
    BYTE m_bAnalogKinds = 0;
    CString m_strPath;

    // ---- State the commands read (also for the tests) ----------------------
    const CString& ArchiveRoot() const { return m_strArchiveRoot; }
    const std::vector<tagSaveRepeatRecord>& Recent() const { return m_Recent; }
    bool SessionSelected() const { return m_bSessionSelected; }
    bool LastSessionExists() const { return m_bLastExists; }
    const CString& LastSession() const { return m_strLastPath; }
    UINT PendingViewReg() const { return m_nPendingReg; }
    CDirTreeCtrl* Tree() const { return m_pTree; }

    // The template comparison: differences of pulse width and gain between
    // the set-up in force and the template's; with `ask` the user decides.
    bool CheckAGauge(const tagASetupStruct& current, const tagASetupStruct& templ, bool ask);
    // The text of the differences (empty: none).
    static CString GaugeDifferences(const tagASetupStruct& current, const tagASetupStruct& templ);

    // ---- Commands ----------------------------------------------------------------
    void OnOpen();
    void OnDaily();
    void OnLastSession();
    void OnUnload();
    void OnTemplateOpenSession();
    void OnCardChange();
    void OnApplyKinds();
    void OnAllKinds();
    void OnKindBox();
    // Maintenance (ViewDirCommands.cpp).
    void OnDel();
    void OnSecDel();
    void OnMntDel();
    void OnBtnCopy();
    void OnBtnAdd();
    void OnBtnClear();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // The dialog's questions and errors (its CMyMessageBox), the standard
    // boxes, and the target card's free kilobytes; tests replace them.
    virtual int Message(LPCTSTR text, UINT type, bool withCaption = true);
    virtual int StandardMessage(LPCTSTR text, UINT type);
    virtual int FreeSpaceKB(const CString& card);
    // Waits on the clock (the tests' clock passes at once).
    void Wait(DWORD ms);

    // The selection of the tree (WM_DIRTREE_SELECT).
    void OnSelect(int level, const CString& text);
    void EnableControls();
    void LayOut();
    // The height of a line of text in a control's font.
    int TextLineHeight(UINT id);
    // The width of the command column (and of the kind boxes in it).
    int CommandColumnWidth();
    void InitCreate();
    void CreateKindBoxes();
    void SetKindBoxes();
    void EnableBtnRefresh();
    bool CheckEmptyViewReg();
    void AfterExpandItem(HTREEITEM item);
    void FindLastSession();
    void EvaluateCopy();
    void LoadRecent();
    void WriteRecent(const CString& sessionPath);
    CString SelectedPath() const;
    // Opens a session folder as "Открыть" does; false: the dialog stays.
    void OpenPath(CString path);
    void OpenTemplate(const CString& path);
    bool TemplatePrecondition() const;
    void EndWithOk();
    void GiveTreeBack();
    void PostToMain(UINT msg, WPARAM w, LPARAM l);
    void SendToMain(UINT msg, WPARAM w, LPARAM l);
    CWnd* MainWindow() const;
    bool TemplateMode() const { return m_nTemplateKind != 0; }
    bool CopyName(const CString& card) const;
    void StoreCardName(const CString& card);
    CString CardName() const;
    bool ModuleOpen() const;
    bool Saving() const;
    CWnd* Item(UINT id) const { return GetDlgItem(int(id)); }
    CComboBox* RecentCombo() { return m_RecentBox.m_hWnd ? &m_RecentBox : nullptr; }
    CButton* AllKinds() { return m_AllBox.m_hWnd ? &m_AllBox : nullptr; }
    CEdit* CommentEdit() { return m_CommentBox.m_hWnd ? &m_CommentBox : nullptr; }
    void SetText(UINT id, const CString& text);
    void Enable(UINT id, bool on);
    void Show(UINT id, bool on);
    // Maintenance helpers.
    bool TakeSelectedPath(CString& path, HTREEITEM& item) const;
    void Compress(bool toQuarter);
    void RefreshTree(HTREEITEM item, bool deleted);

    CComboBox m_RecentBox;
    CButton m_AllBox;
    CEdit m_CommentBox;
    std::unique_ptr<CComboDrv> m_pCards;
    std::unique_ptr<CComboDrv> m_pTargets;
    CDirTreeCtrl* m_pTree = nullptr;
    std::array<std::unique_ptr<CButton>, kMaxKindBoxes> m_Boxes;
    int m_nKinds = 6;
    int m_nBoxes = 5;
    UINT m_nPendingReg = 0;
    CString m_strArchiveRoot;
    bool m_bSessionSelected = false;
    bool m_bAvailable = false;
    bool m_bSeconds = false, m_bMinutes = false, m_bDailyAllowed = false;
    int m_nLevel = 0;
    std::vector<tagSaveRepeatRecord> m_Recent;
    CString m_strLastPath;
    BYTE m_nLastReg = 255;
    bool m_bLastExists = false;
    CString m_strComment;
    bool m_bCopyAllowed = true;
    HICON m_hIcon = nullptr;
    DWORD m_dwRedrawAt = 0;
    bool m_bRedrawPending = false;
    CMyMessageBox m_MessageBox;
    bool m_bLogged = false;
};

// Builds a browser with no parent (the library's default-constructor closure).
CViewDir* CreateViewDir();
