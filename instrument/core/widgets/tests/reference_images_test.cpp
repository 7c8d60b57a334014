// Whole pictures of the graph frame and the chronogram scenes, compared with
// the reference images in the test data folder. Q5_UPDATE_REFERENCE=1
// rewrites the references; Q5_WRITE_PNG=<folder> also writes what was drawn
// there, for looking at it.
#include "Scenes.h"
#include "plot_fixture.h"

#include <cstdlib>
#include <string>

namespace {

using q5::test::PlotTest;
using q5::test::PumpAll;

class ReferenceImageTest : public PlotTest {
protected:
    void Check(const std::string& name) {
        RedrawWindow(m_parentWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpAll();
        const q5::Raster shot = *q5::ui::GetScreen();
        const std::string reference = std::string(Q5_TEST_DATA_DIR) + "/" + name + ".png";
        if (const char* dir = std::getenv("Q5_WRITE_PNG")) q5::WritePngFile(shot, std::string(dir) + "/" + name + ".png");
        if (std::getenv("Q5_UPDATE_REFERENCE")) {
            ASSERT_TRUE(q5::WritePngFile(shot, reference));
            return;
        }
        std::vector<std::uint8_t> bytes;
        {
            FILE* f = std::fopen(reference.c_str(), "rb");
            ASSERT_NE(f, nullptr) << reference << " is missing: run with Q5_UPDATE_REFERENCE=1";
            std::uint8_t buf[65536];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
            std::fclose(f);
        }
        q5::Raster expected;
        ASSERT_TRUE(q5::ReadPng(bytes, expected));
        ASSERT_EQ(expected.Width(), shot.Width());
        ASSERT_EQ(expected.Height(), shot.Height());
        int differing = 0;
        for (int y = 0; y < shot.Height(); ++y)
            for (int x = 0; x < shot.Width(); ++x) differing += expected.Get(x, y) != shot.Get(x, y);
        EXPECT_EQ(differing, 0) << name << ": pixels differ from the reference";
    }
};

TEST_F(ReferenceImageTest, GraphFrameWithTwoPaintersAndAllControls) {
    auto scene = q5demo::MakeGraphFrameScene(&m_parent, &m_font);
    Check("graph_frame");
}

TEST_F(ReferenceImageTest, Chronogram) {
    auto scene = q5demo::MakeChronogramScene(&m_parent, &m_font);
    Check("chronogram");
}

TEST_F(ReferenceImageTest, CheckWindows) {
    auto scene = q5demo::MakeCheckWindowScene(&m_parent, &m_font);
    Check("check_window");
}

TEST_F(ReferenceImageTest, KeypadOverANumericEntry) {
    auto scene = q5demo::MakeKeypadScene(&m_parent, &m_font);
    Check("keypad");
}

TEST_F(ReferenceImageTest, ColouredList) {
    auto scene = q5demo::MakeColouredListScene(&m_parent, &m_font);
    Check("coloured_list");
}

} // namespace
