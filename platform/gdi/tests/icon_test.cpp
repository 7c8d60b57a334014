// Icons and cursors: drawing through the mask, stretching, resources by id,
// the standard shapes, and bitmaps through LoadImage.
#include <platform/gdi.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Raster pixels hold 0xRRGGBB, whereas RGB() builds a COLORREF with red in the low byte, so the
// two forms of one colour are different numbers.
constexpr std::uint32_t kIconBack = 0x808080;
constexpr std::uint32_t kIconRed = 0xFF0000;
constexpr std::uint32_t kIconBlue = 0x0000FF;

// A 4 x 4 icon: red with a blue middle, the left column transparent.
q5::Raster Picture() {
    q5::Raster p(4, 4, kIconRed);
    p.Set(1, 1, kIconBlue);
    p.Set(2, 2, kIconBlue);
    return p;
}
// White marks a transparent pixel and black an opaque one. Picture is red in the left column too,
// so only the mask can keep that column from showing.
q5::Raster Mask() {
    q5::Raster m(4, 4, 0);
    for (int y = 0; y < 4; ++y) m.Set(0, y, 0xFFFFFF);
    return m;
}

// The raster as rows: 'R' red, 'B' blue, '.' background, '?' else.
std::string Rows(const q5::Raster& r) {
    std::string s;
    for (int y = 0; y < r.Height(); ++y) {
        for (int x = 0; x < r.Width(); ++x) {
            const std::uint32_t p = r.Get(x, y);
            // Black and white also become '?', so image or mask pixels that leak into a drawing
            // fail the comparison instead of passing for background.
            s += p == kIconRed ? 'R' : p == kIconBlue ? 'B' : p == kIconBack ? '.' : '?';
        }
        // The newline counts towards offsets: in a 6-wide raster row y starts at 7 * y, so
        // substr(7, 6) is the second row.
        s += '\n';
    }
    return s;
}

class Icons : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture and the DC share this raster, so tests read the drawn pixels directly. At 6
        // x 6 it leaves a one-pixel border round the 4 x 4 icon drawn at (1, 1).
        raster = std::make_shared<q5::Raster>(6, 6, kIconBack);
        dc = q5::CreateRasterDC(raster);
        const q5::Raster mask = Mask();
        q5::RegisterIconResource(700, Picture(), &mask);
    }
    void TearDown() override { DeleteDC(dc); }
    std::shared_ptr<q5::Raster> raster;
    HDC dc = nullptr;
};

TEST_F(Icons, DrawIconKeepsTheBackgroundUnderTheMask) {
    HICON icon = LoadIcon(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(700));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(q5::GetIconSize(icon).cx, 4);
    ASSERT_TRUE(DrawIcon(dc, 1, 1, icon));
    // The blue icon pixel (1, 1) lands at (2, 2) and (2, 2) at (3, 3), while the icon's column 0
    // leaves raster column 1 untouched.
    EXPECT_EQ(Rows(*raster), "......\n"
                             "..RRR.\n"
                             "..BRR.\n"
                             "..RBR.\n"
                             "..RRR.\n"
                             "......\n");
}

TEST_F(Icons, DrawIconExStretchesAndDrawsMaskOrImageAlone) {
    HICON icon = LoadIcon(nullptr, MAKEINTRESOURCE(700));
    // Twice the size, clipped by the raster.
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, 8, 8, 0, nullptr, DI_NORMAL));
    // Each icon pixel covers 2 x 2, so the blue (1, 1) fills columns and rows 2 to 3. The icon's
    // last column and row would start at 6, outside the raster.
    EXPECT_EQ(Rows(*raster), "..RRRR\n"
                             "..RRRR\n"
                             "..BBRR\n"
                             "..BBRR\n"
                             "..RRBB\n"
                             "..RRBB\n");
    raster->Fill(kIconBack);
    // The image alone is a copy: black where transparent.
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_IMAGE));
    EXPECT_EQ(raster->Get(0, 0), 0u);
    // Red at x = 1 also shows that a size of 0 x 0 draws at the icon's own size: doubled, this
    // pixel would still belong to the black column.
    EXPECT_EQ(raster->Get(1, 0), kIconRed);
    raster->Fill(kIconBack);
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_MASK));
    EXPECT_EQ(raster->Get(0, 0), 0xFFFFFFu);
    EXPECT_EQ(raster->Get(1, 0), 0u);
    EXPECT_FALSE(DrawIcon(dc, 0, 0, reinterpret_cast<HICON>(0x1234)));
}

TEST_F(Icons, StandardShapesAreSharedAndProgramIconsNeedTheirId) {
    struct Case {
        HINSTANCE instance;
        LPCWSTR name;
        bool found;
    } cases[] = {
        {nullptr, IDI_HAND, true},
        {nullptr, IDI_QUESTION, true},
        {nullptr, IDI_APPLICATION, true},
        {reinterpret_cast<HINSTANCE>(1), IDI_HAND, false},  // a module's own icons only
        {nullptr, MAKEINTRESOURCE(701), false},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadIcon(c.instance, c.name) != nullptr, c.found);
    HICON hand = LoadIcon(nullptr, IDI_ERROR);
    EXPECT_EQ(hand, LoadIcon(nullptr, IDI_HAND));
    EXPECT_TRUE(DestroyIcon(hand));
    EXPECT_TRUE(DrawIcon(dc, 0, 0, hand));  // a shared icon outlives DestroyIcon
    // The stop sign is red in the middle, transparent in the corner.
    auto big = std::make_shared<q5::Raster>(32, 32, kIconBack);
    HDC bigDc = q5::CreateRasterDC(big);
    DrawIcon(bigDc, 0, 0, hand);
    // The raster outlives its DC through the shared pointer, so its pixels can still be read
    // below.
    DeleteDC(bigDc);
    EXPECT_EQ(big->Get(0, 0), kIconBack);
    EXPECT_EQ(big->Get(4, 16), 0xC80000u);

    // Unlike the shared icon, the copy belongs to the caller: the first DestroyIcon ends it, and
    // the handle is then refused both for a second destroy and for drawing.
    HICON copy = CopyIcon(hand);
    ASSERT_NE(copy, hand);
    EXPECT_TRUE(DestroyIcon(copy));
    EXPECT_FALSE(DestroyIcon(copy));
    EXPECT_FALSE(DrawIcon(dc, 0, 0, copy));

    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    EXPECT_EQ(q5::GetStandardCursorId(wait), 32514u);
    EXPECT_EQ(q5::GetStandardCursorId(LoadCursor(nullptr, IDC_ARROW)), 32512u);
    // IDC_ARROW and IDI_APPLICATION are both number 32512, so cursors and icons must be looked up
    // separately.
    EXPECT_NE(reinterpret_cast<void*>(LoadCursor(nullptr, IDC_ARROW)), reinterpret_cast<void*>(LoadIcon(nullptr, IDI_APPLICATION)));
}

TEST_F(Icons, IconInfoRoundTripsThroughCreateIconIndirect) {
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(LoadIcon(nullptr, MAKEINTRESOURCE(700)), &info));
    EXPECT_TRUE(info.fIcon);
    // An icon's hot spot is its centre, here 4 / 2 = 2.
    EXPECT_EQ(info.xHotspot, 2u);
    HICON again = CreateIconIndirect(&info);
    // GetIconInfo hands the caller new bitmaps. Deleting them before the drawing below proves that
    // the new icon keeps its own pixels.
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    ASSERT_NE(again, nullptr);
    DrawIcon(dc, 1, 1, again);
    EXPECT_EQ(Rows(*raster).substr(7, 6), "..RRR.");
    DestroyIcon(again);

    // A cursor of the program keeps its hot spot.
    const q5::Raster mask = Mask();
    // The hot spot (3, 1) is off centre, so the default (2, 2) could not pass for it.
    q5::RegisterCursorResource(702, Picture(), &mask, POINT{3, 1});
    ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(LoadCursor(nullptr, MAKEINTRESOURCE(702))), &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 3u);
    EXPECT_EQ(info.yHotspot, 1u);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
}

TEST_F(Icons, FilesBecomeIconsWithAKeyColourAndBitmapsThroughLoadImage) {
    q5::test::TempRoots roots;
    // The file is written under the mapped host path, while LoadImage below gets the Windows path
    // and must reach the same file.
    const std::string path = q5::MapPath(u"\\pic.bmp");
    q5::Raster file(2, 2, kIconBlue);
    file.Set(0, 0, kIconRed);
    ASSERT_TRUE(q5::WriteBmpFile(file, 24, path));
    ASSERT_TRUE(q5::RegisterIconResourceFile(703, path, RGB(0, 0, 255)));
    ASSERT_FALSE(q5::RegisterIconResourceFile(704, path + ".none"));
    DrawIcon(dc, 0, 0, LoadIcon(nullptr, MAKEINTRESOURCE(703)));
    // The top row of the file is red, blue. Blue is the key colour and turns transparent, and the
    // third column lies outside the 2 x 2 icon.
    EXPECT_EQ(Rows(*raster).substr(0, 3), "R..");

    // A bitmap from a Windows path, stretched to 4 x 2.
    HBITMAP bmp = static_cast<HBITMAP>(LoadImage(nullptr, u"\\pic.bmp", 0, 4, 2, LR_LOADFROMFILE));
    ASSERT_NE(bmp, nullptr);
    BITMAP bm{};
    GetObject(bmp, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmHeight, 2);
    // Doubling the width makes source column 0 cover 0 to 1 and column 1 cover 2 to 3, so red
    // meets blue between x = 1 and x = 2.
    EXPECT_EQ(CBitmap::FromHandle(bmp)->GetRaster()->Get(1, 0), kIconRed);
    EXPECT_EQ(CBitmap::FromHandle(bmp)->GetRaster()->Get(2, 0), kIconBlue);
    DeleteObject(bmp);
    EXPECT_EQ(LoadImage(nullptr, u"\\none.bmp", 0, 0, 0, LR_LOADFROMFILE), nullptr);

    q5::RegisterBitmapResource(705, file);
    bmp = static_cast<HBITMAP>(LoadImage(nullptr, MAKEINTRESOURCE(705), 0, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(CBitmap::FromHandle(bmp)->GetRaster()->Get(0, 0), kIconRed);
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(bmp, sizeof(ds), &ds), int(sizeof(ds)));  // a real section, rows readable
    ASSERT_NE(ds.dsBm.bmBits, nullptr);
    // Index 1 is the second pixel of the first stored row, which is blue in both rows of the file.
    EXPECT_EQ(static_cast<const std::uint32_t*>(ds.dsBm.bmBits)[1], kIconBlue);
    DeleteObject(bmp);
    // Type 1 is IMAGE_ICON, so the id is looked up among the icons; the 0 passed above is
    // IMAGE_BITMAP.
    EXPECT_NE(LoadImage(nullptr, MAKEINTRESOURCE(700), 1, 0, 0, 0), nullptr);
    EXPECT_NE(LoadImage(nullptr, IDC_WAIT, IMAGE_CURSOR, 0, 0, LR_SHARED), nullptr);
}

} // namespace
