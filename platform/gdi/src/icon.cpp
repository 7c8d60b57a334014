// Icons and cursors: a colour picture and a mask, drawn as GDI draws them
// (mask AND, picture XOR), the standard shapes drawn by the layer, and the
// pictures programs register by id.
#include <platform/icon.h>

#include <platform/dc.h>
#include <platform/paths.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace q5 {
namespace {

// Keeps icons and cursors as pairs of rasters of equal size and draws them with two raster
// operations, first the mask and then the picture. A handle is the address of an image and the key
// to a table that holds a reference to it; drawing and copying take that reference and work
// without the lock. Loading by number tries the registered pictures, then, for a null instance,
// the standard shapes, built at first use. Loaded pictures are shared and survive DestroyIcon,
// while copies, resized pictures and those made from bitmaps are the caller's to destroy. One
// mutex guards the tables.
struct IconImage {
    Raster color;  // black where transparent, so that XOR keeps the background
    Raster mask;   // 0xFFFFFF transparent, 0 opaque
    bool isIcon = true;
    POINT hotspot{0, 0};
    UINT standardId = 0;
    bool shared = false;  // standard and resource icons live for the program
};

std::mutex& Lock() {
    static std::mutex m;
    return m;
}
std::unordered_map<void*, std::shared_ptr<IconImage>>& Handles() {
    // Allocated once and not freed, so that handles can still be looked up while static objects
    // are destroyed at exit.
    static auto* t = new std::unordered_map<void*, std::shared_ptr<IconImage>>;
    return *t;
}
// Registered resources and the standard shapes, by id, each with its one shared handle.
std::map<UINT, std::shared_ptr<IconImage>>& IconResources() {
    static auto* r = new std::map<UINT, std::shared_ptr<IconImage>>;
    return *r;
}
std::map<UINT, std::shared_ptr<IconImage>>& CursorResources() {
    static auto* r = new std::map<UINT, std::shared_ptr<IconImage>>;
    return *r;
}
std::map<UINT, std::shared_ptr<IconImage>>& Standard() {
    static auto* r = new std::map<UINT, std::shared_ptr<IconImage>>;
    return *r;
}

void* RegisterIcon(std::shared_ptr<IconImage> image) {
    // The key is taken before the move empties the pointer. From then on the table's reference
    // keeps the image alive until DestroyIcon erases the entry.
    void* h = image.get();
    std::lock_guard<std::mutex> lock(Lock());
    Handles()[h] = std::move(image);
    return h;
}

// The handle is compared as a key and not dereferenced, so a pointer missing from the table gives
// null. The returned reference keeps the image alive even if another thread destroys the handle
// meanwhile.
std::shared_ptr<IconImage> Lookup(const void* h) {
    if (!h) return nullptr;
    std::lock_guard<std::mutex> lock(Lock());
    auto it = Handles().find(const_cast<void*>(h));
    return it == Handles().end() ? nullptr : it->second;
}

// Black out the picture where the mask is transparent.
std::shared_ptr<IconImage> MakeImage(const Raster& picture, const Raster* mask) {
    auto image = std::make_shared<IconImage>();
    image->color = picture;
    image->color.SetMonochrome(false);
    // A mask of zeros is opaque everywhere, which is the result when the caller passes no mask.
    image->mask.Resize(picture.Width(), picture.Height(), 0);
    if (mask) {
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) {
                // Exact white alone counts as transparent, whatever the top byte holds: 0xFEFEFE
                // is still opaque. The stored mask thus has just the two values 0 and 0xFFFFFF.
                const bool clear = (mask->Get(x, y) & 0xFFFFFF) == 0xFFFFFF;
                image->mask.Row(y)[x] = clear ? 0xFFFFFF : 0;
                if (clear) image->color.Row(y)[x] = 0;
            }
    }
    return image;
}

// ---- the standard shapes ---------------------------------------------------

// Draws a shape in the given colours on a picture and in black on the mask.
template <typename Draw>
void DrawBoth(IconImage& image, Draw draw) {
    // The contexts draw into copies held by shared pointers, as CreateRasterDC expects; both
    // copies go back into the image once the contexts are deleted.
    auto color = std::make_shared<Raster>(image.color);
    auto mask = std::make_shared<Raster>(image.mask);
    HDC c = CreateRasterDC(color);
    HDC m = CreateRasterDC(mask);
    draw(c, false);
    draw(m, true);
    DeleteDC(c);
    DeleteDC(m);
    image.color = *color;
    image.mask = *mask;
}

// On the mask both brush and pen are 0, so the outline becomes opaque together with the filling.
void Shape(HDC dc, bool mask, COLORREF fill, COLORREF line, bool triangle, const RECT& r) {
    HBRUSH b = CreateSolidBrush(mask ? 0 : fill);
    HPEN p = CreatePen(PS_SOLID, 1, mask ? 0 : line);
    HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
    if (triangle) {
        // For the 32 x 32 box of the standard icons this gives the corners (16, 1), (31, 30) and
        // (0, 30), which keeps the outline inside the raster.
        const POINT tri[3] = {{(r.left + r.right) / 2, r.top + 1}, {r.right - 1, r.bottom - 2}, {r.left, r.bottom - 2}};
        Polygon(dc, tri, 3);
    } else {
        Ellipse(dc, r.left, r.top, r.right, r.bottom);
    }
    // The old objects go back first, because a brush or pen must not be deleted while it is
    // selected into a context.
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(b);
    DeleteObject(p);
}

// Glyphs of 8 x 8 cells, drawn at 2 x 2 pixels in the middle of the icon.
void Glyph(HDC dc, const char* const rows[8], COLORREF color, int x0, int y0) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (rows[y][x] == '#') {
                // Right and bottom are exclusive, so cells touch without overlapping. With x0 = 8
                // the last column covers pixels 22 and 23, which leaves 8 pixels free on either
                // side of a 32-pixel icon.
                RECT cell{x0 + 2 * x, y0 + 2 * y, x0 + 2 * x + 2, y0 + 2 * y + 2};
                HBRUSH b = CreateSolidBrush(color);
                FillRect(dc, &cell, b);
                DeleteObject(b);
            }
}

constexpr const char* kCross[8] = {"##....##", ".##..##.", "..####..", "...##...",
                                   "..####..", ".##..##.", "##....##", "........"};
constexpr const char* kQuestion[8] = {"..####..", ".##..##.", ".....##.", "....##..",
                                      "...##...", "........", "...##...", "........"};
constexpr const char* kBang[8] = {"...##...", "...##...", "...##...", "...##...",
                                  "........", "...##...", "........", "........"};
constexpr const char* kInfo[8] = {"...##...", "........", "..###...", "...##...",
                                  "...##...", "...##...", "..####..", "........"};

std::shared_ptr<IconImage> MakeStandardIcon(UINT id) {
    auto image = std::make_shared<IconImage>();
    image->color.Resize(32, 32, 0);
    // The icon starts fully transparent; the mask pass of DrawBoth then writes 0 where the shape
    // covers it.
    image->mask.Resize(32, 32, 0xFFFFFF);
    const RECT r{0, 0, 32, 32};
    DrawBoth(*image, [&](HDC dc, bool mask) {
        switch (id) {
        case 32513:
            Shape(dc, mask, RGB(200, 0, 0), RGB(200, 0, 0), false, r);
            // Glyphs are left out of the mask, since they lie within a shape that is opaque
            // already. The last row of the cross is empty, so its 14 visible rows start at 9 to
            // sit in the middle: 9 + 14 + 9 = 32.
            if (!mask) Glyph(dc, kCross, RGB(255, 255, 255), 8, 9);
            break;
        case 32514:
            Shape(dc, mask, RGB(0, 70, 200), RGB(0, 70, 200), false, r);
            if (!mask) Glyph(dc, kQuestion, RGB(255, 255, 255), 8, 8);
            break;
        case 32515:
            Shape(dc, mask, RGB(240, 200, 0), RGB(0, 0, 0), true, r);
            if (!mask) Glyph(dc, kBang, RGB(0, 0, 0), 8, 10);
            break;
        case 32516:
            Shape(dc, mask, RGB(0, 70, 200), RGB(0, 70, 200), false, r);
            if (!mask) Glyph(dc, kInfo, RGB(255, 255, 255), 8, 8);
            break;
        default: {  // a plain window: frame, title bar, white client
            RECT frame{2, 4, 30, 28};
            // The mask pass fills the whole frame with 0, so the title bar and border drawn below
            // on the picture need no mask of their own.
            HBRUSH b = CreateSolidBrush(mask ? 0 : RGB(255, 255, 255));
            FillRect(dc, &frame, b);
            DeleteObject(b);
            if (!mask) {
                RECT bar{2, 4, 30, 10};
                HBRUSH t = CreateSolidBrush(RGB(0, 70, 200));
                FillRect(dc, &bar, t);
                DeleteObject(t);
                HBRUSH k = CreateSolidBrush(0);
                // The border comes last because the white filling and the title bar both reach the
                // edge of the frame and would cover it.
                FrameRect(dc, &frame, k);
                DeleteObject(k);
            }
        }
        }
    });
    // XOR with black keeps the background under the transparent part.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (image->mask.Row(y)[x]) image->color.Row(y)[x] = 0;
    return image;
}

// Cursors: a small arrow for every shape; the display shows the system's own.
std::shared_ptr<IconImage> MakeStandardCursor(UINT id) {
    // In these rows # is a black pixel, W a white one and a dot is transparent. The tip is at (0,
    // 0), which matches the default hotspot.
    static const char* const kArrow[12] = {"#.........", "##........", "#W#.......", "#WW#......",
                                           "#WWW#.....", "#WWWW#....", "#WWWWW#...", "#WWWWWW#..",
                                           "#WWW####..", "#W#W#.....", "##.#W#....", "....##...."};
    auto image = std::make_shared<IconImage>();
    image->isIcon = false;
    // Kept so that GetStandardCursorId can tell the display which system cursor to show instead of
    // this arrow.
    image->standardId = id;
    image->color.Resize(32, 32, 0);
    image->mask.Resize(32, 32, 0xFFFFFF);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 10; ++x) {
            const char c = kArrow[y][x];
            if (c == '.') continue;
            image->mask.Row(y)[x] = 0;
            image->color.Row(y)[x] = c == 'W' ? 0xFFFFFF : 0;
        }
    return image;
}

// A resource number travels in the pointer itself, as MAKEINTRESOURCE makes it, so values below
// 0x10000 are ids. A null name or a pointer to a real string gives 0, which callers treat as not
// found.
UINT ResourceId(LPCWSTR name) {
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    return id < 0x10000 ? UINT(id) : 0;
}

bool IsStandardIcon(UINT id) { return id >= 32512 && id <= 32517; }
bool IsStandardCursor(UINT id) {
    return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651);
}

// Finds the image for an id or builds it with make; a null make means look up only. The lock is
// released while make draws, so two threads may build the same shape at once.
void* Shared(std::map<UINT, std::shared_ptr<IconImage>>& table, UINT id, std::shared_ptr<IconImage> (*make)(UINT)) {
    std::shared_ptr<IconImage> image;
    {
        std::lock_guard<std::mutex> lock(Lock());
        auto it = table.find(id);
        if (it != table.end()) return it->second.get();
        if (!make) return nullptr;
    }
    image = make(id);
    image->shared = true;
    std::lock_guard<std::mutex> lock(Lock());
    // The first thread to arrive wins: emplace leaves an existing entry alone, the later image is
    // dropped, and both callers get the same handle. Just the winner is entered in the handle
    // table.
    auto [it, fresh] = table.emplace(id, image);
    if (fresh) Handles()[image.get()] = image;
    return it->second.get();
}

void* Load(HINSTANCE instance, LPCWSTR name, bool icon) {
    const UINT id = ResourceId(name);
    if (!id) return nullptr;
    // Registered pictures come first, so a program can replace a standard shape by registering its
    // number. A non-null instance sees registered pictures only.
    if (void* h = Shared(icon ? IconResources() : CursorResources(), id, nullptr)) return h;
    if (instance) return nullptr;
    // Icons and cursors share numbers such as 32512 but live in one table. Ids fit in 16 bits, so
    // bit 16 marks a cursor: 32512 is 0x7F00 as an icon and 0x17F00 as a cursor.
    if (icon ? IsStandardIcon(id) : IsStandardCursor(id))
        return Shared(Standard(), id | (icon ? 0u : 0x10000u), [](UINT key) {
            return key & 0x10000 ? MakeStandardCursor(key & 0xFFFF) : MakeStandardIcon(key);
        });
    return nullptr;
}

void RegisterResource(std::map<UINT, std::shared_ptr<IconImage>>& table, UINT id, std::shared_ptr<IconImage> image) {
    // Set before the image can be reached through the tables, so that DestroyIcon cannot erase a
    // registered picture.
    image->shared = true;
    std::lock_guard<std::mutex> lock(Lock());
    // A handle given out before stays valid: it keeps its old picture.
    table[id] = image;
    Handles()[image.get()] = image;
}

Raster Stretched(const Raster& src, int cx, int cy) {
    // A size of zero or less in either direction means no scaling at all, and the source comes
    // back as it is.
    if (cx <= 0 || cy <= 0 || (cx == src.Width() && cy == src.Height())) return src;
    Raster out(cx, cy);
    // Takes the nearest source pixel, rounding down, so no new colours arise. From 32 to 48
    // pixels, x = 47 reads 47 * 32 / 48 = 31, the last column. The product is formed in 64 bits so
    // that it cannot overflow.
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            out.Row(y)[x] = src.Get(int(std::int64_t(x) * src.Width() / cx), int(std::int64_t(y) * src.Height() / cy));
    out.SetMonochrome(src.IsMonochrome());
    return out;
}

} // namespace

void RegisterIconResource(UINT id, const Raster& picture, const Raster* mask) {
    RegisterResource(IconResources(), id, MakeImage(picture, mask));
}

bool RegisterIconResourceFile(UINT id, const std::string& linuxPath, COLORREF transparent) {
    Raster picture;
    // On failure nothing is registered, and a picture already stored under this id stays in use.
    if (!ReadBmpFile(linuxPath, picture)) return false;
    Raster mask(picture.Width(), picture.Height(), 0);
    if (transparent != CLR_INVALID) {
        // A COLORREF has red in its lowest byte while a raster pixel has it in the third, so the
        // key is converted before comparing: RGB(200, 0, 0) is 0x0000C8 as a colour and 0xC80000
        // as a pixel.
        const std::uint32_t key = PixelFromColor(transparent);
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                if ((picture.Row(y)[x] & 0xFFFFFF) == key) mask.Row(y)[x] = 0xFFFFFF;
    }
    RegisterIconResource(id, picture, &mask);
    return true;
}

void RegisterCursorResource(UINT id, const Raster& picture, const Raster* mask, POINT hotspot) {
    auto image = MakeImage(picture, mask);
    image->isIcon = false;
    image->hotspot = hotspot;
    RegisterResource(CursorResources(), id, image);
}

// Gives 0 for an unknown handle and also for a registered cursor, whose standardId is not set.
UINT GetStandardCursorId(HCURSOR cursor) {
    auto image = Lookup(cursor);
    return image ? image->standardId : 0;
}

SIZE GetIconSize(HICON icon) {
    auto image = Lookup(icon);
    return image ? SIZE{image->color.Width(), image->color.Height()} : SIZE{0, 0};
}

} // namespace q5

using q5::IconImage;
using q5::Raster;

HICON LoadIcon(HINSTANCE instance, LPCWSTR name) { return static_cast<HICON>(q5::Load(instance, name, true)); }

HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name) {
    return static_cast<HCURSOR>(q5::Load(instance, name, false));
}

HANDLE LoadImage(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    if (type == 0) {  // IMAGE_BITMAP
        Raster picture;
        if (flags & LR_LOADFROMFILE) {
            if (!name || !q5::ReadBmpFile(q5::MapPath(name), picture)) return nullptr;
        } else {
            // A name that is a real string becomes id 0 here.
            const Raster* r = q5::FindBitmapResource(q5::ResourceId(name));
            if (!r) return nullptr;
            picture = *r;
        }
        if (flags & LR_MONOCHROME) {
            for (int y = 0; y < picture.Height(); ++y)
                for (int x = 0; x < picture.Width(); ++x) {
                    const std::uint32_t p = picture.Row(y)[x];
                    // The weights add up to 100, so the limit is 128 * 100 = 12800. Pure green
                    // gives 255 * 59 = 15045 and turns white; pure red gives 7650 and turns black.
                    const int lum = int((p >> 16) & 0xFF) * 30 + int((p >> 8) & 0xFF) * 59 + int(p & 0xFF) * 11;
                    picture.Row(y)[x] = lum >= 128 * 100 ? 0xFFFFFF : 0;
                }
            picture.SetMonochrome(true);
        }
        // Scaling after the reduction to black and white is harmless, because Stretched copies
        // pixels and does not mix them.
        const Raster sized = q5::Stretched(picture, cx, cy);
        if (!(flags & LR_CREATEDIBSECTION) || sized.IsMonochrome()) return CreateBitmapFromRaster(sized);
        // A DIB section of 32 bits whose rows the program may read.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = sized.Width();
        // A negative height makes the section top-down, the row order of the raster. Rows of
        // 32-bit pixels need no padding, so one copy moves the whole picture.
        info.bmiHeader.biHeight = -sized.Height();
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dib) std::copy(sized.Data(), sized.Data() + std::size_t(sized.Width()) * std::size_t(sized.Height()),
                           static_cast<std::uint32_t*>(bits));
        return dib;
    }
    if (type != 1 && type != IMAGE_CURSOR) return nullptr;
    void* h = q5::Load(instance, name, type == 1);
    auto image = q5::Lookup(h);
    if (!image) return nullptr;
    const int w = (flags & LR_DEFAULTSIZE) && !cx ? 32 : cx;
    const int hgt = (flags & LR_DEFAULTSIZE) && !cy ? 32 : cy;
    // The shared handle itself is returned when sharing is asked for or the size already fits,
    // with 0 meaning any size. A 32 x 32 icon requested at 16 x 16 without LR_SHARED gets a new
    // handle instead.
    if ((flags & LR_SHARED) || ((w == 0 || w == image->color.Width()) && (hgt == 0 || hgt == image->color.Height())))
        return h;
    // The scaling works on a copy, since other holders of the shared handle would otherwise see
    // their icon change. Clearing shared lets DestroyIcon release it.
    auto copy = std::make_shared<IconImage>(*image);
    copy->shared = false;
    copy->color = q5::Stretched(image->color, w, hgt);
    copy->mask = q5::Stretched(image->mask, w, hgt);
    return q5::RegisterIcon(copy);
}

HICON CreateIconIndirect(PICONINFO info) {
    if (!info) return nullptr;
    auto mask = q5::LookupGdiObject(info->hbmMask);
    if (!mask || mask->type != OBJ_BITMAP) return nullptr;
    std::shared_ptr<IconImage> image;
    if (info->hbmColor) {
        auto color = q5::LookupGdiObject(info->hbmColor);
        if (!color || color->type != OBJ_BITMAP) return nullptr;
        // MakeImage is used here for its mask; the picture it blacked out is replaced just below.
        image = q5::MakeImage(*color->raster, mask->raster.get());
        // The picture keeps its own pixels under a transparent mask (they are XORed).
        image->color = *color->raster;
        image->color.SetMonochrome(false);
    } else {
        // A monochrome icon: the AND mask above the XOR picture.
        const Raster& both = *mask->raster;
        // A 32 x 64 bitmap gives a 32 x 32 icon: row 0 is the first mask row and row 32 the first
        // picture row. Where both are white, drawing inverts the background.
        const int h = both.Height() / 2;
        image = std::make_shared<IconImage>();
        image->color.Resize(both.Width(), h);
        image->mask.Resize(both.Width(), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < both.Width(); ++x) {
                image->mask.Row(y)[x] = both.Row(y)[x] & 0xFFFFFF;
                image->color.Row(y)[x] = both.Row(y + h)[x] & 0xFFFFFF;
            }
    }
    image->isIcon = info->fIcon != FALSE;
    image->hotspot = POINT{LONG(info->xHotspot), LONG(info->yHotspot)};
    return static_cast<HICON>(q5::RegisterIcon(image));
}

BOOL GetIconInfo(HICON icon, PICONINFO info) {
    auto image = q5::Lookup(icon);
    if (!image || !info) return FALSE;
    // The flag is set on a copy, so the stored mask stays unchanged for other users of the handle.
    Raster mask = image->mask;
    mask.SetMonochrome(true);
    info->fIcon = image->isIcon;
    // An icon reports its centre, (16, 16) at 32 x 32, whatever hotspot was stored; a cursor
    // reports its own.
    info->xHotspot = DWORD(image->isIcon ? image->color.Width() / 2 : image->hotspot.x);
    info->yHotspot = DWORD(image->isIcon ? image->color.Height() / 2 : image->hotspot.y);
    // Both bitmaps are new ones that the caller has to delete.
    info->hbmMask = CreateBitmapFromRaster(mask);
    info->hbmColor = CreateBitmapFromRaster(image->color);
    return TRUE;
}

HICON CopyIcon(HICON icon) {
    auto image = q5::Lookup(icon);
    if (!image) return nullptr;
    auto copy = std::make_shared<IconImage>(*image);
    // A copy of a shared icon belongs to the caller and can be destroyed. It keeps standardId, so
    // a copied standard cursor is still recognised.
    copy->shared = false;
    return static_cast<HICON>(q5::RegisterIcon(copy));
}

BOOL DestroyIcon(HICON icon) {
    std::lock_guard<std::mutex> lock(q5::Lock());
    auto it = q5::Handles().find(icon);
    if (it == q5::Handles().end()) return FALSE;
    // Destroying a shared icon succeeds without effect. For others the table's reference goes, and
    // a thread still drawing keeps the image until it is done.
    if (!it->second->shared) q5::Handles().erase(it);
    return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(reinterpret_cast<HICON>(cursor)); }

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH flickerFree, UINT flags) {
    auto image = q5::Lookup(icon);
    if (!image || !q5::LookupDC(dc)) return FALSE;
    const int w = image->color.Width(), h = image->color.Height();
    // Without DI_DEFAULTSIZE a zero size means the picture's own size, which DrawIcon relies on.
    if (cx <= 0) cx = (flags & DI_DEFAULTSIZE) ? 32 : w;
    if (cy <= 0) cy = (flags & DI_DEFAULTSIZE) ? 32 : h;
    // Flags that name neither mask nor picture are taken as a request for both.
    if (!(flags & DI_NORMAL)) flags |= DI_NORMAL;
    HDC target = dc;
    HDC off = nullptr;
    HBITMAP offBitmap = nullptr;
    HGDIOBJ offOld = nullptr;
    int tx = x, ty = y;
    if (flickerFree) {
        // Draw on a background of that brush first, then copy in one go.
        off = CreateCompatibleDC(dc);
        offBitmap = CreateCompatibleBitmap(dc, cx, cy);
        offOld = SelectObject(off, offBitmap);
        RECT all{0, 0, cx, cy};
        FillRect(off, &all, flickerFree);
        target = off;
        tx = ty = 0;
    }
    auto blit = [&](const Raster& picture, DWORD rop) {
        HDC src = q5::CreateRasterDC(std::make_shared<Raster>(picture));
        StretchBlt(target, tx, ty, cx, cy, src, 0, 0, w, h, rop);
        DeleteDC(src);
    };
    const bool both = (flags & DI_NORMAL) == DI_NORMAL;
    // The mask must come first. An opaque pixel becomes (background AND 0) XOR picture, which is
    // the picture; a transparent one becomes (background AND 0xFFFFFF) XOR 0, which is the
    // background. A part drawn alone is copied instead.
    if (flags & DI_MASK) blit(image->mask, both ? SRCAND : SRCCOPY);
    if (flags & DI_IMAGE) blit(image->color, both ? SRCINVERT : SRCCOPY);
    if (off) {
        BitBlt(dc, x, y, cx, cy, off, 0, 0, SRCCOPY);
        // The bitmap is taken out of the context before it is deleted, as GDI requires.
        SelectObject(off, offOld);
        DeleteObject(offBitmap);
        DeleteDC(off);
    }
    return TRUE;
}
