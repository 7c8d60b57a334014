// The tool bar ("ToolbarWindow32") with its messages and structures at the
// Windows values, the class-library bars over it (CToolBarCtrl, CToolBar,
// CCommandBar) and the command bar functions of Windows CE.
//
// Tool-bar resources (type 241) are little-endian 16-bit words: version (1),
// image width, image height, item count, then one command id per item
// (0 = separator). The bitmap resource of the same id holds the images side
// by side, one per item that is not a separator.
#pragma once

#include <platform/commctrl.h>
#include <platform/imagelist.h>
#include <platform/module.h>

#include <initializer_list>

#define TOOLBARCLASSNAME u"ToolbarWindow32"
#define RT_TOOLBAR MAKEINTRESOURCE(241)

// Styles shared by the common bars.
constexpr DWORD CCS_TOP = 0x0001;
constexpr DWORD CCS_NOMOVEY = 0x0002;
constexpr DWORD CCS_BOTTOM = 0x0003;
constexpr DWORD CCS_NORESIZE = 0x0004;
constexpr DWORD CCS_NOPARENTALIGN = 0x0008;
constexpr DWORD CCS_ADJUSTABLE = 0x0020;
constexpr DWORD CCS_NODIVIDER = 0x0040;
constexpr DWORD CCS_VERT = 0x0080;

// Window styles of the tool bar.
constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
constexpr DWORD TBSTYLE_WRAPABLE = 0x0200;
constexpr DWORD TBSTYLE_ALTDRAG = 0x0400;
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD TBSTYLE_LIST = 0x1000;
constexpr DWORD TBSTYLE_CUSTOMERASE = 0x2000;
constexpr DWORD TBSTYLE_TRANSPARENT = 0x8000;

// Button styles (TBBUTTON::fsStyle).
constexpr BYTE TBSTYLE_BUTTON = 0x00;
constexpr BYTE TBSTYLE_SEP = 0x01;
constexpr BYTE TBSTYLE_CHECK = 0x02;
constexpr BYTE TBSTYLE_GROUP = 0x04;
constexpr BYTE TBSTYLE_CHECKGROUP = TBSTYLE_GROUP | TBSTYLE_CHECK;
constexpr BYTE TBSTYLE_DROPDOWN = 0x08;
constexpr BYTE TBSTYLE_AUTOSIZE = 0x10;
constexpr BYTE TBSTYLE_NOPREFIX = 0x20;
constexpr BYTE BTNS_BUTTON = TBSTYLE_BUTTON;
constexpr BYTE BTNS_SEP = TBSTYLE_SEP;
constexpr BYTE BTNS_CHECK = TBSTYLE_CHECK;
constexpr BYTE BTNS_GROUP = TBSTYLE_GROUP;
constexpr BYTE BTNS_CHECKGROUP = TBSTYLE_CHECKGROUP;
constexpr BYTE BTNS_AUTOSIZE = TBSTYLE_AUTOSIZE;

// Button states (TBBUTTON::fsState).
constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;
constexpr BYTE TBSTATE_INDETERMINATE = 0x10;
constexpr BYTE TBSTATE_WRAP = 0x20;
constexpr BYTE TBSTATE_ELLIPSES = 0x40;
constexpr BYTE TBSTATE_MARKED = 0x80;

constexpr int I_IMAGENONE = -2;

// Messages. Texts are UTF-16: the A and W forms of a message act alike.
constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;
constexpr UINT TB_CHECKBUTTON = WM_USER + 2;
constexpr UINT TB_PRESSBUTTON = WM_USER + 3;
constexpr UINT TB_HIDEBUTTON = WM_USER + 4;
constexpr UINT TB_INDETERMINATE = WM_USER + 5;
constexpr UINT TB_MARKBUTTON = WM_USER + 6;
constexpr UINT TB_ISBUTTONENABLED = WM_USER + 9;
constexpr UINT TB_ISBUTTONCHECKED = WM_USER + 10;
constexpr UINT TB_ISBUTTONPRESSED = WM_USER + 11;
constexpr UINT TB_ISBUTTONHIDDEN = WM_USER + 12;
constexpr UINT TB_ISBUTTONINDETERMINATE = WM_USER + 13;
constexpr UINT TB_SETSTATE = WM_USER + 17;
constexpr UINT TB_GETSTATE = WM_USER + 18;
constexpr UINT TB_ADDBITMAP = WM_USER + 19;
constexpr UINT TB_ADDBUTTONSA = WM_USER + 20;
constexpr UINT TB_INSERTBUTTONA = WM_USER + 21;
constexpr UINT TB_DELETEBUTTON = WM_USER + 22;
constexpr UINT TB_GETBUTTON = WM_USER + 23;
constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
constexpr UINT TB_COMMANDTOINDEX = WM_USER + 25;
constexpr UINT TB_ADDSTRINGA = WM_USER + 28;
constexpr UINT TB_GETITEMRECT = WM_USER + 29;
constexpr UINT TB_BUTTONSTRUCTSIZE = WM_USER + 30;
constexpr UINT TB_SETBUTTONSIZE = WM_USER + 31;
constexpr UINT TB_SETBITMAPSIZE = WM_USER + 32;
constexpr UINT TB_AUTOSIZE = WM_USER + 33;
constexpr UINT TB_SETPARENT = WM_USER + 37;
constexpr UINT TB_SETROWS = WM_USER + 39;
constexpr UINT TB_GETROWS = WM_USER + 40;
constexpr UINT TB_SETCMDID = WM_USER + 42;
constexpr UINT TB_CHANGEBITMAP = WM_USER + 43;
constexpr UINT TB_GETBITMAP = WM_USER + 44;
constexpr UINT TB_REPLACEBITMAP = WM_USER + 46;
constexpr UINT TB_SETINDENT = WM_USER + 47;
constexpr UINT TB_SETIMAGELIST = WM_USER + 48;
constexpr UINT TB_GETIMAGELIST = WM_USER + 49;
constexpr UINT TB_GETRECT = WM_USER + 51;
constexpr UINT TB_SETHOTIMAGELIST = WM_USER + 52;
constexpr UINT TB_GETHOTIMAGELIST = WM_USER + 53;
constexpr UINT TB_SETDISABLEDIMAGELIST = WM_USER + 54;
constexpr UINT TB_GETDISABLEDIMAGELIST = WM_USER + 55;
constexpr UINT TB_SETSTYLE = WM_USER + 56;
constexpr UINT TB_GETSTYLE = WM_USER + 57;
constexpr UINT TB_GETBUTTONSIZE = WM_USER + 58;
constexpr UINT TB_INSERTBUTTONW = WM_USER + 67;
constexpr UINT TB_ADDBUTTONSW = WM_USER + 68;
constexpr UINT TB_HITTEST = WM_USER + 69;
constexpr UINT TB_ADDSTRINGW = WM_USER + 77;
constexpr UINT TB_ADDBUTTONS = TB_ADDBUTTONSW;
constexpr UINT TB_INSERTBUTTON = TB_INSERTBUTTONW;
constexpr UINT TB_ADDSTRING = TB_ADDSTRINGW;

#define HINST_COMMCTRL (reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(-1)))

struct TBBUTTON {
    int iBitmap;  // image index; the width of a separator
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
#if UINTPTR_MAX > 0xFFFFFFFFu
    BYTE bReserved[6];
#else
    BYTE bReserved[2];
#endif
    DWORD_PTR dwData;
    INT_PTR iString;  // index of a TB_ADDSTRING text, or a text pointer
};
using LPTBBUTTON = TBBUTTON*;
using LPCTBBUTTON = const TBBUTTON*;
static_assert(sizeof(TBBUTTON) == (sizeof(void*) == 8 ? 32 : 20));

// hInst null: nID is an HBITMAP; otherwise nID is a bitmap resource id.
struct TBADDBITMAP {
    HINSTANCE hInst;
    UINT_PTR nID;
};
using LPTBADDBITMAP = TBADDBITMAP*;

struct TBREPLACEBITMAP {
    HINSTANCE hInstOld;
    UINT_PTR nIDOld;
    HINSTANCE hInstNew;
    UINT_PTR nIDNew;
    int nButtons;
};
using LPTBREPLACEBITMAP = TBREPLACEBITMAP*;

// The layout of a type-241 resource (its header; the ids follow).
struct CToolBarData {
    WORD wVersion;
    WORD wWidth;
    WORD wHeight;
    WORD wItemCount;
    WORD* items() { return reinterpret_cast<WORD*>(this + 1); }
};
static_assert(sizeof(CToolBarData) == 8);

namespace q5::ui {
// Registers a tool-bar resource (type 241) of the module holding codeAddress.
void RegisterToolBarResource(const void* codeAddress, UINT id, WORD imageWidth, WORD imageHeight,
                             std::initializer_list<WORD> commandIds);
} // namespace q5::ui

// ---- Windows CE command bar ------------------------------------------------
HWND CommandBar_Create(HINSTANCE instance, HWND parent, int id);
BOOL CommandBar_Show(HWND bar, BOOL show);
BOOL CommandBar_IsVisible(HWND bar);
// Adds images from a bitmap resource and sets the image size; answers the
// index of the first image, -1 on failure.
int CommandBar_AddBitmap(HWND bar, HINSTANCE instance, int bitmapId, int count, int width, int height);
BOOL CommandBar_AddButtons(HWND bar, UINT count, LPTBBUTTON buttons);
BOOL CommandBar_InsertButton(HWND bar, int index, LPTBBUTTON button);
// A text button per top-level popup of the menu, opening it when pressed.
BOOL CommandBar_InsertMenubar(HWND bar, HINSTANCE instance, WORD menuId, int index);
HMENU CommandBar_GetMenu(HWND bar, int index);
BOOL CommandBar_AddAdornments(HWND bar, DWORD flags, DWORD reserved);
int CommandBar_Height(HWND bar);
void CommandBar_Destroy(HWND bar);

// ---- class-library wrappers ------------------------------------------------
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
constexpr DWORD CBRS_ALL = 0x0040FFFF;

class CToolBarCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolBarCtrl)
public:
    using CWnd::Create;  // the window's own Create stays callable
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(TOOLBARCLASSNAME, nullptr, style, rect, parent, id);
    }
    BOOL EnableButton(int id, BOOL enable = TRUE) { return BOOL(SendMessage(TB_ENABLEBUTTON, WPARAM(id), MAKELPARAM(enable, 0))); }
    BOOL CheckButton(int id, BOOL check = TRUE) { return BOOL(SendMessage(TB_CHECKBUTTON, WPARAM(id), MAKELPARAM(check, 0))); }
    BOOL PressButton(int id, BOOL press = TRUE) { return BOOL(SendMessage(TB_PRESSBUTTON, WPARAM(id), MAKELPARAM(press, 0))); }
    BOOL HideButton(int id, BOOL hide = TRUE) { return BOOL(SendMessage(TB_HIDEBUTTON, WPARAM(id), MAKELPARAM(hide, 0))); }
    BOOL Indeterminate(int id, BOOL on = TRUE) { return BOOL(SendMessage(TB_INDETERMINATE, WPARAM(id), MAKELPARAM(on, 0))); }
    BOOL IsButtonEnabled(int id) const { return BOOL(SendMessage(TB_ISBUTTONENABLED, WPARAM(id))); }
    BOOL IsButtonChecked(int id) const { return BOOL(SendMessage(TB_ISBUTTONCHECKED, WPARAM(id))); }
    BOOL IsButtonPressed(int id) const { return BOOL(SendMessage(TB_ISBUTTONPRESSED, WPARAM(id))); }
    BOOL IsButtonHidden(int id) const { return BOOL(SendMessage(TB_ISBUTTONHIDDEN, WPARAM(id))); }
    BOOL SetState(int id, UINT state) { return BOOL(SendMessage(TB_SETSTATE, WPARAM(id), MAKELPARAM(state, 0))); }
    int GetState(int id) const { return int(SendMessage(TB_GETSTATE, WPARAM(id))); }
    int AddBitmap(int count, UINT bitmapId);
    int AddBitmap(int count, CBitmap* bitmap);
    BOOL AddButtons(int count, LPTBBUTTON buttons) {
        return BOOL(SendMessage(TB_ADDBUTTONS, WPARAM(count), reinterpret_cast<LPARAM>(buttons)));
    }
    BOOL InsertButton(int index, LPTBBUTTON button) {
        return BOOL(SendMessage(TB_INSERTBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(button)));
    }
    BOOL DeleteButton(int index) { return BOOL(SendMessage(TB_DELETEBUTTON, WPARAM(index))); }
    BOOL GetButton(int index, LPTBBUTTON button) const {
        return BOOL(SendMessage(TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(button)));
    }
    int GetButtonCount() const { return int(SendMessage(TB_BUTTONCOUNT)); }
    UINT CommandToIndex(UINT id) const { return UINT(SendMessage(TB_COMMANDTOINDEX, WPARAM(id))); }
    BOOL GetItemRect(int index, LPRECT r) const {
        return BOOL(SendMessage(TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(r)));
    }
    BOOL GetRect(int id, LPRECT r) const { return BOOL(SendMessage(TB_GETRECT, WPARAM(id), reinterpret_cast<LPARAM>(r))); }
    void SetButtonStructSize(int size) { SendMessage(TB_BUTTONSTRUCTSIZE, WPARAM(size)); }
    BOOL SetButtonSize(CSize size) { return BOOL(SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(size.cx, size.cy))); }
    BOOL SetBitmapSize(CSize size) { return BOOL(SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(size.cx, size.cy))); }
    DWORD GetButtonSize() const { return DWORD(SendMessage(TB_GETBUTTONSIZE)); }
    void AutoSize() { SendMessage(TB_AUTOSIZE); }
    int GetRows() const { return int(SendMessage(TB_GETROWS)); }
    BOOL SetCmdID(int index, UINT id) { return BOOL(SendMessage(TB_SETCMDID, WPARAM(index), LPARAM(id))); }
    BOOL SetIndent(int indent) { return BOOL(SendMessage(TB_SETINDENT, WPARAM(indent))); }
    void SetStyle(DWORD style) { SendMessage(TB_SETSTYLE, 0, LPARAM(style)); }
    DWORD GetStyle() const { return DWORD(SendMessage(TB_GETSTYLE)); }
    CImageList* SetImageList(CImageList* list) { return Swap(TB_SETIMAGELIST, list); }
    CImageList* GetImageList() const { return Get(TB_GETIMAGELIST); }
    CImageList* SetDisabledImageList(CImageList* list) { return Swap(TB_SETDISABLEDIMAGELIST, list); }
    CImageList* GetDisabledImageList() const { return Get(TB_GETDISABLEDIMAGELIST); }
    CImageList* SetHotImageList(CImageList* list) { return Swap(TB_SETHOTIMAGELIST, list); }
    CImageList* GetHotImageList() const { return Get(TB_GETHOTIMAGELIST); }
    int HitTest(LPPOINT p) const { return int(SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(p))); }
    int AddString(UINT stringId);
    int AddStrings(LPCTSTR strings) { return int(SendMessage(TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(strings))); }

private:
    CImageList* Swap(UINT msg, CImageList* list) {
        const LRESULT old = SendMessage(msg, 0, reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr));
        return old ? CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(old)) : nullptr;
    }
    CImageList* Get(UINT msg) const {
        const LRESULT l = SendMessage(msg);
        return l ? CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(l)) : nullptr;
    }
};

// A bar of the class library: knows its style bits (CBRS_) and button count.
class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    int GetCount() const { return m_nCount; }
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style) { m_dwStyle = style; }

protected:
    int m_nCount = 0;
    DWORD m_dwStyle = 0;
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    ~CToolBar() override;
    // The bar lays out where its owner puts it; it never moves or sizes itself.
    using CControlBar::Create;  // the window's own Create stays callable
    using CControlBar::CreateEx;
    virtual BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
    virtual BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT,
                          DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect borders = CRect(0, 0, 0, 0),
                          UINT id = AFX_IDW_TOOLBAR);
    void SetSizes(SIZE button, SIZE image);
    void SetHeight(int height);
    // Buttons from a type-241 resource, then the bitmap of the same id.
    BOOL LoadToolBar(UINT id);
    BOOL LoadToolBar(LPCTSTR name);
    BOOL LoadBitmap(UINT id);
    // One button per id (0 = separator), images in order; null ids give
    // count blank buttons.
    BOOL SetButtons(const UINT* ids, int count);
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    void GetItemRect(int index, LPRECT r) const;
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);
    void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
    void SetButtonInfo(int index, UINT id, UINT style, int image);
    CToolBarCtrl& GetToolBarCtrl() const;

protected:
    bool m_bDelayedButtonLayout = true;
    CSize m_sizeButton{23, 22};
    CSize m_sizeImage{16, 15};
    bool m_hasBitmap = false;
    UINT m_bitmapId = 0;

private:
    mutable CToolBarCtrl m_ctrl;  // a view of this bar's own window
};

// The command bar of Windows CE: a tool bar along the top of a window that
// may also hold a menu bar and adornments.
class CCommandBar : public CToolBar {
    DECLARE_DYNAMIC(CCommandBar)
public:
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR) override;
    // Appends the images: a command bar never replaces its earlier images.
    BOOL LoadBitmap(UINT id);
    BOOL InsertMenuBar(UINT menuId, int index = 0);
    BOOL AddAdornments(DWORD flags = 0);
    CMenu* GetMenu(int index = 0) const;
};
