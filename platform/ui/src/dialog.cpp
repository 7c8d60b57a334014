#include <platform/dialog.h>

#include "wm.h"

#include <platform/controls.h>

#include <algorithm>
#include <map>

namespace q5::ui {

namespace {

std::map<UINT, DialogTemplate>& Templates() {
    static auto* t = new std::map<UINT, DialogTemplate>;
    return *t;
}

struct DialogState {
    HFONT font = nullptr;
    SIZE base{6, 13};
    UINT defId = IDOK;
};
std::map<HWND, DialogState>& DialogStates() {
    static auto* s = new std::map<HWND, DialogState>;
    return *s;
}

ModalHook& DialogHook() {
    static ModalHook h;
    return h;
}

constexpr WPARAM kHasDefId = 0x534B;  // DC_HASDEFID

LRESULT CALLBACK DefDlgProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(h, &r);
        FillRect(reinterpret_cast<HDC>(w), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_CLOSE:
        ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(h, IDCANCEL)));
        return 0;
    case DM_GETDEFID: {
        Guard g(Lock());
        auto it = DialogStates().find(h);
        return it == DialogStates().end() ? 0 : LRESULT(MAKELONG(it->second.defId, kHasDefId));
    }
    case DM_SETDEFID: {
        Guard g(Lock());
        DialogStates()[h].defId = UINT(w);
        return TRUE;
    }
    case WM_NCDESTROY: {
        HFONT font = nullptr;
        {
            Guard g(Lock());
            auto it = DialogStates().find(h);
            if (it != DialogStates().end()) {
                font = it->second.font;
                DialogStates().erase(it);
            }
        }
        const LRESULT r = UiDefWindowProc(h, msg, w, l);
        if (font) DeleteObject(font);
        return r;
    }
    default: return UiDefWindowProc(h, msg, w, l);
    }
}

const bool s_dialogClass = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefDlgProc;
    wc.lpszClassName = u"#32770";
    RegisterClass(&wc);
    return true;
}();

} // namespace

void RegisterDialogTemplate(const DialogTemplate& t) {
    Guard g(Lock());
    Templates()[t.id] = t;
}

const DialogTemplate* FindDialogTemplate(UINT id) {
    Guard g(Lock());
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : &it->second;
}

SIZE DialogBaseUnits(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    static const char16_t letters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE s{};
    GetTextExtentPoint32(dc, letters, 52, &s);
    TEXTMETRICW tm{};
    GetTextMetrics(dc, &tm);
    DeleteDC(dc);
    return SIZE{(s.cx / 26 + 1) / 2, tm.tmHeight};
}

void SetModalHook(ModalHook hook) {
    Guard g(Lock());
    DialogHook() = std::move(hook);
}

} // namespace q5::ui

using namespace q5::ui;

namespace {

DWORD StyleOf(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }
bool CanFocus(HWND h) {
    const DWORD s = StyleOf(h);
    return (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

// The dialog's controls in z-order (the order of the template).
std::vector<HWND> Controls(HWND dialog) {
    std::vector<HWND> all;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) all.push_back(c);
    return all;
}

// The control of the dialog that holds h (h itself, or the child it lies in).
HWND DirectChild(HWND dialog, HWND h) {
    while (h && GetParent(h) != dialog) h = GetParent(h);
    return h;
}

bool IsRadio(HWND h) { return (::SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0; }

// Tabbing onto a group of radio buttons lands on its checked button.
HWND CheckedInGroup(HWND dialog, HWND h) {
    if (!IsRadio(h)) return h;
    HWND c = h;
    do {
        if (IsRadio(c) && CanFocus(c) && ::SendMessage(c, BM_GETCHECK, 0, 0) == BST_CHECKED) return c;
        c = GetNextDlgGroupItem(dialog, c, FALSE);
    } while (c && c != h);
    return h;
}

// Whether a child dialog lies in another dialog (a page on the tab control
// of a tabbed dialog).
bool LiesInDialog(HWND dialog) {
    if (!(StyleOf(dialog) & WS_CHILD)) return false;
    for (HWND h = GetParent(dialog); h; h = GetParent(h)) {
        {
            Guard g(Lock());
            if (DialogStates().count(h)) return true;
        }
        if (!(StyleOf(h) & WS_CHILD)) return false;
    }
    return false;
}

// The keys by which IsDialogMessage ends a dialog: Esc, and Enter where it
// does not click the push button that has the focus.
bool EndsDialog(const MSG& m) {
    if (m.message != WM_KEYDOWN || (m.wParam != VK_ESCAPE && m.wParam != VK_RETURN)) return false;
    if (m.wParam == VK_ESCAPE || !m.hwnd) return true;
    const LRESULT code = ::SendMessage(m.hwnd, WM_GETDLGCODE, m.wParam, reinterpret_cast<LPARAM>(&m));
    return !(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
}

} // namespace

HWND CreateDialogIndirectQ5(const DialogTemplate& t, HWND parent, CWnd* object) {
    (void)s_dialogClass;
    const int points = t.fontSize ? t.fontSize : 8;
    HFONT font = CreateFont(-(points * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                            t.fontFace.c_str());
    const SIZE base = DialogBaseUnits(font);
    auto px = [&](int du) { return (du * base.cx + 2) / 4; };
    auto py = [&](int du) { return (du * base.cy + 4) / 8; };

    const DWORD style = t.style;
    const bool child = style & WS_CHILD;
    // The template gives the client size; the window adds its frame.
    int x = px(t.x), y = py(t.y), cx = px(t.cx), cy = py(t.cy);
    int frame = (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) ? 2 : 0;
    if (t.exStyle & WS_EX_CLIENTEDGE) frame += 4;
    cx += frame;
    cy += frame + ((style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0);
    if (!child && parent) {
        POINT o{0, 0};
        ClientToScreen(parent, &o);
        x += o.x;
        y += o.y;
    }
    if (!child && (style & DS_CENTER)) {
        const SIZE screen = q5::GetScreenSize();
        x = (screen.cx - cx) / 2;
        y = (screen.cy - cy) / 2;
    }
    if (!child) {
        // As Windows places a dialog: within the screen's work area, as far
        // as its size allows (its top left corner stays on it).
        const SIZE screen = q5::GetScreenSize();
        x = std::max(0, std::min(x, int(screen.cx) - cx));
        y = std::max(0, std::min(y, int(screen.cy) - cy));
    }
    if (object) SetCreationHandler(object);
    HWND h = CreateWindowEx(t.exStyle, u"#32770", t.caption.c_str(), style & ~WS_VISIBLE, x, y, cx, cy, parent,
                            nullptr, nullptr, nullptr);
    SetCreationHandler(nullptr);
    if (!h) {
        DeleteObject(font);
        return nullptr;
    }
    {
        Guard g(Lock());
        DialogStates()[h] = DialogState{font, base, IDOK};
    }
    ::SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const DialogItem& item : t.items) {
        HWND c = CreateWindowEx(item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                px(item.x), py(item.y), px(item.cx), py(item.cy), h,
                                reinterpret_cast<HMENU>(std::uintptr_t(item.id)), nullptr, nullptr);
        if (!c) {  // a control class nobody registered: the dialog cannot be made
            DestroyWindow(h);
            return nullptr;
        }
        ::SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    HWND first = GetNextDlgTabItem(h, nullptr, FALSE);
    // The handler may disable or hide controls: the focus goes to the first
    // tab stop that can take it afterwards.
    if (::SendMessage(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0) && IsWindow(h))
        if (HWND now = GetNextDlgTabItem(h, nullptr, FALSE)) SetFocus(CheckedInGroup(h, now));
    if (IsWindow(h) && (style & WS_VISIBLE)) ShowWindow(h, SW_SHOW);
    return IsWindow(h) ? h : nullptr;
}


HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    const std::vector<HWND> all = Controls(dialog);
    if (all.empty()) return nullptr;
    const auto at = std::find(all.begin(), all.end(), DirectChild(dialog, control));
    const std::size_t n = all.size();
    // From outside the list, start so that the first step reaches an end.
    std::size_t i = at == all.end() ? (previous ? 0 : n - 1) : std::size_t(at - all.begin());
    // A group of radio buttons is one stop: leaving it skips its other buttons.
    std::size_t groupFirst = n, groupLast = n;
    if (at != all.end() && IsRadio(*at)) {
        groupFirst = i;
        while (groupFirst > 0 && !(StyleOf(all[groupFirst]) & WS_GROUP)) --groupFirst;
        groupLast = i + 1;
        while (groupLast < n && !(StyleOf(all[groupLast]) & WS_GROUP)) ++groupLast;
    }
    for (std::size_t step = 0; step < n; ++step) {
        i = previous ? (i + n - 1) % n : (i + 1) % n;
        if (i >= groupFirst && i < groupLast) continue;
        if ((StyleOf(all[i]) & WS_TABSTOP) && CanFocus(all[i])) return all[i];
    }
    return nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    const std::vector<HWND> all = Controls(dialog);
    const auto at = std::find(all.begin(), all.end(), DirectChild(dialog, control));
    if (at == all.end()) return GetNextDlgTabItem(dialog, nullptr, FALSE);
    // The group runs from a WS_GROUP control up to the next one.
    auto first = at;
    while (first != all.begin() && !(StyleOf(*first) & WS_GROUP)) --first;
    auto last = at + 1;
    while (last != all.end() && !(StyleOf(*last) & WS_GROUP)) ++last;
    const std::vector<HWND> group(first, last);
    const std::size_t n = group.size();
    std::size_t i = std::size_t(at - first);
    for (std::size_t step = 0; step < n; ++step) {
        i = previous ? (i + n - 1) % n : (i + 1) % n;
        if (CanFocus(group[i])) return group[i];
    }
    return *at;
}

BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
    if (!msg || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
    if (msg->message != WM_KEYDOWN) return FALSE;
    const LRESULT code = msg->hwnd ? ::SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
    if (code & DLGC_WANTMESSAGE) return FALSE;
    switch (msg->wParam) {
    case VK_RETURN: {
        UINT id = IDOK;
        if (code & DLGC_DEFPUSHBUTTON || code & DLGC_UNDEFPUSHBUTTON) {
            id = UINT(GetDlgCtrlID(msg->hwnd));
        } else {
            const LRESULT def = ::SendMessage(dialog, DM_GETDEFID, 0, 0);
            if (HIWORD(DWORD_PTR(def)) == kHasDefId) id = LOWORD(DWORD_PTR(def));
        }
        HWND button = GetDlgItem(dialog, int(id));
        if (button && !IsWindowEnabled(button)) return TRUE;  // a disabled default button does nothing
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
    }
    case VK_ESCAPE:
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                      reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return TRUE;
    case VK_TAB: {
        if (code & DLGC_WANTTAB) return FALSE;
        HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0);
        if (next) SetFocus(CheckedInGroup(dialog, next));
        return TRUE;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if (code & DLGC_WANTARROWS) return FALSE;
        const BOOL back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
        HWND next = GetNextDlgGroupItem(dialog, GetFocus(), back);
        if (!next || next == DirectChild(dialog, GetFocus())) return TRUE;
        SetFocus(next);
        // An automatic radio button is chosen when the keys reach it.
        if (IsRadio(next) && (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            ::SendMessage(next, BM_CLICK, 0, 0);
        return TRUE;
    }
    default: return FALSE;
    }
}

BOOL MapDialogRect(HWND dialog, LPRECT r) {
    if (!r) return FALSE;
    SIZE base{6, 13};
    {
        Guard g(Lock());
        auto it = DialogStates().find(dialog);
        if (it != DialogStates().end()) base = it->second.base;
    }
    r->left = (r->left * base.cx + 2) / 4;
    r->right = (r->right * base.cx + 2) / 4;
    r->top = (r->top * base.cy + 4) / 8;
    r->bottom = (r->bottom * base.cy + 4) / 8;
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) { return UINT(::SendMessage(GetDlgItem(dialog, id), 0x00F0, 0, 0)); }

BOOL SetDlgItemText(HWND dialog, int id, LPCTSTR text) { return SetWindowText(GetDlgItem(dialog, id), text); }

UINT GetDlgItemText(HWND dialog, int id, LPTSTR text, int max) { return UINT(GetWindowText(GetDlgItem(dialog, id), text, max)); }

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    CString s;
    if (isSigned)
        s.Format(u"%d", int(value));
    else
        s.Format(u"%u", value);
    return SetDlgItemText(dialog, id, s.GetString());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    TCHAR buffer[32] = {};
    GetDlgItemText(dialog, id, buffer, 32);
    CString s(buffer);
    s.Trim();
    bool ok = !s.IsEmpty();
    long long v = 0;
    int i = 0;
    bool negative = false;
    if (ok && isSigned && s[0] == u'-') {
        negative = true;
        i = 1;
        ok = s.GetLength() > 1;
    }
    for (; ok && i < s.GetLength(); ++i) {
        if (s[i] < u'0' || s[i] > u'9') ok = false;
        else v = v * 10 + (s[i] - u'0');
    }
    if (translated) *translated = ok;
    return ok ? UINT(negative ? -v : v) : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM w, LPARAM l) {
    return ::SendMessage(GetDlgItem(dialog, id), msg, w, l);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    auto* d = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(dialog));
    if (!d) return FALSE;
    d->EndDialog(int(result));
    return TRUE;
}

// ---- data exchange -------------------------------------------------------

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (control.m_hWnd) return;
    control.SubclassDlgItem(UINT(id), dx->m_pDlgWnd);
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    HWND h = GetDlgItem(dx->m_pDlgWnd->m_hWnd, id);
    if (dx->m_bSaveAndValidate)
        CWnd::FromHandle(h)->GetWindowText(value);
    else
        SetWindowText(h, value.GetString());
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    if (dx->m_bSaveAndValidate) {
        BOOL ok = FALSE;
        const UINT v = GetDlgItemInt(dx->m_pDlgWnd->m_hWnd, id, &ok, TRUE);
        if (ok) value = int(v);
    } else {
        SetDlgItemInt(dx->m_pDlgWnd->m_hWnd, id, UINT(value), TRUE);
    }
}

// ---- CDialog ---------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::~CDialog() {
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_INITDIALOG) return OnInitDialog();
    return CWnd::WindowProc(msg, w, l);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL save) {
    CDataExchange dx(this, save);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    const DialogTemplate* t = FindDialogTemplate(templateId);
    if (!t) return FALSE;
    m_nIDHelp = templateId;
    m_pParentWnd = parent;
    return CreateDialogIndirectQ5(*t, parent ? parent->m_hWnd : nullptr, this) != nullptr;
}

namespace {

// The top-level window that holds h: h itself, or the one its child lies in.
HWND DialogTopLevel(HWND h) {
    while (h && (DWORD(::GetWindowLong(h, GWL_STYLE)) & WS_CHILD)) h = ::GetParent(h);
    return h;
}

// Whether h is owned by owner, directly or through the windows that own it.
bool OwnedThrough(HWND h, HWND owner) {
    for (HWND o = ::GetWindow(h, GW_OWNER); o; o = ::GetWindow(o, GW_OWNER))
        if (o == owner) return true;
    return false;
}

// The last of h's owners: the one that all the windows h stands for stand for.
HWND LastOwnerOf(HWND h) {
    while (HWND o = h ? ::GetWindow(h, GW_OWNER) : nullptr) h = o;
    return h;
}

// A modal dialog stands for the window the user opened it from, whatever
// parent its code names: the program's active window (a view the main
// window runs, a dialog that runs in turn) when it is shown, takes input and
// stands in front of the named window (the main window when none is named):
// owned by it, or owned by the same windows while a modal run blocks the
// named one. Else the named window's top-level window. So the dialog blocks
// and stays above the window the user works in, not a window behind it.
HWND OwnerForModal(HWND named) {
    HWND base = DialogTopLevel(named);
    if (!base)
        if (CWnd* main = AfxGetMainWnd()) base = main->m_hWnd;
    if (!base) return nullptr;
    const HWND active = ::GetActiveWindow();
    if (!active || active == base || !::IsWindowVisible(active) || !::IsWindowEnabled(active) ||
        (DWORD(::GetWindowLong(active, GWL_STYLE)) & WS_CHILD))
        return base;
    if (OwnedThrough(active, base)) return active;
    return !::IsWindowEnabled(base) && LastOwnerOf(active) == LastOwnerOf(base) ? active : base;
}

} // namespace

INT_PTR CDialog::DoModal() {
    const DialogTemplate* t = FindDialogTemplate(m_nIDHelp);
    if (!t) return -1;
    const HWND owner = OwnerForModal(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
    // The owner takes no input while the dialog is up.
    const bool disableOwner = owner && ::IsWindowEnabled(owner);
    if (disableOwner) ::EnableWindow(owner, FALSE);
    m_nModalResult = -1;
    m_modal = true;
    DialogTemplate shown = *t;
    shown.style |= WS_VISIBLE;
    shown.style &= ~WS_CHILD;
    // The running dialog is the active window; the window active before it
    // (a dialog it runs inside) is active again when it ends.
    const HWND previous = ::GetActiveWindow();
    if (!CreateDialogIndirectQ5(shown, owner, this)) {
        if (disableOwner) ::EnableWindow(owner, TRUE);
        m_modal = false;
        return -1;
    }
    ::SetActiveWindow(m_hWnd);
    ModalHook hook;
    {
        Guard g(Lock());
        hook = DialogHook();
    }
    m_continueModal = m_nModalResult == -1;  // OnInitDialog may already have ended it
    if (hook && m_continueModal) hook(m_hWnd, m_nIDHelp);
    if (m_continueModal) RunModalLoop();
    if (disableOwner) ::EnableWindow(owner, TRUE);
    if (previous && previous != m_hWnd && ::IsWindow(previous))
        ::SetActiveWindow(previous);
    else if (owner)
        ::SetActiveWindow(owner);
    m_modal = false;
    if (m_hWnd) DestroyWindow();
    return m_nModalResult;
}

int CDialog::RunModalLoop() {
    m_continueModal = true;
    while (m_continueModal) {
        MSG msg;
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            PostQuitMessage(int(msg.wParam));  // the thread's loop ends too
            break;
        }
        CWinThread* thread = AfxGetThread();
        if (thread ? thread->PreTranslateMessage(&msg) : PreTranslateChain(&msg)) continue;
        DispatchMessage(&msg);
    }
    return m_nModalResult;
}

void CDialog::EndModalLoop(int result) {
    m_nModalResult = result;
    m_continueModal = false;
    if (m_hWnd) PostMessage(WM_NULL);  // wakes the loop
}

void CDialog::EndDialog(int result) {
    m_nModalResult = result;
    if (m_modal) {
        EndModalLoop(result);
    } else if (m_hWnd) {
        ShowWindow(SW_HIDE);
    }
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    // A page never ends itself by a key (which would only hide it and leave
    // its tab empty): as a property page leaves them to its sheet, it leaves
    // Esc and Enter to the dialog it lies in, which closes as a whole (or
    // swallows the key).
    if (m_hWnd && EndsDialog(*msg) && LiesInDialog(m_hWnd)) return FALSE;
    return m_hWnd && IsDialogMessage(m_hWnd, msg);
}

void CDialog::NextDlgCtrl() const {
    if (HWND n = GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE)) ::SetFocus(n);
}

void CDialog::PrevDlgCtrl() const {
    if (HWND n = GetNextDlgTabItem(m_hWnd, ::GetFocus(), TRUE)) ::SetFocus(n);
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control) ::SetFocus(control->m_hWnd);
}

void CDialog::SetDefID(UINT id) { SendMessage(DM_SETDEFID, id, 0); }

DWORD CDialog::GetDefID() const { return DWORD(SendMessage(DM_GETDEFID, 0, 0)); }
