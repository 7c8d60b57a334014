// The colour tool bar: buttons and separators from a tool-bar resource, the
// washed-out images of disabled buttons, and the hover report over visible
// buttons only.
#include <ColorToolBarCtrl.h>

#include <platform/dc.h>
#include <platform/gdiobj.h>
#include <platform/imagelist.h>
#include <platform/toolbar.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(ColorToolBar, WashedOutImages) {
    EXPECT_EQ(WashOut(RGB(0, 128, 255)), RGB(40, 128, 215));
    EXPECT_EQ(WashOut(RGB(39, 40, 216)), RGB(40, 40, 215));
}

// A parent that records the hover reports of its tool bar.
class HoverParent : public CWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> reports;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_CHILD_HOVER) {
            reports.emplace_back(w, l);
            return 0;
        }
        return CWnd::WindowProc(msg, w, l);
    }
};

class ToolBar : public ::testing::Test {
protected:
    ToolBar() {
        m_parent.CreateEx(0, nullptr, u"P", WS_POPUP | WS_VISIBLE, 0, 0, 400, 100, nullptr, nullptr);
        EXPECT_TRUE(m_bar.CreateBar(&m_parent, 129, CCS_TOP));
        EXPECT_EQ(m_bar.m_dwStyle, DWORD(0x50000B00 | CCS_TOP));
    }
    ~ToolBar() override {
        m_bar.DestroyWindow();
        m_parent.DestroyWindow();
    }
    // The colour of the image at (x, y) in a list, drawn on white.
    static COLORREF ImagePixel(HIMAGELIST list, int image, int x, int y) {
        auto raster = std::make_shared<q5::Raster>(16, 16, 0xFFFFFF);
        HDC dc = q5::CreateRasterDC(raster);
        ImageList_Draw(list, image, dc, 0, 0, ILD_TRANSPARENT);
        DeleteDC(dc);
        const uint32_t p = raster->Get(x, y);
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    HoverParent m_parent;
    CColorToolBarCtrl m_bar;
};

// Two buttons, a separator that takes no image, a third button; the
// disabled list holds the same images with their channels in 40..215, the
// mask colour (pixel 0, 0) left transparent.
TEST_F(ToolBar, LoadsButtonsAndWashedOutImages) {
    q5::ui::RegisterToolBarResource(reinterpret_cast<const void*>(&WashOut), 7001, 16, 16, {1001, 1002, 0, 1003});
    q5::Raster bitmap(48, 16, 0xFF00FF); // magenta: the mask colour
    for (int x = 0; x < 48; ++x)
        for (int y = 4; y < 12; ++y)
            bitmap.Set(x, y, x < 16 ? 0x000000 : x < 32 ? 0xFFFFFF : 0x1080F0);
    q5::RegisterBitmapResource(7001, bitmap);
    ASSERT_TRUE(m_bar.LoadToolBar(7001));
    ASSERT_EQ(m_bar.GetButtonCount(), 4);
    TBBUTTON separator{};
    m_bar.GetButton(2, &separator);
    EXPECT_EQ(separator.fsStyle, BYTE(TBSTYLE_SEP));
    EXPECT_EQ(separator.iBitmap, 8);
    TBBUTTON third{};
    m_bar.GetButton(3, &third);
    EXPECT_EQ(third.idCommand, 1003);
    EXPECT_EQ(third.iBitmap, 2);
    EXPECT_EQ(m_bar.m_sizeImage, CSize(16, 16));

    const auto normal = HIMAGELIST(m_bar.SendMessage(TB_GETIMAGELIST));
    const auto disabled = HIMAGELIST(m_bar.SendMessage(TB_GETDISABLEDIMAGELIST));
    ASSERT_TRUE(normal && disabled);
    EXPECT_EQ(ImageList_GetImageCount(disabled), 3);
    struct Case {
        int image;
        COLORREF normal, disabled;
    } cases[] = {{0, RGB(0, 0, 0), RGB(40, 40, 40)},
                 {1, RGB(255, 255, 255), RGB(215, 215, 215)},
                 {2, RGB(0x10, 0x80, 0xF0), RGB(40, 0x80, 215)}};
    for (const auto& c : cases) {
        EXPECT_EQ(ImagePixel(normal, c.image, 8, 8), c.normal) << c.image;
        EXPECT_EQ(ImagePixel(disabled, c.image, 8, 8), c.disabled) << c.image;
        EXPECT_EQ(ImagePixel(disabled, c.image, 8, 1), RGB(255, 255, 255)) << "the mask stays transparent";
    }
}

TEST_F(ToolBar, MissingResourcesFail) {
    EXPECT_FALSE(m_bar.LoadToolBar(7999));
    q5::ui::RegisterToolBarResource(reinterpret_cast<const void*>(&WashOut), 7002, 16, 16, {1001});
    EXPECT_FALSE(m_bar.LoadToolBar(7002)) << "no bitmap of that id";
}

// Buttons of 23 pixels in one row; a hidden button is never reported and
// the pointer between two buttons reports the one whose right edge is at or
// right of it.
TEST_F(ToolBar, HoverSkipsHiddenButtons) {
    const UINT ids[] = {1001, 1002, 1003};
    ASSERT_TRUE(m_bar.AddButtons(ids, 3));
    m_bar.SetSizes(CSize(23, 23), CSize(16, 16));
    CRect first;
    m_bar.GetItemRect(0, &first);
    const int w = first.Width();
    ASSERT_GT(w, 0);
    struct Case {
        bool hideSecond;
        int x;
        int expected; // command, -1 for none
    } cases[] = {
        {false, first.left, -1}, // the left edge belongs to no button
        {false, first.left + 1, 1001},
        {false, first.right, 1001},
        {false, first.right + 1, 1002},
        {true, first.right + 1, 1003}, // the hidden button takes no room
        {true, first.left + 2 * w + 1, -1},
        {false, first.left + 2 * w + 1, 1003},
    };
    for (const auto& c : cases) {
        m_bar.HideButton(1002, c.hideSecond);
        m_parent.reports.clear();
        m_bar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(c.x, 5));
        if (c.expected < 0) {
            EXPECT_TRUE(m_parent.reports.empty()) << c.x << " " << c.hideSecond;
            continue;
        }
        ASSERT_EQ(m_parent.reports.size(), 1u) << c.x << " " << c.hideSecond;
        EXPECT_EQ(int(m_parent.reports[0].first), c.expected) << c.x << " " << c.hideSecond;
        const int slot = c.expected == 1003 && c.hideSecond ? 1 : c.expected - 1001;
        EXPECT_EQ(int(m_parent.reports[0].second), first.left + slot * w + w / 2);
    }
}

} // namespace
