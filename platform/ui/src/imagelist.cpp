// Image lists. Every image is kept as a 32-bit picture and, in lists with a
// mask, a transparency map; drawing composes the picture on the target with
// the mask the way GDI does (AND the mask, then OR the picture).
#include <platform/imagelist.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace q5 {

// One image list, whose address is its HIMAGELIST. Each image in it is cx by cy with cx * cy
// flags, and drawing indexes the flags by that width, so a change of size has to drop the images.
// Fields are read and changed under ImageListLock once the list is registered.
struct ImageList {
    int cx = 0;
    int cy = 0;
    // Kept as given to ImageList_Create; only the ILC_MASK bit is looked at here.
    UINT flags = 0;
    // Used when a caller draws with CLR_DEFAULT; CLR_NONE lets the target show through the
    // transparent pixels of a masked list.
    COLORREF background = CLR_NONE;
    struct Image {
        Raster color;
        std::vector<std::uint8_t> transparent; // one flag a pixel, rows top-down
    };
    std::vector<Image> images;

    bool Masked() const { return flags & ILC_MASK; }
    // An image with nothing in it yet: wholly transparent in a masked list, opaque in one without
    // a mask. It pads a list that ImageList_SetImageCount grows and is the canvas that CutImages
    // fills.
    Image Blank() const {
        Image i{Raster(cx, cy, 0), {}};
        i.transparent.assign(std::size_t(cx) * std::size_t(cy), Masked() ? 1 : 0);
        return i;
    }
};

} // namespace q5

namespace {

using q5::ImageList;
using q5::Raster;

// The registry outlives every static object: a list held by a static
// CImageList is destroyed after the other statics are gone.
std::mutex& ImageListLock() {
    static auto* m = new std::mutex;
    return *m;
}

// The live lists; a handle not in here is refused, so a destroyed list is never touched.
std::set<ImageList*>& ImageLists() {
    static auto* s = new std::set<ImageList*>;
    return *s;
}

// Under the lock: the list behind a handle, or null.
ImageList* FindImageList(HIMAGELIST h) {
    // Only the address is compared, so a handle that is not registered is refused without being
    // read through.
    return h && ImageLists().count(h) ? h : nullptr;
}

// The shared pointer keeps the pixels alive while they are cut, even if the bitmap object is
// deleted meanwhile. Null when the handle is no bitmap.
std::shared_ptr<Raster> BitmapRaster(HBITMAP b) {
    auto o = q5::LookupGdiObject(b);
    return o && o->type == OBJ_BITMAP ? o->raster : nullptr;
}

// Cuts a bitmap into images of the list's size. The transparent pixels are
// those that are white in the mask bitmap, or of the key colour; they are
// black in the kept picture.
std::vector<ImageList::Image> CutImages(const ImageList& l, const Raster& src, const Raster* mask,
                                        const COLORREF* key) {
    std::vector<ImageList::Image> out;
    if (l.cx <= 0) return out;
    // Columns that do not fill a whole image are left out: a bitmap 50 wide cut at 16 gives 3
    // images and ignores the last 2 columns. One narrower than cx gives none, which the callers
    // take as failure.
    const int count = src.Width() / l.cx;
    const std::uint32_t keyPixel = key ? q5::PixelFromColor(*key) : 0;
    for (int n = 0; n < count; ++n) {
        ImageList::Image img = l.Blank();
        // Blank marks a masked image transparent throughout; here each pixel starts opaque, and so
        // do the rows below a source that is shorter than cy.
        std::fill(img.transparent.begin(), img.transparent.end(), 0);
        for (int y = 0; y < l.cy && y < src.Height(); ++y) {
            const std::uint32_t* row = src.Row(y) + n * l.cx;
            std::uint32_t* to = img.color.Row(y);
            for (int x = 0; x < l.cx; ++x) {
                // The top byte is dropped, so it neither enters the kept picture nor takes part in
                // the comparison with the key.
                const std::uint32_t p = row[x] & 0xFFFFFF;
                bool clear = false;
                // A mask bitmap wins over the key colour; with neither, every pixel read is
                // opaque.
                if (mask)
                    clear = (mask->Get(n * l.cx + x, y) & 0xFFFFFF) == 0xFFFFFF;
                else if (key)
                    clear = p == keyPixel;
                // A list without a mask keeps the pixel's colour even where the mask or key calls
                // it transparent.
                if (clear && l.Masked()) {
                    img.transparent[std::size_t(y) * std::size_t(l.cx) + std::size_t(x)] = 1;
                    to[x] = 0;
                } else {
                    to[x] = p;
                }
            }
        }
        out.push_back(std::move(img));
    }
    return out;
}

// Appends every image cut from the bitmap and returns the index of the first: with 3 images in the
// list and 4 cut, it returns 3 and the new ones are 3 to 6. On failure it returns -1 and adds
// nothing.
int AddImages(HIMAGELIST h, HBITMAP image, HBITMAP mask, const COLORREF* key) {
    auto src = BitmapRaster(image);
    auto maskRaster = mask ? BitmapRaster(mask) : nullptr;
    // A mask that was given but has no raster fails the whole call, rather than adding the images
    // as opaque ones.
    if (!src || (mask && !maskRaster)) return -1;
    std::lock_guard<std::mutex> g(ImageListLock());
    ImageList* l = FindImageList(h);
    if (!l) return -1;
    auto added = CutImages(*l, *src, maskRaster.get(), key);
    if (added.empty()) return -1;
    const int first = int(l->images.size());
    for (auto& i : added)
        l->images.push_back(std::move(i));
    return first;
}

// Mixes each colour channel on its own, in whole numbers rounded down: 200 with 100 at 25 percent
// is (200 * 75 + 100 * 25) / 100 = 175. The top byte of the result is 0.
std::uint32_t Blend(std::uint32_t p, std::uint32_t with, int percent) {
    auto mix = [&](int shift) {
        const int a = int((p >> shift) & 0xFF), b = int((with >> shift) & 0xFF);
        return std::uint32_t((a * (100 - percent) + b * percent) / 100) << shift;
    };
    return mix(16) | mix(8) | mix(0);
}

// Blits a raster at (x, y) with a raster operation through a memory context.
void PutRaster(HDC dc, int x, int y, const Raster& r, DWORD rop) {
    HBITMAP b = CreateBitmapFromRaster(r);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, b);
    BitBlt(dc, x, y, r.Width(), r.Height(), mem, 0, 0, rop);
    // The bitmap has to leave the memory context before it is deleted: GDI does not delete a
    // bitmap that is still selected.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(b);
}

} // namespace

// The new list is empty: the initial count only reserves room, held between 0 and 4096, and the
// growth step is ignored because the vector grows by itself. The list is filled in before the lock
// is taken, since no other thread can know it until it is registered.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int) {
    if (cx <= 0 || cy <= 0) return nullptr;
    auto* l = new ImageList;
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    l->images.reserve(std::size_t(std::clamp(initial, 0, 4096)));
    std::lock_guard<std::mutex> g(ImageListLock());
    ImageLists().insert(l);
    return l;
}

// Leaves the registry and is freed under one lock, so a function that found the list under that
// lock can't lose it halfway. A second call with the same dead handle finds nothing and returns
// FALSE.
BOOL ImageList_Destroy(HIMAGELIST h) {
    std::lock_guard<std::mutex> g(ImageListLock());
    ImageList* l = FindImageList(h);
    if (!l) return FALSE;
    ImageLists().erase(l);
    delete l;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST h) {
    std::lock_guard<std::mutex> g(ImageListLock());
    ImageList* l = FindImageList(h);
    return l ? int(l->images.size()) : 0;
}

// Shrinking drops images from the end; growing appends blank ones, to be filled by
// ImageList_Replace.
BOOL ImageList_SetImageCount(HIMAGELIST h, UINT count) {
    std::lock_guard<std::mutex> g(ImageListLock());
    ImageList* l = FindImageList(h);
    if (!l) return FALSE;
    l->images.resize(count, l->Blank());
    return TRUE;
}

int ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP mask) {
    return AddImages(h, image, mask, nullptr);
}

// CLR_NONE means no key colour: the images are added opaque.
int ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF mask) {
    return AddImages(h, image, nullptr, mask == CLR_NONE ? nullptr : &mask);
}

BOOL ImageList_Replace(HIMAGELIST h, int index, HBITMAP image, HBITMAP mask) {
    auto src = BitmapRaster(image);
    auto maskRaster = mask ? BitmapRaster(mask) : nullptr;
    if (!src || (mask && !maskRaster)) return FALSE;
    std::lock_guard<std::mutex> g(ImageListLock());
    ImageList* l = FindImageList(h);
    if (!l || index < 0 || index >= int(l->images.size())) return FALSE;
    auto cut = CutImages(*l, *src, maskRaster.get(), nullptr);
    if (cut.empty()) return FALSE;
    // Only the first image cut is used, whatever the bitmap's width. The old image stays when the
    // bitmap is too narrow to give one.
    l->images[std::size_t(index)] = std::move(cut.front());
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST h, int index) {
    std::lock_guard<std::mutex> g(ImageListLock());
    ImageList* l = FindImageList(h);
    if (!l) return FALSE;
    // Index -1 empties the list but keeps it alive, and succeeds even when it was empty already;
    // other negative indexes fail.
    if (index == -1) {
        l->images.clear();
        return TRUE;
    }
    if (index < 0 || index >= int(l->images.size())) return FALSE;
    // The images after this one move down by one, so indexes that callers hold beyond it now name
    // another image.
    l->images.erase(l->images.begin() + index);
    return TRUE;
}

// Copies the image out of the list, composes a colour and a mask raster from it, and puts them on
// the target in the way the style and background ask for.
BOOL ImageList_DrawEx(HIMAGELIST h, int index, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style) {
    ImageList::Image img;
    bool masked = false;
    {
        // The lock covers only the copy; the drawing below works on that copy, so another thread
        // may change or destroy the list meanwhile.
        std::lock_guard<std::mutex> g(ImageListLock());
        ImageList* l = FindImageList(h);
        if (!l || index < 0 || index >= int(l->images.size())) return FALSE;
        img = l->images[std::size_t(index)];
        masked = l->Masked();
        if (background == CLR_DEFAULT) background = l->background;
    }
    // A size of 0 or less means the full image, and a larger one is cut to it. A smaller one shows
    // the top left part; nothing is scaled.
    const int w = dx > 0 ? std::min(dx, img.color.Width()) : img.color.Width();
    const int hgt = dy > 0 ? std::min(dy, img.color.Height()) : img.color.Height();
    const int fullWidth = img.color.Width();
    Raster color(w, hgt), mask(w, hgt);
    // When both blend bits are set, 50 percent wins.
    const int blend = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
    const std::uint32_t fore = q5::PixelFromColor(
        foreground == CLR_DEFAULT || foreground == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : foreground);
    for (int row = 0; row < hgt; ++row)
        for (int col = 0; col < w; ++col) {
            // The flags are laid out by the full image width, not by the width drawn: in an image
            // 16 wide, row 2, column 3 is flag 35 even when only 8 columns are drawn.
            const bool clear =
                img.transparent[std::size_t(row) * std::size_t(fullWidth) + std::size_t(col)] != 0;
            const std::uint32_t p = img.color.Row(row)[col];
            mask.Row(row)[col] = clear ? 0xFFFFFF : 0;
            // Transparent pixels have to be 0 here, since the OR below would otherwise add their
            // colour to the target. They are not blended either.
            color.Row(row)[col] = clear ? 0 : (blend ? Blend(p, fore, blend) : p);
        }
    if (style & ILD_MASK) {
        PutRaster(dc, x, y, mask, SRCCOPY);
        return TRUE;
    }
    // ILD_TRANSPARENT overrides a background colour, and ILD_IMAGE overrides both by copying the
    // picture without regard to the mask.
    const bool transparent =
        masked && !(style & ILD_IMAGE) && ((style & ILD_TRANSPARENT) || background == CLR_NONE);
    if (transparent) {
        // The AND comes first. A transparent pixel keeps the target (T AND white, OR 0, is T); an
        // opaque one is blackened and then takes the picture (T AND 0, OR p, is p). In the other
        // order the AND would wipe out the opaque pixels just drawn.
        PutRaster(dc, x, y, mask, SRCAND);
        PutRaster(dc, x, y, color, SRCPAINT);
        return TRUE;
    }
    if (masked && background != CLR_NONE && !(style & ILD_IMAGE)) {
        // Transparent pixels show the list's background colour.
        const std::uint32_t back = q5::PixelFromColor(background);
        for (int row = 0; row < hgt; ++row)
            for (int col = 0; col < w; ++col)
                if (mask.Row(row)[col]) color.Row(row)[col] = back;
    }
    PutRaster(dc, x, y, color, SRCCOPY);
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST h, int index, HDC dc, int x, int y, UINT style) {
    return ImageList_DrawEx(h, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
    std::lock_guard<std::mutex> g(ImageListLock());
    ImageList* l = FindImageList(h);
    if (!l || !cx || !cy) return FALSE;
    *cx = l->cx;
    *cy = l->cy;
    return TRUE;
}

// Empties the list even when the size stays the same, because images cut for one size can't be
// kept under another.
BOOL ImageList_SetIconSize(HIMAGELIST h, int cx, int cy) {
    std::lock_guard<std::mutex> g(ImageListLock());
    ImageList* l = FindImageList(h);
    if (!l || cx <= 0 || cy <= 0) return FALSE;
    l->cx = cx;
    l->cy = cy;
    l->images.clear();
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST h, COLORREF color) {
    std::lock_guard<std::mutex> g(ImageListLock());
    ImageList* l = FindImageList(h);
    if (!l) return CLR_NONE;
    const COLORREF old = l->background;
    l->background = color;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST h) {
    std::lock_guard<std::mutex> g(ImageListLock());
    ImageList* l = FindImageList(h);
    return l ? l->background : CLR_NONE;
}

// The copy is registered under its own handle and needs its own ImageList_Destroy.
HIMAGELIST ImageList_Duplicate(HIMAGELIST h) {
    std::lock_guard<std::mutex> g(ImageListLock());
    ImageList* l = FindImageList(h);
    if (!l) return nullptr;
    auto* copy = new ImageList(*l);
    ImageLists().insert(copy);
    return copy;
}

// Finds the bitmap by number only: a value of 0x10000 or more is a pointer to a name and gives
// null. The list takes the bitmap's height, so a 64 by 16 bitmap with cx 16 becomes 4 images of 16
// by 16.
HIMAGELIST ImageList_LoadBitmap(HINSTANCE, LPCWSTR bitmap, int cx, int grow, COLORREF mask) {
    const auto id = reinterpret_cast<std::uintptr_t>(bitmap);
    const Raster* r = id < 0x10000 ? q5::FindBitmapResource(UINT(id)) : nullptr;
    if (!r || cx <= 0 || r->Width() < cx) return nullptr;
    HIMAGELIST l = ImageList_Create(cx, r->Height(), mask == CLR_NONE ? ILC_COLOR24 : ILC_COLOR24 | ILC_MASK,
                                    r->Width() / cx, grow);
    HBITMAP b = CreateBitmapFromRaster(*r);
    const int first = ImageList_AddMasked(l, b, mask);
    DeleteObject(b);
    if (first < 0) {
        ImageList_Destroy(l);
        return nullptr;
    }
    return l;
}

// ---- CImageList ----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CImageList, CObject)

namespace {

// Wrappers made by FromHandle for lists nobody wraps; they never destroy the
// list, and live as long as the program (like the registry above).
struct TempWrappers {
    std::mutex lock;
    std::map<HIMAGELIST, std::unique_ptr<CImageList>> map;
};

TempWrappers& Temps() {
    static auto* t = new TempWrappers;
    return *t;
}

} // namespace

CImageList::~CImageList() {
    DeleteImageList();
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
    return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
    return Attach(ImageList_LoadBitmap(nullptr, MAKEINTRESOURCE(bitmapId), cx, grow, mask));
}

BOOL CImageList::Create(LPCTSTR bitmapId, int cx, int grow, COLORREF mask) {
    return Attach(ImageList_LoadBitmap(nullptr, bitmapId, cx, grow, mask));
}

// Takes over the handle, which the destructor will then destroy. A wrapper that already holds a
// list refuses another until it is detached or deleted.
BOOL CImageList::Attach(HIMAGELIST list) {
    if (!list || m_hImageList) return FALSE;
    m_hImageList = list;
    return TRUE;
}

// The caller owns the list from here on; the destructor finds no handle and leaves it alone.
HIMAGELIST CImageList::Detach() {
    HIMAGELIST h = m_hImageList;
    m_hImageList = nullptr;
    return h;
}

BOOL CImageList::DeleteImageList() {
    if (!m_hImageList) return FALSE;
    HIMAGELIST h = Detach();
    {
        // A temporary wrapper of the same list would now point at nothing.
        std::lock_guard<std::mutex> g(Temps().lock);
        auto it = Temps().map.find(h);
        if (it != Temps().map.end() && it->second.get() != this) {
            // Detached before it is erased: the erased wrapper's destructor calls DeleteImageList
            // too, and with a handle it would lock this same mutex again and destroy the list
            // itself.
            it->second->Detach();
            Temps().map.erase(it);
        }
    }
    // Destroyed only after its temporary wrapper is gone, since a new list may get the same
    // address, and a later erase could then hit that list's wrapper.
    return ImageList_Destroy(h);
}

// Gives the same wrapper for the same handle until another CImageList deletes that list. The
// caller must not delete the returned object, which the map owns.
CImageList* PASCAL CImageList::FromHandle(HIMAGELIST list) {
    if (!list) return nullptr;
    std::lock_guard<std::mutex> g(Temps().lock);
    auto& slot = Temps().map[list];
    if (!slot) slot = std::make_unique<CImageList>();
    // True for a wrapper just made, and for one whose handle was detached or deleted through the
    // wrapper itself: its slot stays in the map and is filled again here.
    if (slot->m_hImageList != list) {
        slot->Detach();
        slot->Attach(list);
    }
    return slot.get();
}

int CImageList::Add(CBitmap* image, CBitmap* mask) {
    return ImageList_Add(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr,
                         mask ? static_cast<HBITMAP>(*mask) : nullptr);
}

int CImageList::Add(CBitmap* image, COLORREF mask) {
    return ImageList_AddMasked(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr, mask);
}

BOOL CImageList::Replace(int index, CBitmap* image, CBitmap* mask) {
    return ImageList_Replace(m_hImageList, index, image ? static_cast<HBITMAP>(*image) : nullptr,
                             mask ? static_cast<HBITMAP>(*mask) : nullptr);
}

BOOL CImageList::Draw(CDC* dc, int index, POINT p, UINT style) {
    return dc ? ImageList_Draw(m_hImageList, index, dc->GetSafeHdc(), p.x, p.y, style) : FALSE;
}
