// CBitmapBtn: owner-drawn picture and text buttons.
#include "BitmapBtn.h"

#include "CL.h"
#include "WidgetMessages.h"

#include <climits>
#include <cstdint>

IMPLEMENT_DYNAMIC(CBitmapBtn, CButton)

BEGIN_MESSAGE_MAP(CBitmapBtn, CButton)
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

namespace {

// Inverts each channel, so black becomes white; used for the text of a pressed button and for the
// light edge of the frame.
COLORREF Inverse(COLORREF c) {
    return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c));
}

// Selects the button's font into a DC for the lifetime of the object.
class FontSelection {
public:
    // With no font the DC keeps its own and the destructor has nothing to restore. The DC is held
    // by reference and must outlive this object, so callers declare it first.
    FontSelection(CDC& dc, CFont* font) : m_dc(dc), m_old(font ? dc.SelectObject(font) : nullptr) {}
    ~FontSelection() {
        if (m_old)
            m_dc.SelectObject(m_old);
    }
    FontSelection(const FontSelection&) = delete;
    FontSelection& operator=(const FontSelection&) = delete;

private:
    CDC& m_dc;
    CFont* m_old;
};

bool LoadOne(CBitmap& bitmap, UINT id) {
    return id != 0 && bitmap.LoadBitmap(id);
}

} // namespace

CBitmapBtn::CBitmapBtn()
    : m_crText(::GetSysColor(COLOR_BTNTEXT)), m_crBackground(::GetSysColor(COLOR_BTNFACE)) {}

CBitmapBtn::~CBitmapBtn() {
    DeletePictures();
}

void CBitmapBtn::DeletePictures() {
    m_bmpNormal.DeleteObject();
    m_bmpPressed.DeleteObject();
    m_bmpFocused.DeleteObject();
    m_bmpDisabled.DeleteObject();
}

BOOL CBitmapBtn::CreateBB(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CButton::Create(text, style | BS_OWNERDRAW, rect, parent, id);
}

// Clears the frame flag before creation. It concerns text buttons only: a picture button with
// m_bPaintRect set is still framed.
BOOL CBitmapBtn::CreateBR(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    m_bFrame = false;
    return CreateBB(text, style, rect, parent, id);
}

// Adds the owner-draw style for buttons that are not created through CreateBB; without it DrawItem
// would not be called.
BOOL CBitmapBtn::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style |= BS_OWNERDRAW;
    return CButton::PreCreateWindow(cs);
}

BOOL CBitmapBtn::LoadBitmaps(UINT normal, UINT pressed, UINT focused, UINT disabled) {
    // The old pictures go first, so a failure to load the normal one leaves the button without any
    // picture.
    DeletePictures();
    if (m_hWnd)
        ModifyStyle(0, BS_OWNERDRAW);
    if (!LoadOne(m_bmpNormal, normal))
        return FALSE;
    bool all = true;
    // The load stands left of && all so that it is tried even after an earlier one failed. Id 0
    // means not wanted and counts as success.
    all = (pressed == 0 || LoadOne(m_bmpPressed, pressed)) && all;
    all = (focused == 0 || LoadOne(m_bmpFocused, focused)) && all;
    all = (disabled == 0 || LoadOne(m_bmpDisabled, disabled)) && all;
    return all;
}

BOOL CBitmapBtn::LoadBitmaps(LPCTSTR normal, LPCTSTR pressed, LPCTSTR focused, LPCTSTR disabled) {
    // Bitmap resources are registered by id: a name is an id made a pointer
    // (MAKEINTRESOURCE); a real text names none (UINT_MAX is never registered).
    auto id = [](LPCTSTR name) {
        // Pointers below 0x10000 are ids by the Windows convention; null thus becomes 0, which
        // stands for no picture.
        const auto value = reinterpret_cast<std::uintptr_t>(name);
        return value < 0x10000 ? UINT(value) : UINT_MAX;
    };
    return LoadBitmaps(id(normal), id(pressed), id(focused), id(disabled));
}

BOOL CBitmapBtn::SetBitmapBtn(UINT normal, UINT disabled) {
    if (!LoadBitmaps(normal, 0, 0, disabled))
        return FALSE;
    m_bPaintRect = true;
    if (m_hWnd) {
        // The text is emptied before sizing, because SizeToContent adds a text's lines to the
        // height of the picture.
        SetWindowText(u"");
        SizeToContent();
    }
    return TRUE;
}

int CBitmapBtn::LineCount(const CString& text) const {
    if (text.IsEmpty())
        return 0;
    int lines = 1;
    // Starts at 1, so a line break in first place is not counted: "\nAB" is one line, "A\nB" two.
    // DrawLines relies on the same rule.
    for (int i = 1; i < text.GetLength(); ++i)
        lines += text[i] == u'\n';
    return lines;
}

// The size is the picture's, plus the height of the text lines if a font was set through
// SetExternFont. Without a picture the width is an estimate from the longest line: "Start\nStop"
// at an average width of 8 and a height of 16 gives 8 * (5 + 1) = 48 by 32. The position is left
// alone.
void CBitmapBtn::SizeToContent() {
    if (!m_hWnd)
        return;
    ModifyStyle(0, BS_OWNERDRAW);
    int width = 0, height = 0;
    if (HasPicture()) {
        BITMAP bm{};
        m_bmpNormal.GetBitmap(&bm);
        width = bm.bmWidth;
        height = bm.bmHeight;
    }
    if (m_pFont) {
        CString text;
        GetWindowText(text);
        CClientDC dc(this);
        FontSelection selection(dc, m_pFont);
        TEXTMETRICW tm{};
        dc.GetTextMetrics(&tm);
        height += LineCount(text) * tm.tmHeight;
        if (!HasPicture()) {
            int longest = 0, run = 0;
            // Runs one step past the last character, so that the final line, which has no line
            // break, is measured too.
            for (int i = 0; i <= text.GetLength(); ++i) {
                if (i == text.GetLength() || text[i] == u'\n') {
                    longest = std::max(longest, run);
                    run = 0;
                } else {
                    ++run;
                }
            }
            width = tm.tmAveCharWidth * (longest + 1);
        }
    }
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A null pointer leaves that colour as it is, so one can be changed without knowing the other.
void CBitmapBtn::SetColors(const COLORREF* text, const COLORREF* background) {
    if (m_hWnd)
        ModifyStyle(0, BS_OWNERDRAW);
    if (text)
        m_crText = *text;
    if (background)
        m_crBackground = *background;
}

void CBitmapBtn::SetExternFont(CFont* font) {
    if (m_hWnd)
        SendMessage(WM_SETFONT, WPARAM(font ? font->GetSafeHandle() : nullptr), TRUE);
    // Only the pointer is kept, and both sizing and drawing use it later, so the font must outlive
    // its use by the button.
    m_pFont = font;
}

BOOL CBitmapBtn::PreTranslateMessage(MSG* msg) {
    // Windows can repeat a mouse move without any movement; comparing the packed position makes
    // the parent hear only of real changes.
    if (msg->message == WM_MOUSEMOVE && msg->lParam != m_lLastMove) {
        m_lLastMove = msg->lParam;
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_CHILD_HOVER, WPARAM(m_hWnd), 0x7FFFFFFF);
    }
    return CButton::PreTranslateMessage(msg);
}

void CBitmapBtn::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    if (ch == VK_SHIFT)
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_KEYDOWN, VK_SHIFT, 0);
    CButton::OnKeyDown(ch, repeat, flags);
}

void CBitmapBtn::OnKeyUp(UINT ch, UINT repeat, UINT flags) {
    CWnd* parent = GetParent();
    // Tab ends here and never reaches the base class; the parent gets it instead. Shift below goes
    // to both.
    if (ch == VK_TAB) {
        if (repeat >= 1 && parent)
            parent->SendMessage(WM_KEYUP, VK_TAB, 0);
        return;
    }
    if (ch == VK_SHIFT && parent)
        parent->SendMessage(WM_KEYUP, VK_SHIFT, 0);
    CButton::OnKeyUp(ch, repeat, flags);
}

void CBitmapBtn::OnKillFocus(CWnd* next) {
    CButton::OnKillFocus(next);
}

// The first matching state that has a picture wins, in the order pressed, focused, disabled: a
// button both pressed and focused shows the pressed one. A state without its own picture falls
// through, in the end to the normal one.
const CBitmap* CBitmapBtn::PictureFor(UINT state) const {
    if ((state & ODS_SELECTED) && m_bmpPressed.GetSafeHandle())
        return &m_bmpPressed;
    if ((state & ODS_FOCUS) && m_bmpFocused.GetSafeHandle())
        return &m_bmpFocused;
    if ((state & ODS_DISABLED) && m_bmpDisabled.GetSafeHandle())
        return &m_bmpDisabled;
    return &m_bmpNormal;
}

// Paints in a fixed order: background, then either the picture or the text, then the frame on top.
// The font is selected before the line height is measured, since that height places both picture
// and text.
void CBitmapBtn::DrawItem(LPDRAWITEMSTRUCT dis) {
    CDC* dc = CDC::FromHandle(dis->hDC);
    if (!dc)
        return;
    const CRect item(dis->rcItem);
    const UINT state = dis->itemState;
    const bool pressed = state & ODS_SELECTED;
    const bool disabled = state & ODS_DISABLED;
    // The DC's text colour as handed over serves as the dark edge of the frame.
    const COLORREF frameColor = dc->GetTextColor();
    CString text;
    GetWindowText(text);
    const int lines = LineCount(text);
    FontSelection selection(*dc, m_pFont);

    COLORREF fill = m_crBackground;
    if (HasPicture()) {
        // Pressed is tested first, so it decides the fill even when the button also has the focus.
        if (pressed)
            fill = ::GetSysColor(COLOR_BTNHIGHLIGHT);
        else if (disabled || (state & ODS_FOCUS))
            fill = ::GetSysColor(COLOR_BTNFACE);
    }
    dc->FillSolidRect(&item, fill);
    TEXTMETRICW tm{};
    dc->GetTextMetrics(&tm);
    const int lineHeight = tm.tmHeight;

    if (HasPicture()) {
        const CBitmap* picture = PictureFor(state);
        BITMAP bm{};
        picture->GetBitmap(&bm);
        CDC memory;
        if (!memory.CreateCompatibleDC(dc))
            return;
        CBitmap* old = memory.SelectObject(const_cast<CBitmap*>(picture));
        // A bitmap that cannot be selected, for example because another DC holds it, leaves the
        // memory DC with its former one; copying that would paint the wrong content, so only the
        // fill remains.
        if (::GetCurrentObject(memory.GetSafeHdc(), OBJ_BITMAP) != picture->GetSafeHandle())
            return;
        // The picture is stretched to what the text lines leave over: an item 60 high with one
        // line of 16 gives it 44, an empty text all 60.
        const int height = item.Height() - lines * lineHeight;
#ifdef Q5_DESKTOP
        // The desktop leaves out the pixels of the picture's background.
        dc->TransparentBlt(item.left, item.top, item.Width(), height, &memory, 0, 0, bm.bmWidth, bm.bmHeight,
                           memory.GetPixel(0, 0));
#else
        dc->StretchBlt(item.left, item.top, item.Width(), height, &memory, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
#endif
        // A bitmap can be selected into only one DC at a time, so it is released here for the next
        // drawing or for deletion.
        if (old)
            memory.SelectObject(old);
    } else {
        // Disabled overrides the inverted colour of a pressed button just below.
        COLORREF textColor = pressed ? Inverse(m_crText) : m_crText;
        COLORREF textBackground = m_crBackground;
        if (disabled) {
            textColor = ::GetSysColor(COLOR_GRAYTEXT);
            textBackground = ::GetSysColor(COLOR_BTNFACE);
        }
        const COLORREF oldText = dc->SetTextColor(textColor);
        const COLORREF oldBack = dc->SetBkColor(textBackground);
        DrawLines(*dc, item, text, lineHeight);
        dc->SetTextColor(oldText);
        dc->SetBkColor(oldBack);
    }
    if (m_bPaintRect || (!HasPicture() && m_bFrame))
        DrawFrame(*dc, item, frameColor, pressed);
}

// Draws each line centred across the item. A single line is also centred in height, while several
// are stacked up from the bottom edge: two lines of 16 in an item ending at 60 start at 28 and 44.
void CBitmapBtn::DrawLines(CDC& dc, const CRect& item, const CString& text, int lineHeight) {
    const int lines = LineCount(text);
    int start = 0;
    for (int k = 0; k < lines; ++k) {
        // The first search skips position 0, in step with LineCount; otherwise a leading line
        // break would make an extra line and push the last one out of the loop.
        int end = text.Find(u'\n', k == 0 ? 1 : start);
        if (end < 0)
            end = text.GetLength();
        // The blanks are part of the measured width, so the text background reaches a little past
        // the letters on both sides.
        const CString line = u" " + text.Mid(start, end - start) + u" ";
        const CSize size = dc.GetTextExtent(line);
        const int x = item.left + (item.Width() - size.cx) / 2;
        const int y = lines == 1 ? item.top + (item.Height() - lineHeight) / 2
                                 : item.bottom - (lines - k) * lineHeight;
        CL::PMTextOut(&dc, x, y, line, line.GetLength());
        start = end + 1;
    }
}

// A grey line runs along the edge and the bevel lies one pixel inside it. Swapping the light and
// dark sides makes a pressed button look sunken.
void CBitmapBtn::DrawFrame(CDC& dc, const CRect& item, COLORREF frameColor, bool pressed) {
    CBrush grey(RGB(0x7F, 0x7F, 0x7F));
    dc.FrameRect(&item, &grey);
    CRect inner(item);
    inner.DeflateRect(1, 1);
    const COLORREF light = Inverse(frameColor);
    if (pressed)
        dc.Draw3dRect(&inner, frameColor, light);
    else
        dc.Draw3dRect(&inner, light, frameColor);
}
