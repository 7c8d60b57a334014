// The comparison of a window's screen with its help picture: the same window
// stored again gives the same picture, and so does a clock that moved on;
// a wider graph, a caption button more or the content moved does not.
#include "PictureCompare.h"

#include <platform/dc.h>
#include <platform/gdi.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A window of the instrument's screen: caption, a line of values with the
// session's clock, a spectrum of one-pixel columns over a black graph.
struct WindowLook {
    int spectrumColumns = 537; // 403 of the picture's 480 pixels
    bool closeBox = false;
    const char16_t* clock = u"17/12/26 06:29:59";
    int shift = 0; // the content moved to the right
};

q5::Raster DrawWindow(const WindowLook& look) {
    auto raster = std::make_shared<q5::Raster>(640, 480, 0xD4D0C8);
    CDC dc;
    dc.Attach(q5::CreateRasterDC(raster));
    CFont font;
    font.CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg");
    CFont* old = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.FillSolidRect(0, 0, 640, 20, RGB(10, 36, 106));
    dc.SetTextColor(RGB(255, 255, 255));
    dc.TextOut(4, 3, u"Каналы ТЧ", 9);
    for (int box = 0; box < (look.closeBox ? 2 : 1); ++box) {
        const int left = 600 + box * 20;
        dc.FillSolidRect(left, 2, 16, 16, RGB(212, 208, 200));
        dc.SetTextColor(RGB(0, 0, 0));
        dc.TextOut(left + 4, 3, box == 0 ? u"?" : u"x", 1);
    }
    const int x = 8 + look.shift;
    dc.SetTextColor(RGB(0, 0, 0));
    const std::u16string clock = look.clock;
    dc.TextOut(x + 200, 26, clock.c_str(), int(clock.size()));
    const char16_t* rows[] = {u"Частота,Гц=1020.0", u"Сигнал,дБм0=-10.0", u"Сиг/Шум,дБ=71.3"};
    for (int i = 0; i < 3; ++i)
        dc.TextOut(x, 50 + 18 * i, rows[i], int(std::char_traits<char16_t>::length(rows[i])));
    dc.FillSolidRect(x, 120, 624, 320, RGB(0, 0, 0));
    for (int c = 0; c < look.spectrumColumns; ++c)
        dc.FillSolidRect(x + 4 + c, 430 - (40 + (c * 37) % 250), 1, 40 + (c * 37) % 250, RGB(255, 255, 255));
    dc.SelectObject(old);
    dc.DeleteDC();
    return *raster;
}

helpshots::RgbPicture Stored(const WindowLook& look, const std::string& file) {
    return helpshots::AsStored(helpshots::CutAndScale(DrawWindow(look), helpshots::Crop()), file);
}

TEST(HelpPictureCompare, TellsAChangedWindowFromTheSameWindowStoredAgain) {
    q5::test::TempRoots roots;
    const helpshots::RgbPicture help = Stored(WindowLook(), roots.Root() + "/help.jpg");
    ASSERT_EQ(help.width, 480);
    ASSERT_EQ(help.height, 360);
    struct Case {
        const char* what;
        WindowLook look;
        bool same;
    } cases[] = {
        {"the same window", WindowLook(), true},
        {"its clock moved on", {537, false, u"17/12/26 06:30:07"}, true},
        {"another day", {537, false, u"01/01/27 23:58:41"}, true},
        {"the spectrum over 473 of 480 pixels", {631, false, u"17/12/26 06:29:59"}, false},
        {"a close box in the caption", {537, true, u"17/12/26 06:29:59"}, false},
        {"the content 6 pixels to the right", {537, false, u"17/12/26 06:29:59", 6}, false},
    };
    for (const Case& c : cases) {
        const helpshots::PictureDifference d =
            helpshots::ComparePictures(Stored(c.look, roots.Root() + "/drawn.jpg"), help);
        EXPECT_EQ(d.Same(), c.same) << c.what << ": " << d.Describe();
    }
}

TEST(HelpPictureCompare, CutsAndScalesAsTheHelpPicturesAreMade) {
    // 8 x 4: a white 2 x 2 square at (4, 1) on grey, a red pixel at the corner.
    q5::Raster screen(8, 4, 0x808080);
    screen.Set(7, 3, 0xFF0000);
    for (int y = 1; y < 3; ++y)
        for (int x = 4; x < 6; ++x)
            screen.Set(x, y, 0xFFFFFF);
    helpshots::Crop crop;
    // Half as wide: each pixel the mean of two by two of the screen's.
    helpshots::RgbPicture half = helpshots::CutAndScale(screen, crop, 4);
    ASSERT_EQ(half.width, 4);
    ASSERT_EQ(half.height, 2);
    EXPECT_EQ(half.At(2, 0)[0], (0x80 * 2 + 0xFF * 2 + 2) / 4);
    EXPECT_EQ(half.At(3, 1)[0], (0x80 * 3 + 0xFF + 2) / 4);
    EXPECT_EQ(half.At(3, 1)[1], (0x80 * 3 + 2) / 4);
    EXPECT_EQ(half.At(0, 0)[0], 0x80);
    // Three pixels from eight: thirds of pixels at the seams.
    helpshots::RgbPicture third = helpshots::CutAndScale(screen, crop, 3);
    ASSERT_EQ(third.width, 3);
    ASSERT_EQ(third.height, 2); // 4 * 3 / 8 = 1.5, rounded up
    // A rectangle, and the box of what differs from the top-left pixel.
    ASSERT_TRUE(helpshots::ParseCrop({"4", "1", "2", "2"}, crop));
    helpshots::RgbPicture square = helpshots::CutAndScale(screen, crop);
    ASSERT_EQ(square.width, 2);
    EXPECT_EQ(square.At(1, 1)[2], 0xFF);
    ASSERT_TRUE(helpshots::ParseCrop({"auto"}, crop));
    helpshots::RgbPicture box = helpshots::CutAndScale(screen, crop);
    EXPECT_EQ(box.width, 4);
    EXPECT_EQ(box.height, 3);
    ASSERT_TRUE(helpshots::ParseCrop({"6", "0", "4", "4"}, crop));
    EXPECT_EQ(helpshots::CutAndScale(screen, crop).width, 0) << "a rectangle beyond the screen";
}

} // namespace
