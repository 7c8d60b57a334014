/*
 * Checks how text is broken into display lines, how hits are located in those lines, and how a
 * part's entries are stacked into a page. Fixed character sizes replace real fonts, so the
 * expected positions can be worked out by hand. The page tests share a fixture that parses the
 * text and then lays it out; its fold states, pictures and page live on between layouts of one
 * test, and several tests depend on that.
 */
#include "JpegEncode.h"
#include "PageLayout.h"
#include "TextLines.h"

#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Cuts the display lines out of the text by start and length. Blanks and grave accents used up by
// a break belong to no line and so do not show. The offsets refer to the string that was broken,
// so that same string must be passed.
std::vector<std::u16string> Lines(const std::u16string& text, const CTextLines& lines) {
    std::vector<std::u16string> out;
    for (int l = 0; l < lines.nLines; ++l)
        out.push_back(text.substr(size_t(lines.anStart[l]), size_t(lines.anLen[l])));
    return out;
}

// Four pixels of the width are not usable: 84 leaves 80, or eight characters, enough for "one two"
// but not for the next word. At 64 six characters fit, so three of the four blanks stay on the
// first line and the fourth is skipped. Two grave accents in a row leave an empty line between
// them, and an empty text still has one line.
TEST(TextLines, BreaksForTheWidth) {
    struct Case {
        const char16_t* text;
        int width; // 10 px characters, W - 4 usable
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"short", 100, {u"short"}},
        {u"ab`cd", 100, {u"ab", u"cd"}},
        {u"a``b", 100, {u"a", u"", u"b"}},
        {u"one two three", 84, {u"one two", u"three"}},
        {u"one    two", 64, {u"one   ", u"two"}},      // a run of blanks is skipped at the break
        {u"one    `two", 64, {u"one   ", u"two"}},     // and a grave accent right after it too
        {u"abcdefghijkl", 54, {u"abcde", u"fghij", u"kl"}}, // a word wider than the line is cut
        {u"trail   ", 100, {u"trail"}},
        {u"", 100, {u""}},
    };
    CFixedTextMeasure measure(10, 12);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).size());
        std::u16string text = c.text;
        CTextLines lines;
        BreakText(measure, text, c.width, lines);
        EXPECT_EQ(Lines(text, lines), c.lines);
        EXPECT_EQ(lines.nLineHeight, 12);
    }
}

// The first text asks for 100 lines. In the second, width 40 leaves 36 pixels or three characters
// a line, so 1000 letters would need 334 lines. Both stop at 64, and index 63 is the last line
// filled, with its full three characters.
TEST(TextLines, StopsAfterSixtyFourLines) {
    std::u16string text;
    for (int i = 0; i < 100; ++i)
        text += u"w`";
    CFixedTextMeasure measure(10, 12);
    CTextLines lines;
    BreakText(measure, text, 1000, lines);
    EXPECT_EQ(lines.nLines, 64);
    std::u16string word(1000, u'x');
    BreakText(measure, word, 40, lines);
    EXPECT_EQ(lines.nLines, 64);
    EXPECT_EQ(lines.anLen[63], 3);
}

TEST(TextLines, FindsWithoutRegardToCase) {
    CFixedTextMeasure measure(10, 12);
    std::u16string text = u"aaaa Поиск`ПОИСК";
    CTextLines lines;
    BreakText(measure, text, 1000, lines);
    // Hits do not overlap: the search goes on after the end of a hit, giving 0 and 2 in "aaaa"
    // rather than 0, 1 and 2.
    EXPECT_EQ(FindInLines(text, lines, u"aa"), (std::vector<unsigned long>{0, 2}));
    EXPECT_EQ(FindInLines(text, lines, u"поиск"), (std::vector<unsigned long>{5, 65536}));
    EXPECT_TRUE(FindInLines(text, lines, u"").empty());
}

// Lays out part 0 of a two-part help. The second part exists so that links have a target, number
// 1.
class Layout : public ::testing::Test {
protected:
    Layout() {
        m_parts.Add(u"Part");
        m_parts.Add(u"Other");
        m_doc.SetPartNames(&m_parts);
        m_states.SetPartCount(2);
        m_pictures.m_strImageFolder = u"C:\\Lumetra\\Image\\";
        std::filesystem::create_directories(q5::MapPath(u"C:\\Lumetra\\Image"));
    }
    // Parses the text anew and builds a fresh context on each call, but keeps the fold states and
    // the picture store. A test that lays out the same text twice therefore sees the folds as it
    // left them.
    void Lay(const std::string& text, int width = 600) {
        m_doc.ParseText(text);
        CPageLayout::Context ctx;
        ctx.pDoc = &m_doc;
        ctx.pStates = &m_states;
        ctx.nPart = 0;
        ctx.strPartName = u"Part";
        ctx.pPictures = &m_pictures;
        ctx.pMetrics = &m_metrics;
        ctx.nClientWidth = width;
        ctx.nScrollBarWidth = 16;
        m_page.LayoutPart(ctx);
    }
    // Writes a plain grey JPEG of the given size to the image folder. The name goes without
    // extension, as in the tags, and the file must exist before the layout that uses it.
    void Picture(const char* name, int w, int h) {
        std::vector<unsigned char> px(size_t(w * h * 3), 128);
        WriteBytesFile(q5::MapPath(u"C:\\Lumetra\\Image") + "/" + name + ".jpg", EncodeJpeg(px.data(), w, h, 3));
    }
    // Slots number the texts that have a style, including those hidden in a closed fold, so later
    // slots do not shift when a fold opens. A hidden text has no item and gives -1.
    int Top(int slot) const { return m_page.m_apText[slot] ? m_page.m_apText[slot]->rect.top : -1; }

    // Declared first, so it is constructed before the other members and before the constructor
    // body creates the image folder, and destroyed last.
    q5::test::TempRoots m_roots;
    q5::test::MessageBoxRecorder m_boxes;
    CStringArray m_parts;
    CPartDocument m_doc;
    CPartStates m_states;
    CPictureStore m_pictures;
    CFixedPageMetrics m_metrics{8, 10};
    CPageLayout m_page;
};

// The first text starts at 2 and each takes one line of 10, which gives 2, 12, 22 and a page
// height of 32. The unstyled text takes neither space nor a slot but keeps its entry number, so
// the last text is slot 2 and entry 3.
TEST_F(Layout, StacksTextsAndSizesShortOnes) {
    Lay("<\\P1 Other/>link<\\P5/>Heading text<\\P7/>no style<\\P9/>a&b\r\n");
    EXPECT_EQ(m_page.m_nTexts, 3);
    EXPECT_EQ(Top(0), 2);
    EXPECT_EQ(Top(1), 12);
    EXPECT_EQ(Top(2), 22);
    EXPECT_EQ(m_page.m_apText[0]->nWidth, 32); // 4 bytes, 8 px each
    EXPECT_EQ(m_page.m_apText[0]->crText, HELP_LINK_COLOR);
    EXPECT_EQ(m_page.m_apText[0]->nLink, 1);
    // The heading spans the client width less the scroll bar and 8 pixels, 576, though its 12
    // characters would need only 96. The link above is as wide as its own text.
    EXPECT_EQ(m_page.m_apText[1]->nWidth, 600 - 16 - 8);
    EXPECT_EQ(m_page.m_apszWide[3], u"a\u2014b");
    EXPECT_EQ(m_page.m_nHeight, 32);
}

// The entries are 0 Head, 1 the fold start, 2 "one", 3 the ignored start, 4 "two", 5 the fold end
// and 6 "after". The state lists members by entry, hence 2 and 4, while the page lists texts by
// slot. While the fold is closed, "after" moves up right below the head.
TEST_F(Layout, FoldsHideTheirMembersUntilOpened) {
    const std::string part = "<\\P1/>Head<\\+ /><\\P1/>one<\\+ /><\\P1/>two<\\- /><\\P1/>after";
    Lay(part);
    EXPECT_EQ(m_page.m_nFolds, 1); // "+" inside an open fold is ignored
    ASSERT_TRUE(m_page.m_apText[0]);
    EXPECT_TRUE(m_page.m_apText[0]->bBox);
    EXPECT_FALSE(m_page.m_apText[0]->bUnfolded);
    EXPECT_FALSE(m_page.m_apText[1]);
    EXPECT_FALSE(m_page.m_apText[2]);
    EXPECT_EQ(Top(3), 12);
    EXPECT_EQ(m_states.Find(0)->aFolds[0], (std::vector<int>{2, 4}));

    m_states.ToggleFold(0, 0);
    Lay(part);
    EXPECT_TRUE(m_page.m_apText[0]->bUnfolded);
    EXPECT_EQ(Top(1), 12);
    EXPECT_EQ(Top(2), 22);
    EXPECT_EQ(Top(3), 32);
    EXPECT_EQ(m_states.Find(0)->aFolds[0].size(), 2u); // members are not added twice

    // Toggling, unfolding all and resetting change only the stored state; the page follows at the
    // next layout, so a Lay comes after each of them.
    m_states.ToggleFold(0, 0);
    Lay(part);
    EXPECT_FALSE(m_page.m_apText[1]);
    m_states.UnfoldAll(0);
    Lay(part);
    EXPECT_TRUE(m_page.m_apText[1]);
    m_states.ResetPartState(0);
    Lay(part);
    EXPECT_FALSE(m_page.m_apText[1]);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(Layout, APlusAfterAPictureOrTooEarly) {
    // A fold that follows a picture text is counted but does not hide its members: "shown" has an
    // item although nothing opened the fold.
    Lay("<\\L1/>pic text<\\+ /><\\P1/>shown<\\- />");
    EXPECT_EQ(m_page.m_nFolds, 1);
    EXPECT_TRUE(m_page.m_apText[1]);
    EXPECT_EQ(m_boxes.Count(), 0u);

    // With no text before the fold start, layout gives up with one message, and the text after it
    // is not placed either.
    Lay("<\\+ /><\\P1/>text");
    EXPECT_EQ(m_page.m_nTexts, 0);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], u" '+' вставлен преждевременно в Part");
}

TEST_F(Layout, PicturesTakeTheirHeightAndLabelOverhangs) {
    Picture("p", 40, 30);
    // A label of two lines at the top edge: 10 px overhang above; one of one
    // line 2 px above the bottom edge: 3 px below, plus 2.
    Lay("<\\P1/>above<\\A2 1,1; 0,0; 0,0; 4,0;/>a`b<\\A2 1,1; 0,0; 0,0; 4,28;/>c<\\I1p/><\\P1/>below"
        "<\\I1missing/><\\P1/>last<\\I1 /><\\P1/>end");
    ASSERT_EQ(m_pictures.m_nPictures, 1);
    // "above" ends at 12; then come a gap of 2 and the 10 pixels by which the first label rises
    // over the picture. Labels are centred on their line's end: two lines are 20 high and reach 10
    // above y 0, and one line around y 28 spans 23 to 33, 3 past the height of 30.
    EXPECT_EQ(m_pictures.m_aPicPos[0], CPoint(2, 12 + 2 + 10));
    EXPECT_EQ(m_pictures.m_anPicEntry[0], 3);
    EXPECT_EQ(Top(1), 12 + 2 + 10 + 30 + 5);
    EXPECT_EQ(Top(2), Top(1) + 10 + 1); // a missing picture takes one pixel
    EXPECT_EQ(Top(3), Top(2) + 10);     // an empty name takes nothing
    EXPECT_EQ(m_page.m_nScrollWidth, 100);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// The value 8 moves the picture from x 2 to 10, and the text starts behind it at 10 + 4 + 200 + 2
// = 216. The picture ends at 24, below the text's 12, so it sets the page height. At width 300
// there is no room beside it, and the text goes to the left edge under the picture.
TEST_F(Layout, AnLTextStandsBesideOrBelowItsPicture) {
    Picture("wide", 200, 20);
    Lay("<\\L1wide;Other;8/>beside", 600);
    ASSERT_EQ(m_pictures.m_nPictures, 1);
    EXPECT_EQ(m_pictures.m_aPicPos[0], CPoint(10, 4));
    EXPECT_EQ(m_page.m_apText[0]->rect.left, 10 + 4 + 200 + 2);
    EXPECT_EQ(Top(0), 2);
    EXPECT_EQ(m_page.m_apText[0]->nLink, 1);
    EXPECT_EQ(m_page.m_nScrollWidth, 214);
    EXPECT_EQ(m_page.m_nHeight, 4 + 20);

    Lay("<\\L1wide/>below", 300);
    EXPECT_EQ(m_page.m_apText[0]->rect.left, 2);
    EXPECT_EQ(Top(0), 4 + 20);
}

// Lines are collected first and go to the next picture that is placed. The 41st picture is refused
// with a single message, and neither its line nor the one after it may be added to the fortieth,
// so each of the 40 keeps exactly one.
TEST_F(Layout, PictureLinesNeverPassTheFortiethPicture) {
    Picture("p", 2, 2);
    std::string part;
    for (int i = 0; i < 41; ++i)
        part += "<\\A2 1,1; 0,0; 0,0; 1,1;/>x<\\I1p/>";
    part += "<\\A2 1,1; 0,0; 0,0; 1,1;/>dropped<\\P1/>end";
    Lay(part);
    EXPECT_EQ(m_pictures.m_nPictures, 40);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], u"Превышено допустимое число(40) рисунков");
    for (int n = 0; n < 40; ++n)
        EXPECT_EQ(m_pictures.m_aPicLines[n].size(), 1u);
    EXPECT_EQ(m_pictures.m_aPicLines[0][0].nFlags, 2);
    // Lines before an entry without a picture do not reach the next page.
    Lay("<\\A2 1,1; 0,0; 0,0; 1,1;/>x<\\I1none/><\\P1/>t");
    EXPECT_TRUE(m_pictures.m_aPicLines[0].empty());
    Lay("<\\A2 1,1; 0,0; 0,0; 1,1;/>pending<\\P1/>t");
    // This page ended with a line still waiting for a picture. Clear has to drop such lines too,
    // or the first picture of the next page would get them.
    m_pictures.Clear();
    EXPECT_TRUE(m_pictures.m_aPicLines[0].empty());
}

TEST_F(Layout, OneHundredSixtyTexts) {
    std::string part;
    for (int i = 0; i < 160; ++i)
        part += "<\\P1/>text " + std::to_string(i);
    // The last of the 160 texts must still be placed: 159 lines of 10 below the start at 2 give a
    // top of 1592.
    Lay(part);
    EXPECT_EQ(m_page.m_nTexts, 160);
    EXPECT_EQ(Top(159), 2 + 159 * 10);
}

} // namespace
