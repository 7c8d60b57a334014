// The shell's file information and its system image lists. The pictures are
// drawn here on a 16 x 16 grid; the large list doubles every pixel.
#include <platform/shellapi.h>

#include <algorithm>
#include <mutex>

namespace {

// Marks transparent pixels: ImageList_AddMasked masks out exactly this colour, so no picture may
// use it for something visible.
constexpr COLORREF kKey = RGB(255, 0, 255);

// Draws on a raster it only refers to, which must outlive it. Both corners belong to the shape:
// Fill(4, 9, 11, 12) covers 8 x 4 pixels, and a start beyond the end draws nothing.
struct Pen {
    q5::Raster& r;
    void Fill(int x0, int y0, int x1, int y1, COLORREF c) {  // inclusive corners
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) r.Set(x, y, q5::PixelFromColor(c));
    }
    void Frame(int x0, int y0, int x1, int y1, COLORREF c) {
        Fill(x0, y0, x1, y0, c);
        Fill(x0, y1, x1, y1, c);
        Fill(x0, y0, x0, y1, c);
        Fill(x1, y0, x1, y1, c);
    }
    void Box(int x0, int y0, int x1, int y1, COLORREF inside, COLORREF edge) {
        // The inside covers the edge's pixels too, so the frame has to be drawn second.
        Fill(x0, y0, x1, y1, inside);
        Frame(x0, y0, x1, y1, edge);
    }
};

constexpr COLORREF kInk = RGB(64, 64, 64);
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kFolder = RGB(240, 200, 64);
constexpr COLORREF kFolderDark = RGB(176, 128, 16);
constexpr COLORREF kFolderLight = RGB(255, 232, 144);

// A page with a folded top-right corner.
void Page(Pen& p) {
    p.Box(2, 0, 13, 15, kPaper, kInk);
    // Cuts the corner out of the finished box, its frame included; the ink lines after it redraw
    // the edges and the diagonal from (10, 0) to (13, 3).
    p.Fill(10, 0, 13, 3, kKey);
    p.Fill(10, 0, 10, 3, kInk);
    p.Fill(10, 3, 13, 3, kInk);
    p.Fill(11, 1, 11, 1, kInk);
    p.Fill(12, 2, 12, 2, kInk);
}

void Draw(int index, q5::Raster& r) {
    Pen p{r};
    // Everything starts transparent, so pixels a case leaves alone stay so, and an unknown index
    // gives an empty picture. The raster must be 16 x 16.
    p.Fill(0, 0, 15, 15, kKey);
    switch (index) {
    case SHELL_ICON_FILE:
        Page(p);
        break;
    case SHELL_ICON_TEXT:
        Page(p);
        // Four lines of text at rows 5, 7, 9 and 11, the first one shorter.
        for (int y = 5; y <= 12; y += 2) p.Fill(4, y, y == 5 ? 8 : 11, y, RGB(0, 0, 160));
        break;
    case SHELL_ICON_PROGRAM:
        p.Box(0, 2, 15, 13, RGB(224, 224, 224), kInk);
        p.Fill(1, 3, 14, 4, RGB(0, 0, 128));
        p.Fill(12, 3, 13, 4, RGB(192, 192, 192));
        break;
    case SHELL_ICON_FOLDER:
        p.Box(0, 2, 6, 5, kFolder, kFolderDark);  // tab
        // Overlaps the tab's last two rows, so it must follow the tab to hide its lower edge.
        p.Box(0, 4, 15, 14, kFolder, kFolderDark);
        p.Fill(1, 5, 14, 5, kFolderLight);
        break;
    case SHELL_ICON_FOLDER_OPEN:
        p.Box(0, 2, 6, 5, kFolder, kFolderDark);
        p.Box(0, 4, 13, 14, kFolderDark, kFolderDark);
        p.Fill(1, 5, 12, 6, kPaper);  // a sheet inside
        // The front leans: row 7 spans x 4 to 13 and row 14 spans 1 to 15, whose last row the dark
        // line below then covers.
        for (int y = 7; y <= 14; ++y) p.Fill(1 + (14 - y) / 2, y, 15 - (14 - y) / 3, y, kFolderLight);
        p.Fill(0, 14, 15, 14, kFolderDark);
        break;
    case SHELL_ICON_CARD:
        p.Box(2, 1, 13, 14, RGB(48, 64, 160), kInk);
        p.Fill(2, 1, 5, 3, kKey);  // cut corner
        p.Fill(5, 1, 5, 3, kInk);
        p.Fill(2, 4, 5, 4, kInk);
        for (int x = 6; x <= 12; x += 2) p.Fill(x, 2, x, 4, RGB(255, 216, 0));
        p.Fill(4, 9, 11, 12, kPaper);
        break;
    default:
        break;
    }
}

// The size must be a multiple of 16, at least 16: a smaller one makes the scale 0, and 24 would
// read beyond the small raster.
HIMAGELIST BuildShellIcons(int size) {
    HIMAGELIST list = ImageList_Create(size, size, ILC_MASK | ILC_COLOR32, SHELL_ICON_COUNT, 0);
    const int scale = size / 16;
    // Adding in index order makes a picture's place in the list equal its SHELL_ICON_ value, which
    // PictureOf's callers rely on.
    for (int i = 0; i < SHELL_ICON_COUNT; ++i) {
        q5::Raster small(16, 16);
        Draw(i, small);
        q5::Raster picture(size, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) picture.Set(x, y, small.Get(x / scale, y / scale));
        HBITMAP b = CreateBitmapFromRaster(picture);
        ImageList_AddMasked(list, b, kKey);
        DeleteObject(b);
    }
    return list;
}

bool EndsWithNoCase(const CString& name, const char16_t* tail) {
    CString t(tail);
    return name.GetLength() >= t.GetLength() && name.Right(t.GetLength()).CompareNoCase(t) == 0;
}

// Directories are settled before extensions, so a folder named "a.txt" is still a folder. A
// directory with the temporary attribute stands for a card, and SHGFI_OPENICON has no effect on it
// or on files.
int PictureOf(const CString& path, DWORD attributes, UINT flags) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (attributes & FILE_ATTRIBUTE_TEMPORARY) return SHELL_ICON_CARD;
        return (flags & SHGFI_OPENICON) ? SHELL_ICON_FOLDER_OPEN : SHELL_ICON_FOLDER;
    }
    for (const char16_t* ext : {u".txt", u".ini", u".log", u".csv"})
        if (EndsWithNoCase(path, ext)) return SHELL_ICON_TEXT;
    for (const char16_t* ext : {u".exe", u".dll"})
        if (EndsWithNoCase(path, ext)) return SHELL_ICON_PROGRAM;
    return SHELL_ICON_FILE;
}

// The last component, a trailing separator ignored; the whole text for a root.
CString DisplayName(CString path) {
    // "C:\docs\" becomes "C:\docs" and then "docs"; a lone "\" is kept by the length test and
    // returned whole below.
    while (path.GetLength() > 1 && (path.Right(1) == u"\\" || path.Right(1) == u"/"))
        path = path.Left(path.GetLength() - 1);
    const int cut = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
    return cut >= 0 && cut + 1 < path.GetLength() ? path.Mid(cut + 1) : path;
}

// Capacity counts the terminator and must be at least 1; longer text is cut, to 79 characters for
// a capacity of 80.
void CopyText(WCHAR* to, int capacity, const CString& text) {
    const int n = std::min(text.GetLength(), capacity - 1);
    for (int i = 0; i < n; ++i) to[i] = text[i];
    to[n] = 0;
}

} // namespace

namespace q5::ui {

// Both lists are built at the first call, and other threads calling meanwhile wait for them. The
// handles are shared by all callers, who must not destroy them.
HIMAGELIST SystemImageList(bool small) {
    static std::once_flag once;
    static HIMAGELIST lists[2] = {nullptr, nullptr};
    std::call_once(once, [] {
        lists[0] = BuildShellIcons(32);
        lists[1] = BuildShellIcons(16);
    });
    return lists[small ? 1 : 0];
}

} // namespace q5::ui

DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT infoSize, UINT flags) {
    if (!path || !info || infoSize < sizeof(SHFILEINFOW)) return 0;
    const CString text(path);
    // With SHGFI_USEFILEATTRIBUTES the caller's attributes are taken as given and the path need
    // not exist; otherwise they are replaced by the file's own, and a missing file returns 0.
    if (!(flags & SHGFI_USEFILEATTRIBUTES)) {
        attributes = GetFileAttributesW(path);
        if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    }
    const int picture = PictureOf(text, attributes, flags);
    HIMAGELIST list = q5::ui::SystemImageList(flags & SHGFI_SMALLICON);
    // The same index fits the large and the small list, as both are built in one order.
    if (flags & (SHGFI_SYSICONINDEX | SHGFI_ICON)) info->iIcon = picture;
    if (flags & SHGFI_ATTRIBUTES) info->dwAttributes = attributes;
    if (flags & SHGFI_DISPLAYNAME) CopyText(info->szDisplayName, MAX_PATH, DisplayName(text));
    if (flags & SHGFI_TYPENAME) {
        const char16_t* type = (attributes & FILE_ATTRIBUTE_DIRECTORY)
                                   ? ((attributes & FILE_ATTRIBUTE_TEMPORARY) ? u"Карта памяти" : u"Папка")
                                   : u"Файл";
        CopyText(info->szTypeName, 80, CString(type));
    }
    if (flags & SHGFI_ICON) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(list, &cx, &cy);
        // The picture on black and a mask white where the list's image is transparent.
        HDC dc = CreateCompatibleDC(nullptr);
        // Transparent pixels must stay black here: an icon is drawn by masking the background and
        // then combining the colour in, so any other value would show through.
        HBITMAP color = CreateBitmapFromRaster(q5::Raster(cx, cy, 0));
        HBITMAP mask = CreateBitmapFromRaster(q5::Raster(cx, cy, 0));
        HGDIOBJ old = SelectObject(dc, color);
        ImageList_Draw(list, picture, dc, 0, 0, ILD_NORMAL);
        SelectObject(dc, mask);
        ImageList_Draw(list, picture, dc, 0, 0, ILD_MASK);
        // Takes the mask out of the DC before both bitmaps are handed on, as a bitmap should not
        // stay selected while it is used elsewhere or deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        ICONINFO ii{TRUE, 0, 0, mask, color};
        // The icon gets copies of both bitmaps, so these are deleted here; the caller owns the
        // icon and frees it with DestroyIcon.
        info->hIcon = CreateIconIndirect(&ii);
        DeleteObject(color);
        DeleteObject(mask);
    }
    // The list handle takes the place of the plain success value 1, also when SHGFI_ICON was asked
    // for too.
    if (flags & SHGFI_SYSICONINDEX) return reinterpret_cast<DWORD_PTR>(list);
    return 1;
}
