// The class-library wrapper of device contexts.
#include "dc_internal.h"

#include <map>
#include <mutex>

IMPLEMENT_DYNAMIC(CDC, CObject)

namespace {
// Wrappers made by CDC::FromHandle for contexts nobody wrapped.
std::mutex& DcWrapperLock() {
    static std::mutex m;
    return m;
}
std::map<HDC, std::unique_ptr<CDC>>& DcWrappers() {
    // The map is allocated once and never freed, so no wrapper's destructor runs during static
    // destruction at exit.
    static auto* w = new std::map<HDC, std::unique_ptr<CDC>>;
    return *w;
}
} // namespace

CDC::~CDC() {
    // A wrapper that merely had a handle attached leaves the context alive; CreateCompatibleDC is
    // what sets m_owned.
    if (m_owned) DeleteDC();
}

BOOL CDC::Attach(HDC dc) {
    if (!dc) return FALSE;
    m_hDC = m_hAttribDC = dc;
    return TRUE;
}

HDC CDC::Detach() {
    // Clearing m_owned hands the context to the caller: the destructor then leaves it alone, and
    // freeing the handle is up to whoever took it.
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    m_owned = false;
    return h;
}

// Finds or makes the shared wrapper of a handle under the lock, so repeated calls give the same
// pointer until DeleteDC drops the entry. The map owns the wrapper, so callers must not delete it.
// A null handle makes no entry.
CDC* CDC::FromHandle(HDC dc) {
    if (!dc) return nullptr;
    std::lock_guard<std::mutex> lock(DcWrapperLock());
    auto& slot = DcWrappers()[dc];
    if (!slot) {
        slot = std::make_unique<CDC>();
        slot->Attach(dc);
    }
    return slot.get();
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    // Attach refuses a null handle before it changes anything, so a failed creation leaves this
    // object as it was.
    if (!Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr))) return FALSE;
    m_owned = true;
    return TRUE;
}

BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    // Detaching first clears m_owned, so the destructor cannot delete the context a second time.
    HDC h = Detach();
    {
        std::lock_guard<std::mutex> lock(DcWrapperLock());
        auto it = DcWrappers().find(h);
        // The map may hold a wrapper for a handle that another object owns. That wrapper is
        // detached before the erase, so its destructor does not come back here for the lock
        // already held. The test against this keeps an object from being destroyed in the middle
        // of its own call.
        if (it != DcWrappers().end() && it->second.get() != this) {
            it->second->Detach();
            DcWrappers().erase(it);
        }
    }
    return ::DeleteDC(h);
}

BOOL CDC::IsPrinting() const {
    q5::DeviceContext* dc = q5::LookupDC(m_hDC);
    return dc && dc->technology == DT_RASPRINTER;
}

// This and the overloads after it return a wrapper of the object selected before, so the caller
// can put it back. A null argument changes nothing and gives null.
CPen* CDC::SelectObject(CPen* pen) {
    return pen ? CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen->m_hObject))) : nullptr;
}
CBrush* CDC::SelectObject(CBrush* brush) {
    return brush ? CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush->m_hObject))) : nullptr;
}
CFont* CDC::SelectObject(CFont* font) {
    return font ? CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font->m_hObject))) : nullptr;
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return bitmap ? CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap->m_hObject))) : nullptr;
}
CGdiObject* CDC::SelectObject(CGdiObject* object) {
    return object ? CGdiObject::FromHandle(::SelectObject(m_hDC, object->m_hObject)) : nullptr;
}
// A null region goes on as a null handle, which takes the clip region off.
int CDC::SelectObject(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? HRGN(*region) : nullptr); }
int CDC::SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? HRGN(*region) : nullptr); }
CGdiObject* CDC::SelectStockObject(int index) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}
CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN))); }
CBrush* CDC::GetCurrentBrush() const {
    return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}
CFont* CDC::GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT))); }
CBitmap* CDC::GetCurrentBitmap() const {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

CPoint CDC::SetBrushOrg(int x, int y) {
    // The zeros are what the caller gets when the call fails; the other origin and position
    // methods do the same.
    POINT old{0, 0};
    ::SetBrushOrgEx(m_hDC, x, y, &old);
    return old;
}
CPoint CDC::SetViewportOrg(int x, int y) {
    POINT old{0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
}
CPoint CDC::GetViewportOrg() const {
    POINT p{0, 0};
    ::GetViewportOrgEx(m_hDC, &p);
    return p;
}
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
    POINT old{0, 0};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    return old;
}
CPoint CDC::SetWindowOrg(int x, int y) {
    POINT old{0, 0};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
}
CPoint CDC::GetWindowOrg() const {
    POINT p{0, 0};
    ::GetWindowOrgEx(m_hDC, &p);
    return p;
}
CPoint CDC::MoveTo(int x, int y) {
    POINT old{0, 0};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}
CPoint CDC::GetCurrentPosition() const {
    POINT p{0, 0};
    ::GetCurrentPositionEx(m_hDC, &p);
    return p;
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
    // As the class library does it: an opaque ExtTextOut with no text.
    const COLORREF old = ::SetBkColor(m_hDC, color);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    // The far corner is summed in 64 bits and clamped, so x + cx cannot overflow an int.
    RECT r{x, y, q5::ClampToInt(std::int64_t(x) + cx), q5::ClampToInt(std::int64_t(y) + cy)};
    FillSolidRect(&r, color);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight) {
    Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    // The negative extent starts from the far edge: with x = 10 and cx = 20 the rectangle runs
    // from 30 back to 29. The first two strips stop one pixel short, which leaves the top right
    // and bottom left corners to bottomRight.
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

BOOL CDC::FillRgn(CRgn* region, CBrush* brush) {
    return region && brush && ::FillRgn(m_hDC, *region, *brush);
}

CSize CDC::GetTextExtent(LPCTSTR text, int count) const {
    SIZE s{0, 0};
    ::GetTextExtentPoint32(m_hDC, text, count, &s);
    return s;
}
