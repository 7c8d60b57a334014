// The shell's file information: pictures of files, folders and storage
// cards in the system image lists, the icons made of them, and refusals.
#include <platform/shellapi.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The image at index drawn on a size x size raster of the given colour.
q5::Raster Drawn(HIMAGELIST list, int index, int size, COLORREF back) {
    // The bitmap is filled with the background colour before the picture goes on. ILD_TRANSPARENT
    // leaves the masked pixels alone, so this colour is what comes back for them.
    HBITMAP b = CreateBitmapFromRaster(q5::Raster(size, size, q5::PixelFromColor(back)));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    ImageList_Draw(list, index, dc, 0, 0, ILD_TRANSPARENT);
    q5::Raster out(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) out.Set(x, y, q5::PixelFromColor(GetPixel(dc, x, y)));
    // GetPixel needs the bitmap selected, so the copy is finished first. The old object then goes
    // back before DeleteObject, because GDI does not delete a bitmap still selected into a DC.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(b);
    return out;
}

class ShellIconsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One call makes both Archive and the folder inside it. It has to come before the files,
        // since an ofstream creates no missing directories.
        std::filesystem::create_directories(roots.Instrument() + "/Archive/12_00_00");
        // The upper-case extension makes the text picture depend on matching without regard to
        // case. The unnamed stream closes at the end of the statement, so the file is on disk
        // before a test looks it up.
        std::ofstream(roots.Instrument() + "/Archive/notes.TXT") << "x";
        std::ofstream(roots.Instrument() + "/Archive/data.bin") << "x";
        std::ofstream(roots.Instrument() + "/Archive/run.exe") << "x";
        roots.CreateCard("SD_CARD");
    }
    q5::test::TempRoots roots;
};

TEST_F(ShellIconsTest, PicturesByKindOfPathInTheSmallAndLargeLists) {
    struct Case {
        const char16_t* path;
        UINT flags;
        int picture;
        const char16_t* name;
    } cases[] = {
        {u"\\Archive\\12_00_00", 0, SHELL_ICON_FOLDER, u"12_00_00"},
        {u"\\Archive\\12_00_00\\", SHGFI_OPENICON, SHELL_ICON_FOLDER_OPEN, u"12_00_00"},
        {u"\\Archive\\notes.TXT", 0, SHELL_ICON_TEXT, u"notes.TXT"},
        {u"\\Archive\\data.bin", 0, SHELL_ICON_FILE, u"data.bin"},
        {u"\\Archive\\run.exe", 0, SHELL_ICON_PROGRAM, u"run.exe"},
        {u"\\SD_CARD", 0, SHELL_ICON_CARD, u"SD_CARD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.path));
        for (bool small : {true, false}) {
            SHFILEINFO info{};
            // -1 is no picture's index, so a call that leaves the field alone cannot pass for
            // picture 0.
            info.iIcon = -1;
            // With SHGFI_SYSICONINDEX the result is the handle of the system image list, not just
            // a success value. The size flag changes the list, while the expected index stays the
            // same for both sizes.
            const DWORD_PTR r = SHGetFileInfo(
                c.path, 0, &info, sizeof info,
                c.flags | SHGFI_SYSICONINDEX | SHGFI_DISPLAYNAME | (small ? SHGFI_SMALLICON : 0));
            EXPECT_EQ(reinterpret_cast<HIMAGELIST>(r), q5::ui::SystemImageList(small));
            EXPECT_EQ(info.iIcon, c.picture);
            EXPECT_EQ(CString(info.szDisplayName), CString(c.name));
        }
    }
    // Attributes stand for a path that does not exist.
    SHFILEINFO info{};
    // The directory attribute alone picks the picture and the type name here. Refusals asks for
    // the same path without SHGFI_USEFILEATTRIBUTES and gets 0.
    EXPECT_TRUE(SHGetFileInfo(u"\\no\\such", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                              SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_TYPENAME));
    EXPECT_EQ(info.iIcon, SHELL_ICON_FOLDER);
    EXPECT_EQ(CString(info.szTypeName), CString(u"Папка"));
}

TEST_F(ShellIconsTest, ListsHoldEveryPictureMaskedAndTheLargeOneDoubled) {
    HIMAGELIST small = q5::ui::SystemImageList(true), large = q5::ui::SystemImageList(false);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(small, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    ImageList_GetIconSize(large, &cx, &cy);
    EXPECT_EQ(cx, 32);
    EXPECT_EQ(ImageList_GetImageCount(small), SHELL_ICON_COUNT);
    EXPECT_EQ(ImageList_GetImageCount(large), SHELL_ICON_COUNT);
    for (int i = 0; i < SHELL_ICON_COUNT; ++i) {
        SCOPED_TRACE(i);
        // Drawing one picture on two backgrounds finds its mask: a pixel that comes out equal on
        // both belongs to the picture, one that differs lets the background through.
        const q5::Raster onWhite = Drawn(small, i, 16, RGB(255, 255, 255));
        const q5::Raster onBlack = Drawn(small, i, 16, RGB(0, 0, 0));
        // Some pixels show the background (transparent), most show the picture.
        int clear = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) clear += onWhite.Get(x, y) != onBlack.Get(x, y);
        EXPECT_GT(clear, 0);
        // The limit is 128 of 256 pixels, so at least 129 must be covered by the picture.
        EXPECT_LT(clear, 16 * 16 / 2);
        const q5::Raster big = Drawn(large, i, 32, RGB(0, 0, 0));
        // Integer division sends each 2 x 2 block of the large picture to one small pixel: (4, 30)
        // and (5, 31) both compare with (2, 15). Both are drawn on black, so transparent pixels
        // must match too.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) ASSERT_EQ(big.Get(x, y), onBlack.Get(x / 2, y / 2)) << x << "," << y;
    }
    // The pictures differ from one another.
    for (int i = 0; i < SHELL_ICON_COUNT; ++i)
        for (int j = i + 1; j < SHELL_ICON_COUNT; ++j)
            EXPECT_FALSE(Drawn(small, i, 16, 0) == Drawn(small, j, 16, 0)) << i << " " << j;
}

TEST_F(ShellIconsTest, IconOfThePictureDrawsAsTheListDoes) {
    SHFILEINFO info{};
    ASSERT_TRUE(SHGetFileInfo(u"\\Archive\\12_00_00", 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON));
    ASSERT_NE(info.hIcon, nullptr);
    EXPECT_EQ(info.iIcon, SHELL_ICON_FOLDER);
    // The green matches the colour given to Drawn below, so the comparison covers the icon's
    // transparent pixels as well as its painted ones.
    HBITMAP b = CreateBitmapFromRaster(q5::Raster(16, 16, q5::PixelFromColor(RGB(0, 128, 0))));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    DrawIcon(dc, 0, 0, info.hIcon);
    const q5::Raster expected = Drawn(q5::ui::SystemImageList(true), SHELL_ICON_FOLDER, 16, RGB(0, 128, 0));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(q5::PixelFromColor(GetPixel(dc, x, y)), expected.Get(x, y)) << x << "," << y;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(b);
    // SHGFI_ICON hands the icon over to the caller, who must destroy it.
    EXPECT_TRUE(DestroyIcon(info.hIcon));
}

TEST_F(ShellIconsTest, Refusals) {
    SHFILEINFO info{};
    // Each call has one thing wrong: a missing path with no attributes to stand for it, no
    // structure, a size one byte short, no path. Archive exists from SetUp, so the two middle
    // refusals come from the arguments and not from the path.
    EXPECT_EQ(SHGetFileInfo(u"\\no\\such", 0, &info, sizeof info, SHGFI_SYSICONINDEX), 0u);
    EXPECT_EQ(SHGetFileInfo(u"\\Archive", 0, nullptr, sizeof info, SHGFI_SYSICONINDEX), 0u);
    EXPECT_EQ(SHGetFileInfo(u"\\Archive", 0, &info, sizeof info - 1, SHGFI_SYSICONINDEX), 0u);
    EXPECT_EQ(SHGetFileInfo(nullptr, 0, &info, sizeof info, SHGFI_SYSICONINDEX), 0u);
}

} // namespace
