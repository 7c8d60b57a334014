// Pens, brushes, fonts, bitmaps and regions: the Win32 functions over handles
// and the class-library wrappers over them.
#pragma once

#include <platform/gdi_defs.h>
#include <platform/raster.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace q5 {

struct GdiObject;
// The object behind a handle, or null for a handle that is not (or no longer) one.
std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle);

// A region made of disjoint rectangles (device coordinates).
struct Region {
    std::vector<RECT> rects;
    bool IsEmpty() const { return rects.empty(); }
    RECT Bounds() const;
    void Set(const RECT& r);
    void Intersect(const RECT& r);
    void Intersect(const Region& other);
    void Subtract(const RECT& r);
    void Union(const RECT& r);
    void Offset(int dx, int dy);
    bool Contains(int x, int y) const;
};

// The memory of a DIB section. Pictures of 32 bits top-down share the
// raster's pixels; all others keep the program's rows in their own format
// and the raster mirrors them: the rows are read into the raster before GDI
// draws with the section, and the drawing written back to them on GdiFlush,
// when the section leaves its context, or at the next drawing call; pixels
// the program changed meanwhile keep the program's values.
struct DibSection {
    BITMAPINFOHEADER header{};
    std::vector<std::uint32_t> colors;  // colour table as raster pixels
    std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue of 16 and 32 bits
    std::vector<std::uint8_t> bits;      // the rows (unless shared)
    std::vector<std::uint8_t> synced;    // the rows as last exchanged with the raster
    std::size_t stride = 0;
    bool shared = false;                 // the rows are the raster's own pixels
    bool rasterNewer = false;            // drawn on since the rows were written
};

struct GdiObject {
    DWORD type = 0;  // OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_REGION
    bool stock = false;
    // Pen.
    int penStyle = PS_SOLID;
    int penWidth = 1;
    std::vector<DWORD> penDashes;  // user style: on, off, on, off ...
    COLORREF color = 0;            // pen and brush colour
    // Brush.
    UINT brushStyle = BS_SOLID;
    int hatch = 0;
    std::shared_ptr<Raster> pattern;
    // Font.
    LOGFONTW font{};
    // Bitmap.
    std::shared_ptr<Raster> raster;
    // Region.
    Region region;
    // DIB section (null for other bitmaps).
    std::shared_ptr<DibSection> dib;
};

// A DIB section before GDI reads or draws its picture: its rows are read
// into the raster (after writing back drawing not yet written).
void SyncDibToRaster(GdiObject& bitmap);
// Writes drawing on a DIB section back into its rows.
void FlushDib(GdiObject& bitmap);

HGDIOBJ RegisterGdiObject(std::shared_ptr<GdiObject> object);

} // namespace q5

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HFONT CreateFontIndirect(const LOGFONTW* font);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCWSTR face);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// 1, 4, 8, 16, 24 and 32 bits, with colour tables (DIB_RGB_COLORS) and
// BI_BITFIELDS masks; the rows are the layer's own memory (section is ignored).
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Writes all drawing on DIB sections back to their rows; call it before
// reading the rows after drawing, as on Windows.
BOOL GdiFlush();
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int GetRgnBox(HRGN region, LPRECT rect);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL OffsetRgn(HRGN region, int dx, int dy);
HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ object);
int GetObject(HGDIOBJ object, int size, LPVOID buffer);
DWORD GetObjectType(HGDIOBJ object);
LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
// A bitmap of a program's resources, registered by id (see LoadBitmap in the UI layer).
HBITMAP CreateBitmapFromRaster(const q5::Raster& raster);

// System colours (fixed values of the layer's plain look).
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

class CDC;

class CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject() = default;
    ~CGdiObject() override;
    HGDIOBJ m_hObject = nullptr;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int size, LPVOID buffer) const;
    BOOL CreateStockObject(int index);
    // A wrapper for a handle; lives until the handle is deleted.
    static CGdiObject* PASCAL FromHandle(HGDIOBJ object);
};

class CPen : public CGdiObject {
    DECLARE_DYNAMIC(CPen)
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);
    BOOL CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount = 0, const DWORD* styles = nullptr);
    BOOL CreatePenIndirect(LPLOGPEN pen);
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    static CPen* PASCAL FromHandle(HPEN pen);
};

class CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateHatchBrush(int hatch, COLORREF color);
    BOOL CreatePatternBrush(class CBitmap* bitmap);
    BOOL CreateBrushIndirect(const LOGBRUSH* brush);
    BOOL CreateSysColorBrush(int index);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    static CBrush* PASCAL FromHandle(HBRUSH brush);
};

class CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    BOOL CreateFontIndirect(const LOGFONTW* font);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, LPCTSTR face);
    BOOL CreatePointFont(int pointSizeTenths, LPCTSTR face, CDC* dc = nullptr);
    int GetLogFont(LOGFONTW* font) const { return GetObject(sizeof(LOGFONTW), font); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    static CFont* PASCAL FromHandle(HFONT font);
};

class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    BOOL LoadBitmap(UINT id);
    BOOL LoadBitmap(LPCTSTR name);
    int GetBitmap(BITMAP* info) const { return GetObject(sizeof(BITMAP), info); }
    CSize GetBitmapDimension() const;
    DWORD GetBitmapBits(DWORD count, LPVOID bits) const;
    DWORD SetBitmapBits(DWORD count, const void* bits);
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    static CBitmap* PASCAL FromHandle(HBITMAP bitmap);
    // The pixels behind the bitmap (null for none).
    q5::Raster* GetRaster() const;
};

class CRgn : public CGdiObject {
    DECLARE_DYNAMIC(CRgn)
public:
    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(LPCRECT rect);
    int CombineRgn(CRgn* src1, CRgn* src2, int mode);
    int GetRgnBox(LPRECT rect) const;
    BOOL PtInRegion(int x, int y) const;
    int OffsetRgn(int dx, int dy);
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
    static CRgn* PASCAL FromHandle(HRGN region);
};

namespace q5 {
// Resources of bitmaps, registered by the program that owns them.
void RegisterBitmapResource(UINT id, const Raster& raster);
bool RegisterBitmapResourceFile(UINT id, const std::string& linuxPath);
const Raster* FindBitmapResource(UINT id);
} // namespace q5
