// Dialogs: templates held as C++ tables by the program that owns them,
// laid out in dialog units converted from the dialog's font as Windows does,
// modal loops (nested as deep as needed) and modeless dialogs.
#pragma once

#include <platform/wnd.h>

#include <functional>
#include <string>
#include <vector>

namespace q5::ui {

struct DialogItem {
    std::u16string className;  // "BUTTON", "STATIC", "EDIT", ... or a registered class
    UINT id = 0;
    std::u16string text;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD style = 0;                     // WS_CHILD is always added
    DWORD exStyle = 0;
};

struct DialogTemplate {
    UINT id = 0;
    std::u16string caption;
    DWORD style = WS_POPUP | WS_CAPTION;
    DWORD exStyle = 0;
    std::u16string fontFace = u"Tahoma";
    WORD fontSize = 8;                   // points
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::vector<DialogItem> items;
};

// Programs register their templates at start-up.
void RegisterDialogTemplate(const DialogTemplate& t);
const DialogTemplate* FindDialogTemplate(UINT id);

// Dialog base units (pixels per 4 horizontal and 8 vertical dialog units) of a font.
SIZE DialogBaseUnits(HFONT font);

// Called when a modal dialog is up and before its loop runs; tests use it to
// script input or to end the dialog.
using ModalHook = std::function<void(HWND dialog, UINT templateId)>;
void SetModalHook(ModalHook hook);

} // namespace q5::ui

// Dialog template styles.
constexpr DWORD DS_ABSALIGN = 0x0001;
constexpr DWORD DS_SYSMODAL = 0x0002;
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_NOFAILCREATE = 0x0010;
constexpr DWORD DS_LOCALEDIT = 0x0020;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOIDLEMSG = 0x0100;
constexpr DWORD DS_SETFOREGROUND = 0x0200;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;      // centred on the screen
constexpr DWORD DS_CENTERMOUSE = 0x1000;
constexpr DWORD DS_CONTEXTHELP = 0x2000;
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;

HWND CreateDialogIndirectQ5(const q5::ui::DialogTemplate& t, HWND parent, CWnd* object);
BOOL IsDialogMessage(HWND dialog, LPMSG msg);
BOOL EndDialog(HWND dialog, INT_PTR result);
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// Tab order: the next (previous) visible, enabled WS_TABSTOP control.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// Within the control's group (WS_GROUP starts one), wrapping at its ends.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL SetDlgItemText(HWND dialog, int id, LPCTSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPTSTR text, int max);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM w, LPARAM l);

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL save) : m_bSaveAndValidate(save), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Binds a template control to a C++ object (subclassing it once).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDHelp(templateId), m_pParentWnd(parent) {}
    ~CDialog() override;

    virtual INT_PTR DoModal();
    using CWnd::Create;  // the window's own Create stays callable
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(int result);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dx);
    BOOL UpdateData(BOOL save = TRUE);
    BOOL PreTranslateMessage(MSG* msg) override;
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id);
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT rect) const { ::MapDialogRect(m_hWnd, rect); }

    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;

    // The modal loop of any window: runs until EndModalLoop.
    int RunModalLoop();
    void EndModalLoop(int result);
    BOOL ContinueModal() const { return m_continueModal; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    int m_nModalResult = -1;
    bool m_continueModal = false;
    bool m_modal = false;
    DECLARE_MESSAGE_MAP()
};
