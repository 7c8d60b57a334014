// Whole pictures of the graph frame and the chronogram scenes, compared with
// the reference images in the test data folder. Q5_UPDATE_REFERENCE=1
// rewrites the references; Q5_WRITE_PNG=<folder> also writes what was drawn
// there, for looking at it.
#include "Scenes.h"
#include "plot_fixture.h"
#include <platform/reference_image.h>

#include <string>

namespace {

using q5::test::PlotTest;
using q5::test::PumpAll;

class ReferenceImageTest : public PlotTest {
protected:
    void Check(const std::string& name) {
        RedrawWindow(m_parentWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpAll();
        q5::test::ExpectLikeReference(*q5::ui::GetScreen(), name);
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
