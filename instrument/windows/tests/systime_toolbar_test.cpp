// "SysTime.ini" and the command bar's type-241 resource.
#include "BDialog.h"
#include "CL.h"
#include "QentisFixture.h"

#include <vector>

using namespace qentis_test;

namespace {

using SysTime = QentisTest;

// Returns an empty vector when the file can't be opened, so a missing file and an empty one look
// alike here; the caller's size check catches both.
std::vector<BYTE> FileBytes(const CString& path) {
    CFile f;
    if (!f.Open(path, CFile::modeRead))
        return {};
    std::vector<BYTE> b(std::size_t(f.GetLength()));
    f.Read(b.data(), UINT(b.size()));
    return b;
}

// Fills the file with 1, 2, 3 and so on, so a reader that takes the first two bytes as the year
// gets 0x0201 and not 0. The zero checks below depend on that.
void WriteBytes(const CString& path, std::size_t n) {
    std::vector<BYTE> b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = BYTE(i + 1);
    CL::SaveIniFileFullFN(path, b.data(), UINT(n));
}

TEST_F(SysTime, RecordIsWrittenByteForByte) {
    g->m_ProductVersion = 0x01020304;
    g->m_FileVersion = 0x05060708;
    // SYSTEMTIME runs year, month, day of week, day, hour, minute, second, milliseconds, two bytes
    // each. The day 14 is therefore the fourth word and lands in byte 6; the day of week is left
    // at 0.
    const SYSTEMTIME start{2026, 3, 0, 14, 10, 20, 30, 0};
    const CString path = u"\\SysTime.ini";
    ASSERT_TRUE(CBDialog::SaveSysTime0(g.get(), path, start));
    const std::vector<BYTE> b = FileBytes(path);
    ASSERT_EQ(b.size(), 32u);
    EXPECT_EQ(b[0], 0xEA);  // 2026
    EXPECT_EQ(b[1], 0x07);
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(b[6], 14);
    // The product version comes first, then the file version, each with its low byte first:
    // 0x01020304 is stored as 4, 3, 2, 1.
    EXPECT_EQ((std::vector<BYTE>(b.begin() + 16, b.begin() + 24)),
              (std::vector<BYTE>{4, 3, 2, 1, 8, 7, 6, 5}));
    EXPECT_EQ(b[30], 0xA0);
    EXPECT_EQ(b[31], 0xA0);

    SYSTEMTIME back{};
    std::int32_t product = 0, file = 0;
    // Starting at 9 makes an output that the reader never filled stand out.
    WORD v1 = 9, v2 = 9, v3 = 9;
    ASSERT_TRUE(CBDialog::ReadSysTimeAndVers(path, back, &product, &file, &v1, &v2, &v3));
    EXPECT_EQ(back.wYear, 2026);
    EXPECT_EQ(back.wSecond, 30);
    EXPECT_EQ(product, 0x01020304);
    EXPECT_EQ(file, 0x05060708);
    EXPECT_EQ(v1, g->m_PowerTank.US_DSPVers()) << "the module's versions as the state holds them";
    SYSTEMTIME only{};
    ASSERT_TRUE(CBDialog::ReadSysTimeOnly(path, only));
    EXPECT_EQ(only.wMinute, 20);
}

TEST_F(SysTime, FullReaderNeedsExactly32BytesTimeReaderAtLeast16) {
    struct Row {
        std::size_t size;
        bool full, timeOnly;
    } rows[] = {{32, true, true}, {33, false, true}, {31, false, true}, {16, false, true}, {15, false, false},
                {0, false, false}};
    for (const Row& r : rows) {
        const CString path = u"\\T.ini";
        ::DeleteFile(path);
        // Size 0 stands for no file at all: the old one is deleted above and none is written.
        if (r.size)
            WriteBytes(path, r.size);
        SYSTEMTIME st{};
        // Starts at -1 so that a refused read shows it really wrote 0 and didn't just leave the
        // argument alone.
        std::int32_t product = -1;
        EXPECT_EQ(CBDialog::ReadSysTimeAndVers(path, st, &product), r.full) << r.size;
        EXPECT_EQ(st.wYear != 0, r.full) << r.size;
        if (!r.full) {
            EXPECT_EQ(product, 0) << "zeros, size " << r.size;
        }
        SYSTEMTIME t{};
        EXPECT_EQ(CBDialog::ReadSysTimeOnly(path, t), r.timeOnly) << r.size;
        EXPECT_EQ(t.wYear != 0, r.timeOnly) << r.size;
    }
    // Every field starts at 1, so the zero year below proves that a failed read clears the
    // caller's structure.
    SYSTEMTIME missing{1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(CBDialog::ReadSysTimeOnly(u"\\none.ini", missing));
    EXPECT_EQ(missing.wYear, 0);
}

class CommandBar : public QentisTest {
protected:
    // The base fixture is set up first and torn down last, because the windows are created and
    // destroyed while it is in force.
    void SetUp() override {
        QentisTest::SetUp();
        parent.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr);
        ASSERT_TRUE(bar.Create(&parent, 0x50002800, 0xE800));
        // The check set is handed over before any toolbar is loaded; the resource test then
        // expects the check style on these ids straight after LoadToolBar.
        const UINT checks[] = {ID_HAND_DEFECT, ID_HAND_ERROR, ID_PAUSE};
        bar.SetCheckButtons(3, checks);
    }
    void TearDown() override {
        bar.DestroyWindow();
        parent.DestroyWindow();
        QentisTest::TearDown();
    }
    CWnd parent;
    CPMCommandBar bar;
};

TEST_F(CommandBar, ResourceGivesButtonsSeparatorsTakeNoImage) {
    ASSERT_TRUE(bar.LoadToolBar(kToolBar));
    CToolBarCtrl& ctrl = bar.GetToolBarCtrl();
    const UINT ids[] = {32786, 0, 32785, 32781, 32782, 32775, 1495, 32787, 1002};
    ASSERT_EQ(ctrl.GetButtonCount(), 9);
    // Counts real buttons and skips separators. With the separator at position 1, the button at
    // position 2 has image 1, and nine entries end with the count at 8.
    int image = 0;
    for (int i = 0; i < 9; ++i) {
        TBBUTTON b{};
        ASSERT_TRUE(ctrl.GetButton(i, &b));
        EXPECT_EQ(b.fsState, TBSTATE_ENABLED) << i;
        if (ids[i] == 0) {
            EXPECT_EQ(b.fsStyle, TBSTYLE_SEP);
            EXPECT_EQ(b.iBitmap, 6) << "a separator is 6 pixels wide";
            continue;
        }
        EXPECT_EQ(b.idCommand, int(ids[i]));
        EXPECT_EQ(b.iBitmap, image++) << i;
        EXPECT_EQ(b.fsStyle, bar.IsCheckButton(ids[i]) ? TBSTYLE_CHECK : TBSTYLE_BUTTON) << i;
    }
    EXPECT_EQ(image, 8);
    EXPECT_TRUE(bar.IsCheckButton(ID_PAUSE));
    EXPECT_FALSE(bar.IsCheckButton(ID_GENERAL_SETUP));
    const DWORD size = ctrl.GetButtonSize();
    EXPECT_EQ(LOWORD(size), 23);
    EXPECT_EQ(HIWORD(size), 22);
}

TEST_F(CommandBar, MissingResourceOrBitmapFails) {
    EXPECT_FALSE(bar.LoadToolBar(4242));
    // Id 4243 gets a toolbar resource with two commands but no bitmap, so this failure has another
    // cause than that of 4242, which has no resource.
    q5::ui::RegisterToolBarResource(reinterpret_cast<const void*>(&RegisterFixtureResources), 4243, 16, 15, {1, 2});
    EXPECT_FALSE(bar.LoadToolBar(4243)) << "no bitmap of the same id";
}

TEST_F(CommandBar, HoverSkipsHiddenButtons) {
    ASSERT_TRUE(bar.LoadToolBar(kToolBar));
    bar.GetToolBarCtrl().HideButton(32786);
    // A hidden button keeps its place in the list and is flagged, so indexes still match the
    // toolbar positions: 0 is the hidden button, 1 the separator with id 0.
    const std::vector<HoverButton> seen = bar.HoverButtons();
    ASSERT_EQ(seen.size(), 9u);
    EXPECT_TRUE(seen[0].hidden);
    EXPECT_EQ(seen[1].id, 0);
    EXPECT_EQ(seen[2].width, 23);
}

} // namespace
