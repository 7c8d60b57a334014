/*
 * Checks how the navigator picks parts, decodes topics, keeps its history and sets toolbar flags,
 * and how a search hit inside a closed fold is found and opened. An in-memory map replaces the
 * index file, and the tests write the navigator's public fields directly to set up a situation.
 * ReadIndex comes first in the tests that move around, because it fills the part list, the current
 * part and history slot 0 that the other calls read. The search test needs a laid-out page before
 * it looks anything up, and a second layout once a fold has opened.
 */
#include "HelpNavigator.h"
#include "HelpSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Returns a reader that owns a copy of the map, so it may outlive the argument. With noCase set,
// keys are compared without regard to case and the value comes back in upper case; otherwise the
// key must match byte for byte and the value is unchanged. An absent key gives an empty string,
// just like a key whose value is empty.
CHelpNavigator::KeyReader Index(std::map<std::string, CString> keys) {
    return [keys](const char* key, bool noCase) {
        for (const auto& [k, v] : keys) {
            if (noCase ? CString(q5::FromCp1251(k).c_str()).CompareNoCase(CString(q5::FromCp1251(key).c_str())) == 0
                       : k == key)
                return noCase ? CString(v).MakeUpper() : v;
        }
        return CString();
    };
}

// Read in order this gives part 0 WinMain, 1 Contents, 2 WinConfig and 3 Help, the numbers used
// throughout these tests. The values of the last two keys differ in case from the part names, so
// finding those parts has to ignore case.
const std::map<std::string, CString> kFour = {
    {"Part00", u"WinMain"}, {"Part01", u"Contents"}, {"Part03", u"WinConfig"}, {"Part05", u"Help"},
    {"Part0a", u"Lower"}, {"TableOfContents", u"contents"}, {"help", u"HELP"}};

// One navigator is read again and again here, so each ReadIndex has to replace what the call
// before it found.
TEST(Navigator, ReadsTheIndex) {
    CHelpNavigator nav;
    ASSERT_EQ(nav.ReadIndex(Index(kFour), u""), CHelpNavigator::INDEX_OK);
    ASSERT_EQ(nav.m_nParts, 4); // gaps close up; a lower-case digit is another key
    EXPECT_EQ(nav.m_strParts[2], CString(u"WinConfig"));
    EXPECT_EQ(nav.m_nContentsPart, 1);
    EXPECT_EQ(nav.m_nHelpPart, 3);
    EXPECT_EQ(nav.m_nCurPart, 0);

    // WinConfig is a listed part but not the last one, and the help part is accepted only in last
    // place, so the result is -1.
    auto notLast = kFour;
    notLast["help"] = u"WinConfig";
    ASSERT_EQ(nav.ReadIndex(Index(notLast), u""), CHelpNavigator::INDEX_OK);
    EXPECT_EQ(nav.m_nHelpPart, -1);
    nav.m_nCurPart = 2;
    EXPECT_TRUE(nav.ToolbarState(0, false).bNext); // the last part is reachable

    // The key is spelled with upper-case hex digits, so Part0A counts although nothing stands
    // before it, while PartFF with an empty value does not.
    EXPECT_EQ(nav.ReadIndex(Index({{"Part0A", u"x"}, {"PartFF", u""}}), u""), CHelpNavigator::INDEX_OK);
    EXPECT_EQ(nav.m_nParts, 1);
    EXPECT_EQ(nav.ReadIndex(Index({{"part00", u"x"}}), u""), CHelpNavigator::INDEX_EMPTY);
    EXPECT_EQ(nav.ReadIndex(nullptr, u""), CHelpNavigator::INDEX_MISSING);
    // Earlier reads on this same object had found parts, yet after the missing index the first
    // three flags must be off.
    EXPECT_EQ(nav.ToolbarState(0, false), (CToolbarState{false, false, false, true, true, true, true}));
}

TEST(Navigator, AnIndexOfThreeHundredKeysHoldsAtMost256Parts) {
    std::map<std::string, CString> keys;
    for (int i = 0; i < 300; ++i) {
        char key[16];
        // The format pads to two upper-case digits: 10 gives Part0A and 255 gives PartFF. From 256
        // on there are three digits, as in Part100, and those keys lie past the last part that is
        // kept.
        std::snprintf(key, sizeof key, "Part%.2X", i);
        keys[key] = CString(q5::FromUtf8("P" + std::to_string(i)).c_str());
    }
    keys["help"] = u"P299"; // not the last listed part: no help part
    CHelpNavigator nav;
    // Part n is named Pn, so starting at P255 shows that the very last slot is filled and can be
    // found by name.
    ASSERT_EQ(nav.ReadIndex(Index(keys), u"P255"), CHelpNavigator::INDEX_OK);
    EXPECT_EQ(nav.m_nParts, 256);
    EXPECT_EQ(nav.m_nHelpPart, -1);
    EXPECT_EQ(nav.m_nCurPart, 255);
    EXPECT_EQ(nav.m_aScroll.size(), 256u);
}

// Blanks around the name are dropped and case is ignored, but quotes and tabs stay part of the
// name. A name that is not found, or none at all, falls back to part 0, and the same number must
// land in history slot 0.
TEST(Navigator, StartTopicFromTheCommandLine) {
    struct Case {
        const char16_t* line;
        int part;
    } cases[] = {{u"  winconfig  ", 2}, {u"\"WinConfig\"", 0}, {u"\tWinConfig", 0}, {u"", 0}, {u"nothing", 0}};
    for (const auto& c : cases) {
        CHelpNavigator nav;
        nav.ReadIndex(Index(kFour), c.line);
        EXPECT_EQ(nav.m_nCurPart, c.part) << q5::ToUtf8(c.line);
        EXPECT_EQ(nav.m_anHistory[0], c.part);
    }
}

// Decoding and lookup are separate steps: ParseTopic tells a refresh from a part name,
// FindTopicPart turns the name into a number. Here an unknown name gives -1, not part 0 as on the
// command line. The refresh word is matched in any case, but a leading blank makes it an ordinary
// name that no part has.
TEST(Navigator, TopicData) {
    CHelpNavigator nav;
    nav.ReadIndex(Index(kFour), u"");
    struct Case {
        const char16_t* text;
        CTopicRequest::Kind kind;
        int part;
    } cases[] = {
        {u"winconfig", CTopicRequest::PART, 2},      {u"  WinConfig ", CTopicRequest::PART, 2},
        {u"\tWinConfig", CTopicRequest::PART, -1},   {u"\"WinConfig\"", CTopicRequest::PART, -1},
        {u"help_refresh", CTopicRequest::REFRESH, -1}, {u"HELP_REFRESH", CTopicRequest::REFRESH, -1},
        {u" HELP_REFRESH", CTopicRequest::PART, -1}, {u"", CTopicRequest::PART, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(q5::ToUtf8(c.text));
        const std::u16string text = c.text;
        CTopicRequest r;
        // The length is in bytes, two for each UTF-16 unit, so the nine letters of "winconfig" are
        // passed as 18.
        ASSERT_TRUE(CHelpNavigator::ParseTopic(text.data(), text.size() * 2, r));
        EXPECT_EQ(r.kind, c.kind);
        if (c.kind == CTopicRequest::PART) {
            EXPECT_EQ(nav.FindTopicPart(r.strTopic), c.part);
        }
    }
}

// The limit applies to the byte count before rounding: 62 bytes give 31 characters, while 63 are
// refused although they would round down to the same 31. Below the limit an odd byte is dropped,
// so 5 bytes give two characters. A null pointer with length 0 is accepted and clears the topic
// left by the previous call.
TEST(Navigator, TopicDataOfAnyLength) {
    std::vector<char16_t> data(2048, u'W');
    CTopicRequest r;
    ASSERT_TRUE(CHelpNavigator::ParseTopic(data.data(), 62, r));
    EXPECT_EQ(r.strTopic.GetLength(), 31);
    EXPECT_FALSE(CHelpNavigator::ParseTopic(data.data(), 63, r));
    EXPECT_FALSE(CHelpNavigator::ParseTopic(data.data(), 64, r));
    EXPECT_FALSE(CHelpNavigator::ParseTopic(data.data(), 4096, r));
    ASSERT_TRUE(CHelpNavigator::ParseTopic(data.data(), 5, r)); // odd: rounded down
    EXPECT_EQ(r.strTopic, CString(u"WW"));
    ASSERT_TRUE(CHelpNavigator::ParseTopic(nullptr, 0, r));
    EXPECT_EQ(r.strTopic, CString());
}

// Past 256 entries the oldest is dropped: the history holds the newest 256
// in order (an independent list of every push, cut to its last 256).
TEST(Navigator, HistoryKeepsTheNewest256InOrder) {
    CHelpNavigator nav;
    nav.ReadIndex(Index(kFour), u"");
    // ReadIndex has already stored the start part in slot 0, so the independent list begins with
    // it too.
    std::vector<int> pushed{nav.m_nCurPart};
    for (int i = 1; i <= 300; ++i) {
        // Neighbouring values always differ, so a history shifted by one slot would not match.
        // Values from 4 to 10 are no parts of this index; PushHistory is expected to store them as
        // they are.
        nav.m_nCurPart = (i * 7) % 11;
        nav.PushHistory();
        pushed.push_back(nav.m_nCurPart);
        const size_t kept = std::min<size_t>(pushed.size(), 256);
        // m_nHistory is the index of the newest entry, not a count. It reaches 255 at push 255,
        // and from push 256 on it stays there while the oldest entry drops out.
        ASSERT_EQ(nav.m_nHistory, int(kept) - 1) << i;
        const std::vector<int> expected(pushed.end() - std::ptrdiff_t(kept), pushed.end());
        ASSERT_EQ(std::vector<int>(nav.m_anHistory, nav.m_anHistory + kept), expected) << "after push " << i;
    }
}

TEST(Navigator, HistoryWrapsAndBackSkipsContentsAndHelp) {
    CHelpNavigator nav;
    nav.ReadIndex(Index(kFour), u"");
    for (int i = 0; i < 300; ++i) {
        nav.m_nCurPart = i % 3 == 0 ? 2 : 0;
        nav.PushHistory();
    }
    EXPECT_EQ(nav.m_nHistory, 255);
    int steps = 0;
    // Back has to return false at slot 0, or this loop would not end. From slot 255 there are at
    // most 255 steps down.
    while (nav.Back())
        ++steps;
    EXPECT_LE(steps, 255);
    EXPECT_EQ(nav.m_nHistory, 0);

    nav.ReadIndex(Index(kFour), u""); // history: 0
    nav.m_nCurPart = 2;
    nav.PushHistory(); // 0 2
    nav.m_nCurPart = 1;
    nav.PushHistory(); // 0 2 1(contents)
    nav.m_nCurPart = 3;
    nav.PushHistory(); // 0 2 1 3(help)
    nav.m_nCurPart = 2;
    nav.PushHistory(); // ... 2
    // Slots 0 to 4 hold 0 2 1 3 2. Back starts at slot 4, passes the help part in 3 and the
    // contents part in 2, and stops at slot 1, even though that holds the same part as the one
    // being shown.
    ASSERT_TRUE(nav.Back());
    EXPECT_EQ(nav.m_nCurPart, 2); // help and contents skipped
    EXPECT_EQ(nav.m_nHistory, 1);

    // Every earlier slot a contents or help part: slot 0 is shown.
    nav.m_nHistory = 0;
    // Slot 0 now holds the contents part and the push puts the help part on top. With nothing else
    // to stop at, Back shows slot 0 after all, and a second Back has nowhere to go.
    nav.m_anHistory[0] = 1;
    nav.m_nCurPart = 3;
    nav.PushHistory();
    ASSERT_TRUE(nav.Back());
    EXPECT_EQ(nav.m_nHistory, 0);
    EXPECT_EQ(nav.m_nCurPart, 1);
    EXPECT_FALSE(nav.Back());
}

// The fields are set by hand, so no navigation is involved. In these rows the first flag is on
// only with a history index above 0, the fifth is off only where folds are given, and the sixth is
// off only with the editor flag set.
TEST(Navigator, ToolbarStates) {
    CHelpNavigator nav;
    nav.ReadIndex(Index(kFour), u""); // 4 parts, help part 3
    struct Case {
        int cur, history, folds;
        bool editor;
        CToolbarState state;
    } cases[] = {
        {0, 0, 0, false, {false, false, true, true, true, true, false}},
        {1, 1, 2, false, {true, true, true, false, false, true, false}},
        {2, 0, 0, false, {false, true, false, true, true, true, false}}, // before the help part
        {3, 0, 0, true, {false, false, false, false, true, false, false}},
    };
    for (const auto& c : cases) {
        nav.m_nCurPart = c.cur;
        nav.m_nHistory = c.history;
        EXPECT_EQ(nav.ToolbarState(c.folds, c.editor), c.state) << "part " << c.cur;
    }
}

TEST(Search, FindsHitsAndOpensTheirFold) {
    CStringArray parts;
    parts.Add(u"P");
    CPartDocument doc;
    doc.SetPartNames(&parts);
    // The entries are 0 Head, 1 the fold start, 2 the text with both words, 3 the fold end, 4 the
    // unstyled text, 5 the picture and 6 the last text. The results below are these numbers.
    doc.ParseText("<\\P1/>Head<\\+ /><\\P1/>\xCF\xEE\xE8\xF1\xEA and \xEF\xEE\xE8\xF1\xEA<\\- />" // Поиск, поиск
                  "<\\P7/>no style word<\\I1pic/>word<\\P1/>a wo`rd and word");
    CPartStates states;
    states.SetPartCount(1);
    CPictureStore pictures;
    CFixedPageMetrics metrics(8, 10);
    CPageLayout page;
    // The context points at the document and the fold states, so the same one serves the second
    // layout and sees the fold that was opened in between.
    CPageLayout::Context ctx{&doc, &states, 0, u"P", &pictures, &metrics, 600, 16};
    page.LayoutPart(ctx);

    EXPECT_EQ(FindHitEntry(doc, page, 0, u"ПОИСК"), 2);
    bool opened = false;
    // OpenFoldOfHit gets only the states, so the layout above must already have recorded entry 2
    // as a member of the fold. While the fold is closed the answer is 0 and the flag is set; once
    // it is open the answer is the hit's own entry and the flag is cleared.
    EXPECT_EQ(OpenFoldOfHit(states, 0, 2, opened), 0);
    EXPECT_TRUE(opened);
    page.LayoutPart(ctx);
    ASSERT_GE(page.SlotOfEntry(2), 0);
    const CTextItem& item = *page.m_apText[page.SlotOfEntry(2)];
    EXPECT_EQ(FindInLines(page.m_apszWide[2], item.lines, u"поиск").size(), 2u);
    EXPECT_EQ(OpenFoldOfHit(states, 0, 2, opened), 2);
    EXPECT_FALSE(opened);

    EXPECT_EQ(FindHitEntry(doc, page, 0, u"word"), 6); // not the unstyled P nor the picture
    EXPECT_EQ(FindHitEntry(doc, page, 0, u"wo`rd"), 6); // a grave accent takes part
    // The grave accent breaks the line, so the shown lines are "a wo" and "rd and word". The entry
    // search looks at the whole text and finds the word; the line search looks inside each line
    // and cannot.
    const CTextItem& split = *page.m_apText[page.SlotOfEntry(6)];
    EXPECT_TRUE(FindInLines(page.m_apszWide[6], split.lines, u"wo`rd").empty()); // a hit, no highlight
    EXPECT_EQ(FindHitEntry(doc, page, 7, u"word"), -1);
}

} // namespace
