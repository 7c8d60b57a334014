// The class library's bars over the tool bar (CToolBar, CCommandBar), the
// command bar functions of Windows CE, and tool-bar resources (type 241).
#include <platform/menu.h>
#include <platform/toolbar.h>
#include <platform/toolbar_resource.h>

#include <vector>

namespace q5::ui {

namespace toolbar_detail {
bool AddMenuButton(HWND bar, int index, const std::u16string& text, HMENU popup, HMENU top, bool owned);
HMENU MenuOf(HWND bar, int index);
} // namespace toolbar_detail

// The resource is a run of 16-bit words, each stored low byte first: version 1, image width, image
// height, item count, then one command id per item. An id of 0 stands for a separator when
// SetButtons reads the list. Ids 100, 0, 101 thus make seven words, 14 bytes.
void RegisterToolBarResource(const void* codeAddress, UINT id, WORD imageWidth, WORD imageHeight,
                             std::initializer_list<WORD> commandIds) {
    std::vector<WORD> words{1, imageWidth, imageHeight, WORD(commandIds.size())};
    words.insert(words.end(), commandIds.begin(), commandIds.end());
    std::vector<BYTE> bytes;
    for (WORD w : words) {
        bytes.push_back(BYTE(w & 0xFF));
        bytes.push_back(BYTE(w >> 8));
    }
    q5::RegisterResource(codeAddress, RT_TOOLBAR, MAKEINTRESOURCE(id), bytes.data(), bytes.size());
}

// Nothing is written to out until every check has passed, so a failed read leaves the caller's
// structure as it was.
bool ReadToolBarResource(LPCTSTR name, ToolBarResource& out) {
    HRSRC found = FindResource(nullptr, name, RT_TOOLBAR);
    if (!found) return false;
    HGLOBAL loaded = LoadResource(nullptr, found);
    const auto* data = static_cast<const BYTE*>(LockResource(loaded));
    const DWORD size = SizeofResource(nullptr, found);
    if (!data || size < sizeof(CToolBarData)) return false;
    // Words are put together from single bytes, so the data needs no alignment and the host's byte
    // order does not matter.
    auto word = [&](DWORD i) { return WORD(data[2 * i] | (data[2 * i + 1] << 8)); };
    CToolBarData head{word(0), word(1), word(2), word(3)};
    // Each item takes two bytes after the header, so three ids need six more. A longer resource is
    // accepted and its tail ignored.
    if (head.wVersion != 1 || size < sizeof(CToolBarData) + 2u * head.wItemCount) return false;
    out.version = head.wVersion;
    out.image = CSize(head.wWidth, head.wHeight);
    out.ids.resize(head.wItemCount);
    for (WORD i = 0; i < head.wItemCount; ++i) out.ids[i] = word(sizeof(CToolBarData) / 2 + i);
    return true;
}

} // namespace q5::ui

// ---- Windows CE command bar ------------------------------------------------

HWND CommandBar_Create(HINSTANCE, HWND parent, int id) {
    return CreateWindowEx(0, TOOLBARCLASSNAME, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NODIVIDER, 0, 0, 0,
                          0, parent, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
}

BOOL CommandBar_Show(HWND bar, BOOL show) {
    if (!IsWindow(bar)) return FALSE;
    // ShowWindow reports the earlier visibility, not success, so its result is dropped and any
    // valid window gives TRUE.
    ShowWindow(bar, show ? SW_SHOW : SW_HIDE);
    return TRUE;
}

BOOL CommandBar_IsVisible(HWND bar) { return IsWindowVisible(bar); }

int CommandBar_AddBitmap(HWND bar, HINSTANCE instance, int bitmapId, int count, int width, int height) {
    // The image size must be set before the bitmap is added, because the control divides the strip
    // into images by it.
    SendMessage(bar, TB_SETBITMAPSIZE, 0, MAKELONG(width, height));
    // A null instance is replaced by the program's own module: with a null hInst the control would
    // take nID for a bitmap handle.
    TBADDBITMAP add{instance ? instance : GetModuleHandle(nullptr), UINT_PTR(bitmapId)};
    return int(SendMessage(bar, TB_ADDBITMAP, WPARAM(count), reinterpret_cast<LPARAM>(&add)));
}

BOOL CommandBar_AddButtons(HWND bar, UINT count, LPTBBUTTON buttons) {
    return BOOL(SendMessage(bar, TB_ADDBUTTONS, WPARAM(count), reinterpret_cast<LPARAM>(buttons)));
}

BOOL CommandBar_InsertButton(HWND bar, int index, LPTBBUTTON button) {
    return BOOL(SendMessage(bar, TB_INSERTBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(button)));
}

// Turns each popup of a menu resource into a button. Top-level items without a popup are skipped
// and use up no position: for popup, plain item, popup at index 2, the buttons go to 2 and 3. The
// result is TRUE once one button is in, even if a later one fails and ends the loop.
BOOL CommandBar_InsertMenubar(HWND bar, HINSTANCE instance, WORD menuId, int index) {
    if (!IsWindow(bar)) return FALSE;
    HMENU menu = LoadMenu(instance, MAKEINTRESOURCE(menuId));
    if (!menu) return FALSE;
    const int n = GetMenuItemCount(menu);
    int added = 0;
    for (int i = 0; i < n; ++i) {
        HMENU popup = GetSubMenu(menu, i);
        if (!popup) continue;
        char16_t text[128] = {};
        GetMenuString(menu, UINT(i), text, 128, MF_BYPOSITION);
        // Only the call for the first button passes owned as true, so the shared top menu is
        // handed over once, not once per button.
        if (!q5::ui::toolbar_detail::AddMenuButton(bar, index + added, text, popup, menu, added == 0)) break;
        ++added;
    }
    // With no button added the menu still belongs to this function. After a successful add it must
    // stay alive, since destroying it would also destroy the popups the buttons use.
    if (added == 0) DestroyMenu(menu);
    return added > 0;
}

HMENU CommandBar_GetMenu(HWND bar, int index) { return q5::ui::toolbar_detail::MenuOf(bar, index); }

// The layer draws no caption adornments: the window's own frame closes it.
BOOL CommandBar_AddAdornments(HWND bar, DWORD, DWORD) { return IsWindow(bar); }

int CommandBar_Height(HWND bar) {
    RECT r{};
    if (!GetWindowRect(bar, &r)) return 0;
    return r.bottom - r.top;
}

void CommandBar_Destroy(HWND bar) { DestroyWindow(bar); }

// ---- CToolBar ----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CCommandBar, CToolBar)

CToolBar::~CToolBar() { m_ctrl.m_hWnd = nullptr; }

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) {
    return CreateEx(parent, 0, style, CRect(0, 0, 0, 0), id);
}

// One style argument carries two sets of bits: the CBRS_ ones are kept in m_dwStyle, the rest go
// to the window. The rectangle argument is ignored.
BOOL CToolBar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, CRect, UINT id) {
    if (!parent || !parent->m_hWnd) return FALSE;
    m_dwStyle = style & CBRS_ALL;
    // These CCS_ bits stop the control from placing and sizing itself, so the rectangle below and
    // later SetHeight calls decide its size.
    const DWORD ctrl = (style & ~CBRS_ALL) | (ctrlStyle & 0xFFFF) | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER |
                       CCS_NORESIZE;
    RECT pc{};
    parent->GetClientRect(&pc);
    // As wide as the parent's client area and 4 taller than a button: a button height of 22 gives
    // 26.
    const RECT r{0, 0, pc.right, m_sizeButton.cy + 4};
    if (!CWnd::Create(TOOLBARCLASSNAME, nullptr, ctrl | WS_CHILD, r, parent, id)) return FALSE;
    // The control needs the structure size before any button is added, so this comes before
    // SetButtons can run.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    return TRUE;
}

// Without a window the sizes are only stored; CreateEx then takes the bar's height from the stored
// button height.
void CToolBar::SetSizes(SIZE button, SIZE image) {
    m_sizeImage = image;
    m_sizeButton = button;
    if (!m_hWnd) return;
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(image.cx, image.cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(button.cx, button.cy));
}

void CToolBar::SetHeight(int height) {
    if (!m_hWnd) return;
    RECT r{};
    GetWindowRect(&r);
    SetWindowPos(nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Sizes are set before the bitmap is loaded because the control needs the image size first. A
// failure at the bitmap leaves the new buttons and sizes in place.
BOOL CToolBar::LoadToolBar(LPCTSTR name) {
    q5::ui::ToolBarResource bar;
    if (!q5::ui::ReadToolBarResource(name, bar)) return FALSE;
    if (!SetButtons(bar.ids.data(), int(bar.ids.size()))) return FALSE;
    // A button is 7 larger than its image each way: a 16 by 15 image gives a 23 by 22 button.
    SetSizes(CSize(bar.image.cx + 7, bar.image.cy + 7), bar.image);
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    // The bitmap is looked up under the same integer id as the tool bar. A value below 0x10000 is
    // such an id; for a string name the result is FALSE.
    return id < 0x10000 && LoadBitmap(UINT(id));
}

BOOL CToolBar::LoadToolBar(UINT id) { return LoadToolBar(MAKEINTRESOURCE(id)); }

// The first bitmap is added and later ones replace it, so the image numbers given out by
// SetButtons keep counting from 0.
BOOL CToolBar::LoadBitmap(UINT id) {
    if (!m_hWnd || !q5::FindBitmapResource(id)) return FALSE;
    if (m_hasBitmap) {
        TBREPLACEBITMAP rb{GetModuleHandle(nullptr), m_bitmapId, GetModuleHandle(nullptr), id, 0};
        if (!SendMessage(TB_REPLACEBITMAP, 0, reinterpret_cast<LPARAM>(&rb))) return FALSE;
    } else {
        TBADDBITMAP add{GetModuleHandle(nullptr), id};
        if (SendMessage(TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&add)) < 0) return FALSE;
    }
    m_hasBitmap = true;
    // Recorded only after success, because the next replacement must name the bitmap the control
    // really holds.
    m_bitmapId = id;
    Invalidate();
    return TRUE;
}

BOOL CToolBar::SetButtons(const UINT* ids, int count) {
    if (!m_hWnd || count < 0) return FALSE;
    // Deleting always at index 0 works because the remaining buttons move down by one each time.
    for (int n = int(SendMessage(TB_BUTTONCOUNT)); n > 0; --n) SendMessage(TB_DELETEBUTTON, 0);
    // Images are counted apart from positions: ids 100, 0, 101 get image 0, a separator and image
    // 1.
    int image = 0;
    for (int i = 0; i < count; ++i) {
        TBBUTTON b{};
        b.fsState = TBSTATE_ENABLED;
        b.iString = -1;
        const UINT id = ids ? ids[i] : 0;
        // A null ids array makes count plain buttons with command 0, to be filled in through
        // SetButtonInfo.
        if (ids && id == 0) {
            b.fsStyle = TBSTYLE_SEP;
            // For a separator this field is its width in pixels, not an image number.
            b.iBitmap = 8;
        } else {
            b.idCommand = int(id);
            b.iBitmap = image++;
        }
        if (!SendMessage(TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&b))) return FALSE;
    }
    m_nCount = count;
    m_bDelayedButtonLayout = true;
    return TRUE;
}

int CToolBar::CommandToIndex(UINT id) const { return int(SendMessage(TB_COMMANDTOINDEX, WPARAM(id))); }

// Returns 0 both for a separator and for an index the control rejects.
UINT CToolBar::GetItemID(int index) const {
    TBBUTTON b{};
    if (!SendMessage(TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&b))) return 0;
    return (b.fsStyle & TBSTYLE_SEP) ? 0 : UINT(b.idCommand);
}

void CToolBar::GetItemRect(int index, LPRECT r) const {
    if (!SendMessage(TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(r)) && r) *r = RECT{0, 0, 0, 0};
}

// The style is in the low word and the state in the high one: TBSTYLE_CHECK (2) with
// TBSTATE_ENABLED (4) gives 0x00040002.
UINT CToolBar::GetButtonStyle(int index) const {
    TBBUTTON b{};
    if (!SendMessage(TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&b))) return 0;
    return UINT(b.fsStyle) | (UINT(b.fsState) << 16);
}

// Takes the packed value GetButtonStyle returns. Passing a bare style clears the state, and with
// it TBSTATE_ENABLED. The button is deleted and inserted again at the same index, keeping its
// command and image.
void CToolBar::SetButtonStyle(int index, UINT style) {
    TBBUTTON b{};
    if (!SendMessage(TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&b))) return;
    b.fsStyle = BYTE(style);
    b.fsState = BYTE(style >> 16);
    SendMessage(TB_DELETEBUTTON, WPARAM(index));
    SendMessage(TB_INSERTBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&b));
}

// For a separator, image receives its width, 8 when SetButtons made it.
void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const {
    TBBUTTON b{};
    SendMessage(TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&b));
    id = UINT(b.idCommand);
    style = UINT(b.fsStyle) | (UINT(b.fsState) << 16);
    image = b.iBitmap;
}

void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image) {
    TBBUTTON b{};
    if (!SendMessage(TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&b))) return;
    b.idCommand = int(id);
    b.fsStyle = BYTE(style);
    b.fsState = BYTE(style >> 16);
    b.iBitmap = image;
    SendMessage(TB_DELETEBUTTON, WPARAM(index));
    SendMessage(TB_INSERTBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&b));
}

// m_ctrl only borrows the bar's handle: it is refreshed on each call, and the destructor clears it
// before m_ctrl goes away.
CToolBarCtrl& CToolBar::GetToolBarCtrl() const {
    m_ctrl.m_hWnd = m_hWnd;
    return m_ctrl;
}

// ---- CCommandBar -----------------------------------------------------------

BOOL CCommandBar::Create(CWnd* parent, DWORD style, UINT id) {
    return CreateEx(parent, TBSTYLE_FLAT, style, CRect(0, 0, 0, 0), id);
}

// Unlike the base class, each call adds a bitmap and replaces none, so image numbers from earlier
// bitmaps stay valid.
BOOL CCommandBar::LoadBitmap(UINT id) {
    if (!m_hWnd || !q5::FindBitmapResource(id)) return FALSE;
    TBADDBITMAP add{GetModuleHandle(nullptr), id};
    if (SendMessage(TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&add)) < 0) return FALSE;
    m_hasBitmap = true;
    m_bitmapId = id;
    Invalidate();
    return TRUE;
}

BOOL CCommandBar::InsertMenuBar(UINT menuId, int index) {
    return CommandBar_InsertMenubar(m_hWnd, GetModuleHandle(nullptr), WORD(menuId), index);
}

BOOL CCommandBar::AddAdornments(DWORD flags) { return CommandBar_AddAdornments(m_hWnd, flags, 0); }

CMenu* CCommandBar::GetMenu(int index) const { return CMenu::FromHandle(CommandBar_GetMenu(m_hWnd, index)); }
