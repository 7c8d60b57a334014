// Message boxes as modal dialogs built from a template made for each box:
// a drawn icon, the word-wrapped text and a row of buttons.
#include <platform/msgbox_ui.h>

#include <platform/codepage.h>
#include <platform/controls.h>
#include <platform/dialog.h>

#include "ctl_common.h"
#include "wm.h"

#include <algorithm>
#include <cstdio>

namespace q5::ui {
namespace {

constexpr UINT kIconId = 20;
constexpr UINT kTextId = 0xFFFF;

const char16_t* Label(int id) {
    switch (id) {
    case IDOK: return u"OK";
    case IDCANCEL: return u"Отмена";
    case IDABORT: return u"Прервать";
    case IDRETRY: return u"Повтор";
    case IDIGNORE: return u"Пропустить";
    case IDYES: return u"Да";
    case IDNO: return u"Нет";
    case IDTRYAGAIN: return u"Повторить";
    case IDCONTINUE: return u"Продолжить";
    default: return u"";
    }
}

// Icon kinds as the icon control's style: 1 stop, 2 question, 3 warning, 4 information.
DWORD IconKind(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return 1;
    case MB_ICONQUESTION: return 2;
    case MB_ICONEXCLAMATION: return 3;
    case MB_ICONASTERISK: return 4;
    default: return 0;
    }
}

LRESULT CALLBACK IconProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NCHITTEST) return HTTRANSPARENT;
    if (msg == WM_ERASEBKGND) return 1;
    if (msg != WM_PAINT) return q5::UiDefWindowProc(h, msg, w, l);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r{};
    GetClientRect(h, &r);
    ctl::FillSolid(dc, r, GetSysColor(COLOR_BTNFACE));
    // The standard icons, drawn at the control's size.
    static const LPCWSTR kIcons[] = {nullptr, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK};
    const DWORD kind = ctl::Style(h) & 0xF;
    if (kind >= 1 && kind <= 4)
        DrawIconEx(dc, 0, 0, LoadIcon(nullptr, kIcons[kind]), r.right - r.left, r.bottom - r.top, 0, nullptr, DI_NORMAL);
    EndPaint(h, &ps);
    return 0;
}

const bool s_iconClass = [] {
    ctl::RegisterControl(u"Q5MsgBoxIcon", &IconProc, 0);
    return true;
}();

// The answer of a box that the program's end closes: one that changes
// nothing. Cancel where the box has it; else No, Abort or the lone OK, so
// that no caller goes on as if the user had agreed.
int EndingBoxAnswer(UINT type) {
    const std::vector<int> ids = MessageBoxButtons(type);
    for (int id : {IDCANCEL, IDNO, IDABORT})
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) return id;
    return ids.front();
}

class CMessageBoxDialog;
// The boxes running now, innermost last (on the thread of the windows).
std::vector<CMessageBoxDialog*> s_runningBoxes;

class CMessageBoxDialog : public CDialog {
public:
    CMessageBoxDialog(CWnd* owner, UINT type) : CDialog(kMessageBoxTemplate, owner), m_type(type) {
        s_runningBoxes.push_back(this);
    }
    ~CMessageBoxDialog() override { s_runningBoxes.erase(std::find(s_runningBoxes.begin(), s_runningBoxes.end(), this)); }

    int DefaultButton() const {
        const std::vector<int> ids = MessageBoxButtons(m_type);
        return ids[std::min<std::size_t>((m_type & MB_DEFMASK) >> 8, ids.size() - 1)];
    }

    BOOL OnInitDialog() override {
        SetDefID(UINT(DefaultButton()));
        if (HWND b = ::GetDlgItem(m_hWnd, DefaultButton())) ::SetFocus(b);
        CenterWindow();
        return FALSE;
    }

    // The program ends: its close comes to the box, or the box ends now.
    void MarkEnding() { m_ending = true; }
    void EndWithoutAnswer() {
        if (m_hWnd) EndDialog(EndingBoxAnswer(m_type));
    }

    BOOL OnCommand(WPARAM w, LPARAM l) override {
        const int id = LOWORD(w);
        const std::vector<int> ids = MessageBoxButtons(m_type);
        const bool ours = std::find(ids.begin(), ids.end(), id) != ids.end();
        if (id == IDCANCEL && !ours) {
            // Escape or closing: a lone OK answers; other sets without Cancel
            // stay up, unless the program is ending.
            if (m_ending)
                EndWithoutAnswer();
            else if ((m_type & MB_TYPEMASK) == MB_OK)
                EndDialog(IDOK);
            return TRUE;
        }
        if (ours) {
            EndDialog(id);
            return TRUE;
        }
        return CDialog::OnCommand(w, l);
    }

private:
    UINT m_type;
    bool m_ending = false;
};

// Builds the box's template: sizes in dialog units from the font's base units.
DialogTemplate MakeMessageBoxTemplate(const std::u16string& text, const std::u16string& caption, UINT type) {
    DialogTemplate t;
    t.id = kMessageBoxTemplate;
    t.caption = caption;
    t.style = WS_POPUP | WS_CAPTION | WS_BORDER | WS_SYSMENU;
    const int points = t.fontSize;
    HFONT font = CreateFont(-(points * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                            t.fontFace.c_str());
    const SIZE base = DialogBaseUnits(font);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, font);
    const SIZE screen = q5::GetScreenSize();
    RECT r{0, 0, std::max(120, int(screen.cx) * 3 / 5), 0};
    DrawText(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    // The caption's room as the frame paints it: the title from 4 pixels in,
    // a gap, then the close box and its margin, inside a border on each side.
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE title{};
    GetTextExtentPoint32(dc, caption.c_str(), int(caption.size()), &title);
    const int captionWidth = 4 + int(title.cx) + 6 + (GetSystemMetrics(SM_CYCAPTION) - 4) + 2;
    DeleteDC(dc);
    DeleteObject(font);
    auto duX = [&](int px) { return short((px * 4 + base.cx - 1) / base.cx); };
    auto duY = [&](int px) { return short((px * 8 + base.cy - 1) / base.cy); };

    const DWORD icon = IconKind(type);
    const short margin = 7, iconSize = duX(32), iconHeight = duY(32);
    short x = margin;
    if (icon) {
        t.items.push_back(DialogItem{u"Q5MsgBoxIcon", kIconId, u"", margin, margin, iconSize, iconHeight, WS_VISIBLE | icon});
        x = short(margin + iconSize + margin);
    }
    const short textW = short(duX(int(r.right - r.left)) + 2), textH = duY(int(r.bottom - r.top));
    const short textY = short(margin + std::max(0, (icon ? iconHeight : textH) - textH) / 2);
    t.items.push_back(DialogItem{u"STATIC", kTextId, text, x, textY, textW, textH, WS_VISIBLE | SS_LEFT | SS_NOPREFIX});

    const std::vector<int> ids = MessageBoxButtons(type);
    const short bw = 50, bh = 14, gap = 6;
    const short rowW = short(int(ids.size()) * bw + (int(ids.size()) - 1) * gap);
    const short contentW = short(x + textW + margin);
    t.cx = std::max<short>({contentW, short(rowW + 2 * margin), duX(captionWidth)});
    const short rowY = short(margin + std::max<int>(textH, icon ? iconHeight : 0) + 2 * margin);
    t.cy = short(rowY + bh + margin);
    const std::size_t def = std::min<std::size_t>((type & MB_DEFMASK) >> 8, ids.size() - 1);
    short bx = short((t.cx - rowW) / 2);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        DWORD style = WS_VISIBLE | WS_TABSTOP | (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? WS_GROUP : 0);
        t.items.push_back(DialogItem{u"BUTTON", UINT(ids[i]), Label(ids[i]), bx, rowY, bw, bh, style});
        bx = short(bx + bw + gap);
    }
    return t;
}

std::mutex& StateLock() {
    static std::mutex m;
    return m;
}
bool g_windowed = false;
q5::MessageBoxHandler g_previous;

} // namespace

std::vector<int> MessageBoxButtons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
    }
}

int ShowMessageBoxDialog(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
    RegisterDialogTemplate(MakeMessageBoxTemplate(text ? text : u"", caption ? caption : u"Error", type));
    CMessageBoxDialog box(owner ? CWnd::FromHandle(owner) : nullptr, type);
    const INT_PTR r = box.DoModal();
    return r < 0 ? 0 : int(r);
}

void UseWindowedMessageBoxes(bool on) {
    std::lock_guard<std::mutex> g(StateLock());
    if (on == g_windowed) return;
    g_windowed = on;
    if (on) {
        g_previous = q5::SetMessageBoxHandler([](const q5::MessageBoxRequest& box) {
            // Without the display the box could be neither seen nor answered.
            if (DisplayWasLost()) {
                q5::MessageBoxHandler headless;
                {
                    std::lock_guard<std::mutex> g(StateLock());
                    headless = g_previous;
                }
                if (headless) return headless(box);
                const std::string said = q5::ToUtf8(box.caption) + ": " + q5::ToUtf8(box.text) + "\n";
                std::fwrite(said.data(), 1, said.size(), stderr);
                return q5::DefaultMessageBoxAnswer(box.type);
            }
            return ShowMessageBoxDialog(box.owner, box.text.c_str(), box.caption.c_str(), box.type);
        });
    } else {
        q5::SetMessageBoxHandler(std::move(g_previous));
        g_previous = nullptr;
    }
}

void EndShownMessageBoxes() {
    for (CMessageBoxDialog* box : std::vector<CMessageBoxDialog*>(s_runningBoxes)) box->EndWithoutAnswer();
}

void MarkShownMessageBoxesEnding() {
    for (CMessageBoxDialog* box : s_runningBoxes) box->MarkEnding();
}

bool WindowedMessageBoxes() {
    std::lock_guard<std::mutex> g(StateLock());
    return g_windowed;
}

} // namespace q5::ui
