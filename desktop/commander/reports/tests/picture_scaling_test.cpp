// A report's picture at the width limit of the HTML page: up to 640 pixels it
// keeps its size, one pixel more and it is scaled down to 640 with its height
// in proportion (whole-number division).
#include "HtmlWriter.h"

#include "CL.h"
#include "GoldenFile.h"

#include <platform/testing.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PictureScaling, AtTheWidthLimitAndOnePixelWider) {
    q5::test::TempRoots roots;
    ASSERT_TRUE(CL::MyCreateDirectory(u"C:\\Reports\\"));
    struct Case {
        int width, height;
        const char* size; // the size attributes expected, computed by hand
    } cases[] = {
        {639, 481, "WIDTH=\"639\" HEIGHT=\"481\""},
        {640, 481, "WIDTH=\"640\" HEIGHT=\"481\""},
        {641, 481, "WIDTH=\"640\" HEIGHT=\"480\""},  // 481 * 640 / 641 = 480.25
        {641, 482, "WIDTH=\"640\" HEIGHT=\"481\""},  // 481.2
        {642, 963, "WIDTH=\"640\" HEIGHT=\"960\""},  // 960.0 exactly
        {1281, 2, ""},  // height 0.999 cut to 0: a picture without size attributes
    };
    for (const Case& c : cases) {
        {
            CPMHTML html;
            ASSERT_TRUE(html.Open(u"C:\\Reports\\Picture"));
            html.Image(u"Diagr000.bmp", c.width, c.height, false, 0);
        }
        const std::string bytes = q5::test::ReadBytes(u"C:\\Reports\\Picture.html");
        const std::string expected = std::string("<table border=\"0\"><img") + (*c.size ? " " : "") + c.size +
                                     " ALIGN=\"left\" BORDER=\"0\" ALT=\"Diagr000.bmp\" src=\"Diagr000.bmp\"></table>";
        EXPECT_NE(bytes.find(expected), std::string::npos) << c.width << " x " << c.height;
    }
}

} // namespace
