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

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;

HWND CreateDialogIndirectQ5(const q5::ui::DialogTemplate& t, HWND parent, CWnd* object);
BOOL IsDialogMessage(HWND dialog, LPMSG msg);
BOOL EndDialog(HWND dialog, INT_PTR result);
BOOL MapDialogRect(HWND dialog, LPRECT rect);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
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
