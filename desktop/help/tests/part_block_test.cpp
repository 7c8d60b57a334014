/*
 * Checks that the editor side turns block fields into exact tag text and refuses blocks it cannot
 * write, and that the viewer's parser gets the same values back. Text goes in as Unicode and comes
 * out as code page 1251 bytes, so the expected strings are compared byte for byte.
 */
#include "ImageLine.h"
#include "PartBlock.h"
#include "PartDocument.h"

#include <gtest/gtest.h>

namespace {

// Shared by the writing and the reading tests, so both use the same values. The two middle points
// are left at their defaults and are written as 0,0.
tagImageLine RedLeftLine() {
    tagImageLine line;
    line.nFlags = 5; // width 2, label left
    line.nBegX = 10;
    line.nBegY = 20;
    line.nEndX = 120;
    line.nEndY = 80;
    line.nRed = 255;
    line.nGreen = 0;
    line.nBlue = 0;
    line.strLabel = "\xCC\xE5\xED\xFE"; // "Меню"
    return line;
}

TEST(PartBlock, WritesLineEntries) {
    EXPECT_EQ(WriteLineEntry(RedLeftLine()), "<\\A5 10,20; 0,0; 0,0; 120,80; 255;0;0/>\xCC\xE5\xED\xFE\r\n");
    // The colour fields keep their defaults here and the colour is left out, but the semicolon
    // after the end point stays. A negative coordinate is written with its sign.
    tagImageLine plain;
    plain.nFlags = 2;
    plain.nEndX = -3;
    plain.nEndY = 7;
    EXPECT_EQ(WriteLineEntry(plain), "<\\A2 0,0; 0,0; 0,0; -3,7;/>\r\n");
}

TEST(PartBlock, BuildsEachKind) {
    struct Case {
        char kind, style;
        const char16_t *link, *picture, *gap, *text;
        bool withLine;
        const char* expected;
    } cases[] = {
        {'P', '5', u"link", u"", u"", u"text\r\n", false, "<\\P5 link/>text\r\n"},
        {'P', '1', u"", u"", u"", u"", false, "<\\P1 /> \r\n"},
        {'I', '1', u"ignored", u"pic", u"20", u"", false, "<\\I1 pic;;20/> \r\n"},
        {'L', '0', u"Intro", u"pic01", u"10", u"Текст", true,
         "<\\A5 10,20; 0,0; 0,0; 120,80; 255;0;0/>\xCC\xE5\xED\xFE\r\n<\\L0 pic01;Intro;10/>\xD2\xE5\xEA\xF1\xF2\r\n"},
        {'+', '1', u"", u"", u"", u"", false, "<\\+1 /> \r\n"},
        {'C', '9', u"x", u"y", u"1", u"z", false, "<\\C9 />z\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        CBlockFields f;
        f.cKind = c.kind;
        f.cStyle = c.style;
        f.strLink = c.link;
        f.strPicture = c.picture;
        f.strGap = c.gap;
        f.strText = c.text;
        if (c.withLine)
            f.lines.push_back(RedLeftLine());
        std::string out;
        ASSERT_EQ(BuildBlock(f, out), BUILD_OK);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(PartBlock, RefusesAnIWithoutPictureAndAnOverlongBlock) {
    CBlockFields f;
    f.cKind = 'I';
    // A refused block must leave the caller's string as it was, so it starts with a value that can
    // be recognised.
    std::string out = "old";
    EXPECT_EQ(BuildBlock(f, out), BUILD_NO_PICTURE);
    EXPECT_EQ(out, "old");
    EXPECT_EQ(BuildBlockMessage(BUILD_NO_PICTURE, 0), CString(u"Для типа I необходим рисунок"));

    f.cKind = 'P';
    // The tag takes 7 bytes and CR LF 2, so 1,014 letters fill the block to exactly 1,023. The one
    // added below makes 1,024, which is refused.
    f.strText = CString(u'x', 1023 - 9);
    ASSERT_EQ(BuildBlock(f, out), BUILD_OK); // "<\P1 />" + text + CR LF = 1,023
    EXPECT_EQ(out.size(), 1023u);
    f.strText += u"x";
    EXPECT_EQ(BuildBlock(f, out), BUILD_TOO_LONG);
}

TEST(PartBlock, TheViewerReadsWhatTheEditorWrites) {
    CStringArray parts;
    parts.Add(u"Intro");
    CBlockFields f;
    f.cKind = 'L';
    f.cStyle = '0';
    f.strLink = u"Intro";
    f.strPicture = u"pic01";
    f.strGap = u"10";
    f.strText = u"beside";
    f.lines.push_back(RedLeftLine());
    std::string text;
    ASSERT_EQ(BuildBlock(f, text), BUILD_OK);
    CPartDocument doc;
    doc.SetPartNames(&parts);
    doc.ParseText(text + "<\\E/>");
    ASSERT_EQ(doc.m_nEntries, 2);
    CImageLineArray lines;
    // The line reader expects the tag without its kind letter, hence the + 1. The entry's text
    // still ends in CR LF, which must not end up in the label, or the comparison below would fail.
    AddImageLine(doc.m_apszTag[0] + 1, doc.m_apszText[0], lines);
    ASSERT_EQ(lines.size(), 1u);
    const tagImageLine& l = lines[0];
    const tagImageLine want = RedLeftLine();
    EXPECT_EQ(std::tie(l.nFlags, l.nBegX, l.nBegY, l.nEndX, l.nEndY, l.nRed, l.nGreen, l.nBlue, l.strLabel),
              std::tie(want.nFlags, want.nBegX, want.nBegY, want.nEndX, want.nEndY, want.nRed, want.nGreen,
                       want.nBlue, want.strLabel));
    EXPECT_EQ(doc.Kind(1), 'L');
    // Link slots count only L and P entries, so the L block is entry 1 but link slot 0. The value
    // 0 is the number of the part Intro.
    EXPECT_EQ(doc.m_anLink[0], 0);
    EXPECT_STREQ(doc.m_apszText[1], "beside\r\n");
}

} // namespace
