// Tolerance masks: the grammar of the three readers, the writer, and the mask
// editor driven through its controls, with the "MASK.ini" it leaves.
#include "Gauge.h"
#include "GaugeFile.h"

#include "Address.h"
#include "DlgKeysEF.h"
#include "EditFloat.h"
#include "PMListCtrl.h"
#include "QentisFixture.h"
#include "VoiceCableResources.h"

#include <platform/codepage.h>
#include <platform/paths.h>
#include <platform/screen.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
using namespace qentis_test;

// "f:l f:l ..." of the points a reader gives.
std::string Points(const std::vector<tagGaugeRow>& rows) {
    // %g drops trailing zeros, so the point 300, -0.5 becomes "300:-0.5". No accepted point gives
    // an empty string, which is what "" means in the tables below.
    std::string out;
    for (const tagDPoint& p : GaugeRowsToPoints(rows)) {
        char one[64];
        std::snprintf(one, sizeof one, "%s%g:%g", out.empty() ? "" : " ", p.x, p.y);
        out += one;
    }
    return out;
}

// Builds "100 1", "101 1" and so on. The separator stands between lines and not after the last, so
// the count of lines is exact: Lines(2, "\n") is "100 1\n101 1".
std::string Lines(int count, const char* separator) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? separator : "") + std::to_string(100 + i) + " 1";
    return text;
}

using qentis_test::Utf8;

// Turns a path of the program into one of the host file system, so that the tests can look at the
// same files directly with std::filesystem.
fs::path Native(const CString& path) {
    return fs::path(q5::MapPath(std::u16string_view(LPCTSTR(path), std::size_t(path.GetLength()))));
}

// Binary mode keeps CR LF pairs and zero bytes as they are on disk. A file that can't be opened
// gives an empty vector, so a check that a file is there needs fs::exists.
std::vector<BYTE> ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Makes the mask folder when it isn't there yet and replaces any earlier content. The length comes
// from the string and not from a terminator, so text with zero bytes is written whole.
void WriteAll(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace

// Runs one text through four reading rules and compares the accepted points as strings. A line
// that breaks the grammar is skipped without ending the read, so a good line after a bad one still
// counts.
TEST(GaugeGrammar, OneTableForTheFourReaders) {
    // The expected value comes from the reader itself, given exactly 16 lines; the longer texts
    // must then give the same points. Both temporary strings live until the end of the full
    // expression, so the data pointer stays valid during the call.
    const std::string first16 = Points(ParseGaugeText(reinterpret_cast<const BYTE*>(Lines(16, "\n").data()),
                                                      Lines(16, "\n").size(), GaugeRuleCableWindow()));
    struct Case {
        const char* name;
        // A std::string keeps its own length, so a case can hold a zero byte. That case passes 13:
        // five characters, LF, zero, LF and five more.
        std::string text;
        std::string editor, voiceWindow, cableWindow, editorKind9;
    };
    const std::string all3 = "100:1 200:2 300:3";
    // The rules part over the kHz shorthand. "3.4 1" becomes 3400 in the editor and the voice
    // window and stays 3.4 in the other two; 7.599 becomes 7599, but 7.6 would reach 7600 and
    // stays. In the tie case there is one LF and one CR: the text is split at the CR, the first
    // piece "100 1\n200 2" gives no point, and 300:3 is left.
    const Case cases[] = {
        {"semicolon and decimal comma", "300;-0,5", "300:-0.5", "300:-0.5", "300:-0.5", "300:-0.5"},
        {"TAB, text after the level ignored", "300\t-0.5 dB", "300:-0.5", "300:-0.5", "300:-0.5", "300:-0.5"},
        {"colon, question and exclamation marks", "100:1\r\n200?2\r\n300!3", all3, all3, all3, all3},
        {"CR lines", "100 1\r200 2\r300 3", all3, all3, all3, all3},
        {"LF lines", "100 1\n200 2\n300 3\n", all3, all3, all3, all3},
        {"CR wins a tie: the LF stays inside a line", "100 1\n200 2\r300 3", "300:3", "300:3", "300:3", "300:3"},
        {"at most 16 points", Lines(20, "\r\n"), first16, first16, first16, first16},
        {"kHz shorthand", "3.4 1", "3400:1", "3400:1", "3.4:1", "3.4:1"},
        {"no shorthand for a first-place point", ".5 1", "0.5:1", "0.5:1", "0.5:1", "0.5:1"},
        {"300.5 stays", "300.5 1", "300.5:1", "300.5:1", "300.5:1", "300.5:1"},
        {"below the 7600 bound", "7.599 1", "7599:1", "7599:1", "7.599:1", "7.599:1"},
        {"at the 7600 bound", "7.6 1", "7.6:1", "7.6:1", "7.6:1", "7.6:1"},
        {"negative: unsigned in the editor", "-0.5 1", "-0.5:1", "-500:1", "-0.5:1", "-0.5:1"},
        {"127 lines are read", Lines(127, "\n"), first16, first16, first16, first16},
        {"128 lines refused by the voice window", Lines(128, "\n"), first16, "", first16, first16},
        {"exponent skipped", "1e3 1\n200 2", "200:2", "200:2", "200:2", "200:2"},
        {"glued unit skipped", "300 -0.5dB\n200 2", "200:2", "200:2", "200:2", "200:2"},
        {"single field, empty and blank lines skipped", "300\n\n   \n200 2", "200:2", "200:2", "200:2", "200:2"},
        {"letters skipped", "abc def\nГц 1", "", "", "", ""},
        {"the text ends at a zero byte", std::string("100 1\n\0\n200 2", 13), "100:1", "100:1", "100:1", "100:1"},
        {"no valid line", "\x01\xff\x80 \t;;\r\n", "", "", "", ""},
    };
    for (const Case& c : cases) {
        const BYTE* data = reinterpret_cast<const BYTE*>(c.text.data());
        // The same editor rule is built with two sets of arguments. With 3800 and false it expands
        // the kHz shorthand; with 4080 and true, further down, it leaves such values alone.
        EXPECT_EQ(Points(ParseGaugeText(data, c.text.size(), GaugeRuleEditor(3800, false))), c.editor) << c.name;
        EXPECT_EQ(Points(ParseGaugeText(data, c.text.size(), GaugeRuleVoiceWindow())), c.voiceWindow) << c.name;
        EXPECT_EQ(Points(ParseGaugeText(data, c.text.size(), GaugeRuleCableWindow())), c.cableWindow) << c.name;
        EXPECT_EQ(Points(ParseGaugeText(data, c.text.size(), GaugeRuleEditor(4080, true))), c.editorKind9) << c.name;
    }
}

// Rejected lines must not use up the 16 places: 200000 lines starting with a letter come before
// the one good line, and the editor rule still finds it.
TEST(GaugeGrammar, MegabytesOfLinesAndAnyBytes) {
    std::string big;
    for (int i = 0; i < 200000; ++i)
        big += "x 1\r\n";
    big += "100 1\r\n";
    EXPECT_EQ(Points(ParseGaugeText(reinterpret_cast<const BYTE*>(big.data()), big.size(), GaugeRuleEditor(3800, false))),
              "100:1");
    // The voice window refuses a text of 128 lines or more outright, so here the good last line
    // doesn't count and the result is empty.
    EXPECT_EQ(Points(ParseGaugeText(reinterpret_cast<const BYTE*>(big.data()), big.size(), GaugeRuleVoiceWindow())), "");
    std::string bytes;
    // 37 is odd, so i * 37 + 1 runs through all 256 byte values before it repeats; the buffer
    // holds each value four times in a scattered order. What is checked is the bound of 16 points,
    // not which points come out.
    for (int i = 0; i < 256 * 4; ++i)
        bytes += char(i * 37 + 1);
    for (const tagGaugeReadRule& rule : {GaugeRuleEditor(3800, false), GaugeRuleVoiceWindow(), GaugeRuleCableWindow()})
        EXPECT_LE(ParseGaugeText(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), rule).size(), 16u);
    // A null pointer with length 0 is a valid call and gives no rows.
    EXPECT_TRUE(ParseGaugeText(nullptr, 0, GaugeRuleCableWindow()).empty());
}

TEST(GaugeWriter, ExactBytesAndClampingStoredBack) {
    // The fields are lowest and highest frequency, lowest and highest level, and the number of
    // decimals. With these values 5000 is cut to 3800, a level of -7 to -2, and levels are printed
    // with three decimals.
    const tagGaugeLimits voice{100, 3800, -2, 2, 3};
    tagDPoint lower[2] = {{100, -0.3}, {3800, -0.3}};
    EXPECT_EQ(FormatGaugeText(lower, 2, voice), " 100 -0.300\r\n3800 -0.300\r\n");
    // The first two points break both ranges. The third breaks only the frequency range, so its
    // level of 0.5 must come through unchanged beside the clamped 3800.
    tagDPoint wild[3] = {{50, 5}, {5000, -7}, {12345.6, 0.5}};
    const tagGaugeLimits cable{40, 20000, -20, 100, 1};
    EXPECT_EQ(FormatGaugeText(wild, 3, voice), " 100 2.000\r\n3800 -2.000\r\n3800 0.500\r\n");
    // The writer changes the caller's array as well as the text, so after a save the points in
    // memory equal those in the file. Whoever passes an array must expect its values to be
    // clamped.
    EXPECT_EQ(wild[0].x, 100);
    EXPECT_EQ(wild[0].y, 2);
    EXPECT_EQ(wild[1].x, 3800);
    EXPECT_EQ(wild[1].y, -2);
    tagDPoint wide[1] = {{12345.6, -0.25}};
    // The frequency is rounded to a whole number, 12345.6 to 12346, and takes more than its usual
    // four places when it has to. The level -0.25 lies halfway between two one-decimal values and
    // is written as -0.2.
    EXPECT_EQ(FormatGaugeText(wide, 1, cable), "12346  -0.2\r\n");
}

// ---- The editor ---------------------------------------------------------------------

namespace {

// Registers a plain template once per process. Later calls return at once, so a template that a
// test registers afterwards isn't replaced by the next SetUp().
void RegisterGaugeTemplate() {
    static bool done = false;
    if (done)
        return;
    done = true;
    q5::ui::DialogTemplate t;
    t.id = CGauge::IDD;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 300;
    t.cy = 220;
    for (int side = 0; side < 2; ++side) {
        // The two sides share one layout, moved by 150 units: the lower side starts at x = 4, the
        // upper at x = 154.
        const short x = short(4 + 150 * side);
        t.items.push_back({u"STATIC", CGauge::kLabelId[side], u"", x, 4, 100, 10, WS_VISIBLE, 0});
        // CBS_DROPDOWN gives the combo an editable field, and a mask is renamed by typing into it.
        // A pure drop-down list would leave Type() nothing to write to.
        t.items.push_back({u"COMBOBOX", CGauge::kComboId[side], u"", x, 16, 120, 80,
                           WS_VISIBLE | CBS_DROPDOWN | WS_VSCROLL, 0});
        t.items.push_back({u"BUTTON", CGauge::kNewMaskId[side], u"Новая маска", x, 180, 60, 14, WS_VISIBLE, 0});
        t.items.push_back({u"BUTTON", CGauge::kDelMaskId[side], u"Удалить маску", short(x + 64), 180, 60, 14,
                           WS_VISIBLE, 0});
        t.items.push_back({u"BUTTON", CGauge::kNewPointId[side], u"Новая строка", x, 120, 60, 14, WS_VISIBLE, 0});
        t.items.push_back({u"BUTTON", CGauge::kDelPointId[side], u"Удалить строку", short(x + 64), 120, 60, 14,
                           WS_VISIBLE, 0});
    }
    // Index 0 copies from the lower side to the upper, as the first editor test shows; the pair
    // stands between the two columns.
    t.items.push_back({u"BUTTON", CGauge::kCopyId[0], u">>", 128, 40, 18, 14, WS_VISIBLE, 0});
    t.items.push_back({u"BUTTON", CGauge::kCopyId[1], u"<<", 128, 60, 18, 14, WS_VISIBLE, 0});
    t.items.push_back({u"BUTTON", IDOK, u"OK", 128, 200, 30, 14, WS_VISIBLE, 0});
    q5::ui::RegisterDialogTemplate(t);
}

// Drives one editor through the messages its controls would send. A test first puts its files and
// MASK.ini in the mask folders, then calls Open(), since the editor takes the masks and the chosen
// name from there when it opens. The gestures end with Track(), so the checks after them see a
// settled window.
class GaugeTest : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterGaugeTemplate();
        reg.bRegKind = 1;
    }
    // The editor holds a bare pointer, set in Open(), to an object of the fixture, so its window
    // and object go before the base class tears down. A test may already have destroyed the editor
    // itself, hence the null checks.
    void TearDown() override {
        if (dlg && dlg->m_hWnd)
            dlg->DestroyWindow();
        dlg.reset();
        QentisTest::TearDown();
    }
    CGauge& Open() {
        dlg = std::make_unique<CGauge>();
        // The limits and the globals are set before Create(). They are the voice limits of the
        // writer test: 100 to 3800 Hz, -2 to 2 dB, three decimals. A test that opens the editor
        // more than once destroys the old window first.
        dlg->SetMinMaxValues(100, 3800, -2, 2, 3);
        dlg->m_pGlobals = g.get();
        EXPECT_TRUE(dlg->Create(CGauge::IDD));
        Track();
        return *dlg;
    }
    // Sends the notification straight to the dialog, past the mouse. It therefore doesn't show
    // that the button is enabled, visible or uncovered; tests that need this use Enabled() or a
    // click injected at screen coordinates.
    void Click(UINT id) {
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(dlg->GetDlgItem(int(id))->m_hWnd));
        Track();
    }
    // SetCurSel() sends no CBN_SELCHANGE of its own, so the notification is sent by hand; without
    // it the dialog would never learn of the choice.
    void Choose(int side, int index) {
        dlg->m_Combo[side].SetCurSel(index);
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CGauge::kComboId[side], CBN_SELCHANGE),
                         LPARAM(dlg->m_Combo[side].m_hWnd));
        Track();
    }
    // A rename is taken when the name field loses the focus, so the text is set first and
    // CBN_KILLFOCUS sent after it.
    void Type(int side, const CString& text) {
        dlg->m_Combo[side].SetWindowText(text);
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CGauge::kComboId[side], CBN_KILLFOCUS),
                         LPARAM(dlg->m_Combo[side].m_hWnd));
        Track();
    }
    // OK has two outcomes: with unsaved changes it saves and the editor stays open, without them
    // it closes. Tests check the files after the first and visibility after either.
    void Ok() {
        dlg->SendMessage(WM_COMMAND, IDOK);
        Track();
    }
    // WM_NULL does nothing in itself but leaves the queue with at least one message for Pump() to
    // handle. UpdateWindow() then paints what is still outstanding.
    void Track() {
        dlg->PostMessage(WM_NULL);
        Pump();
        dlg->UpdateWindow();
    }
    bool Enabled(UINT id) { return dlg->GetDlgItem(int(id))->IsWindowEnabled() != FALSE; }
    // Looks at the window style only. CaptionOkDrawn(), used in the last test, is a separate
    // check.
    bool CaptionOk() { return (dlg->GetExStyle() & WS_EX_CAPTIONOKBTN) != 0; }
    // Index 0 is the entry for no mask, so the masks of a side start at index 1.
    CString Item(int side, int index) {
        CString s;
        dlg->m_Combo[side].GetLBText(index, s);
        return s;
    }
    fs::path Folder(int side) { return Native(g->AFPGaugeFolder(side)); }
    // Runs body on the host's editor, opened and shown in each orientation,
    // each time on empty mask folders.
    void InBothOrientations(const std::function<void(CGauge&, SIZE)>& body) {
        q5::ui::RegisterDialogTemplate(q5host::MaskEditorTemplate(q5host::kMaskEditorIds));
        reg.bRegKind = 9;
        for (const SIZE screen : {SIZE{640, 480}, SIZE{480, 640}}) {
            // Adds the screen width to failure messages, since the same body runs twice. A failed
            // ASSERT inside the body returns from the body alone, so the clean-up below still
            // runs.
            SCOPED_TRACE(screen.cx);
            q5::SetScreenSize(screen.cx, screen.cy);
            auto& d = Open();
            d.ShowWindow(SW_SHOW);
            body(d, screen);
            d.DestroyWindow();
            // The editor is gone before the folders are removed, so the second orientation starts
            // without the masks, and without the MASK.ini, of the first.
            dlg.reset();
            for (int side = 0; side < 2; ++side)
                fs::remove_all(Folder(side));
        }
        // The screen size outlives the fixture's editor, so it is set back to landscape for
        // whatever runs next.
        q5::SetScreenSize(640, 480);
    }
    // Null until Open() and again after a reset; the gesture methods need an open editor.
    std::unique_ptr<CGauge> dlg;
};

// Low byte first and no terminator: "a" gives 61 00. The zeros that follow a name in MASK.ini come
// from the marker written after it.
std::vector<BYTE> Utf16(const char16_t* s) {
    std::vector<BYTE> out;
    for (; *s; ++s) {
        out.push_back(BYTE(*s & 0xFF));
        out.push_back(BYTE(*s >> 8));
    }
    return out;
}

// Also low byte first, so 0xFFFF0000 is stored as 00 00 FF FF. The first two bytes thus read as a
// UTF-16 zero right behind the name.
void Word(std::vector<BYTE>& out, std::uint32_t w) {
    for (int i = 0; i < 4; ++i)
        out.push_back(BYTE(w >> (8 * i)));
}

} // namespace

TEST_F(GaugeTest, NewRenameCopyAndSaveLeaveTheMaskIniLayout) {
    auto& d = Open();
    EXPECT_EQ(d.m_Combo[0].GetCount(), 1);
    EXPECT_EQ(Item(0, 0), CString(u"Отсутствует"));
    EXPECT_FALSE(Enabled(CGauge::kDelMaskId[0]));
    Click(CGauge::kNewMaskId[0]);
    // A new mask on the lower side is a flat line of -0.3 dB with one point at each end of the
    // frequency range, in the exact format of the writer.
    const std::string lower = " 100 -0.300\r\n3800 -0.300\r\n";
    const auto file = ReadAll(Folder(0) / "Новая_маска_00.txt");
    EXPECT_EQ(std::string(file.begin(), file.end()), lower);
    EXPECT_EQ(d.m_iSel[0], 1) << "the new mask is chosen";
    EXPECT_EQ(d.m_pList[0]->GetItemCount(), 2);
    EXPECT_TRUE(Enabled(CGauge::kDelMaskId[0]));
    EXPECT_FALSE(d.m_bChanged) << "a new mask is written at once";
    // A picture is saved only when the environment variable is set; the checks don't depend on it.
    if (const char* dir = std::getenv("Q5_SHOT_DIR"))
        q5::ui::SaveScreenPng(std::string(dir) + "/gauge_new_mask.png");

    Type(0, u"a");
    EXPECT_EQ(Item(0, 1), CString(u"a"));
    EXPECT_TRUE(fs::exists(Folder(0) / "a.txt"));
    EXPECT_FALSE(fs::exists(Folder(0) / "Новая_маска_00.txt"));
    // The file has already been renamed on disk at this point, yet the editor counts as changed
    // until OK writes MASK.ini.
    EXPECT_TRUE(d.m_bChanged);
    EXPECT_TRUE(CaptionOk());

    Click(CGauge::kCopyId[0]);
    EXPECT_EQ(ReadAll(Folder(1) / "a.txt"), file) << "copied as it stands";
    // The copy becomes the stored choice of the other side, while that side's combo, checked
    // below, still shows its old selection.
    CString chosen;
    g->LoadAFPGaugeIniFile(1, chosen);
    EXPECT_EQ(chosen, CString(u"a")) << "the copy is the upper side's choice";
    EXPECT_EQ(d.m_iSel[1], 0) << "the upper side keeps its selection";
    Ok();
    EXPECT_TRUE(d.IsWindowVisible()) << "OK with changes saves and stays";
    EXPECT_FALSE(d.m_bChanged);
    EXPECT_FALSE(CaptionOk());

    // MASK.ini holds the chosen name, then the mask's own name and its text, each closed by its
    // own marker. Here that makes 2 + 4 + 2 + 4 + 26 + 4 = 42 bytes. The name stands twice because
    // the chosen mask is also the one stored.
    std::vector<BYTE> want = Utf16(u"a");
    Word(want, 0xFFFF0000u);
    const auto a = Utf16(u"a");
    want.insert(want.end(), a.begin(), a.end());
    Word(want, 0xFEFE0000u);
    want.insert(want.end(), lower.begin(), lower.end());
    Word(want, 0xFDFD0000u);
    EXPECT_EQ(ReadAll(Folder(0) / "MASK.ini"), want);

    Ok();
    EXPECT_FALSE(d.IsWindowVisible()) << "OK without changes closes";
}

// Deleting a mask or a point changes only the editor until OK. The mask loses one of its three
// 13-byte lines, so the new MASK.ini is shorter than the old one, and comparing the whole file
// shows that no old bytes are left behind the new end.
TEST_F(GaugeTest, DeletionsWaitForTheSaveAndLeaveNoOldTail) {
    WriteAll(Folder(0) / "m.txt", " 100 -1.000\r\n2000 -1.500\r\n3800 -1.000\r\n");
    WriteAll(Folder(0) / "n.txt", " 100 -1.000\r\n3800 -1.000\r\n");
    CString m = u"m";
    // Stores "m" as the chosen mask, which is why the editor opens with item 1 selected.
    g->SaveAFPGaugeIniFile(0, m);
    const auto before = ReadAll(Folder(0) / "MASK.ini");
    auto& d = Open();
    // The entry for no mask, "m" and "n". The counts are asserted because the steps below work on
    // these positions.
    ASSERT_EQ(d.m_Combo[0].GetCount(), 3);
    EXPECT_EQ(d.m_iSel[0], 1);
    ASSERT_EQ(d.m_pList[0]->GetItemCount(), 3);
    EXPECT_TRUE(Enabled(CGauge::kDelPointId[0]));

    // Delete "n", shorten "m" by its first point: nothing happens before the save.
    Choose(0, 2);
    Click(CGauge::kDelMaskId[0]);
    EXPECT_EQ(d.m_Combo[0].GetCount(), 2);
    EXPECT_EQ(d.m_iSel[0], 1) << "the selection falls back to the last item, \"m\"";
    EXPECT_TRUE(fs::exists(Folder(0) / "n.txt")) << "pending until the save";
    EXPECT_TRUE(d.m_bChanged);
    EXPECT_TRUE(CaptionOk());
    // The selection went back to "m" after "n" was deleted, so this takes a point from "m": the
    // row at 100 Hz goes and the mask starts at 2000.
    Click(CGauge::kDelPointId[0]);
    EXPECT_EQ(d.m_pList[0]->GetItemCount(), 2);
    Ok();
    EXPECT_FALSE(fs::exists(Folder(0) / "n.txt"));
    EXPECT_TRUE(d.IsWindowVisible());
    const auto shortened = ReadAll(Folder(0) / "m.txt");
    EXPECT_EQ(std::string(shortened.begin(), shortened.end()), "2000 -1.500\r\n3800 -1.000\r\n");
    std::vector<BYTE> want = Utf16(u"m");
    Word(want, 0xFFFF0000u);
    const auto name = Utf16(u"m");
    want.insert(want.end(), name.begin(), name.end());
    Word(want, 0xFEFE0000u);
    const auto body = ReadAll(Folder(0) / "m.txt");
    want.insert(want.end(), body.begin(), body.end());
    Word(want, 0xFDFD0000u);
    EXPECT_EQ(ReadAll(Folder(0) / "MASK.ini"), want) << "exactly the new content";
    EXPECT_LT(want.size(), before.size());
}

// Choosing no mask is a choice that must be saved too. The list and the point button go away with
// it, but the mask file stays.
TEST_F(GaugeTest, NoMaskChosenWithOkLeavesTheSideWithoutAMask) {
    WriteAll(Folder(0) / "m.txt", " 100 -1.000\r\n3800 -1.000\r\n");
    CString m = u"m";
    g->SaveAFPGaugeIniFile(0, m);
    auto& d = Open();
    Choose(0, 0);
    EXPECT_FALSE(d.m_pList[0]->IsWindowVisible());
    EXPECT_FALSE(Enabled(CGauge::kNewPointId[0]));
    Ok();
    CSortStringArray names;
    // -1 means that no mask is chosen. The list of names still has one entry, so "m" can be chosen
    // again later.
    EXPECT_EQ(g->LoadAFPGaugeStringArray(0, &names), -1);
    EXPECT_EQ(names.GetSize(), 1);
}

TEST_F(GaugeTest, NinetyNineMasksDisableNewMask) {
    for (int i = 0; i < 99; ++i) {
        char name[16];
        // Two digits keep the names in numeric order when they are sorted as text, m00 to m98.
        std::snprintf(name, sizeof name, "m%02d.txt", i);
        WriteAll(Folder(0) / name, "100 1\r\n3800 1\r\n");
    }
    auto& d = Open();
    // 99 masks and the entry for no mask. The limit counts per side, so the empty upper side can
    // still take a new one.
    EXPECT_EQ(d.m_Combo[0].GetCount(), 100);
    EXPECT_FALSE(Enabled(CGauge::kNewMaskId[0]));
    EXPECT_TRUE(Enabled(CGauge::kNewMaskId[1]));
}

TEST_F(GaugeTest, CopyOntoAnExistingNameDuringARecordingDoesNothing) {
    WriteAll(Folder(0) / "m.txt", " 100 -1.000\r\n3800 -1.000\r\n");
    WriteAll(Folder(1) / "m.txt", " 100 1.000\r\n3800 1.000\r\n");
    CString m = u"m";
    g->SaveAFPGaugeIniFile(0, m);
    // While a recording runs, copying onto an existing name is refused silently: no question is
    // asked and the target keeps its bytes.
    g->m_Recording = 1;
    Open();
    Click(CGauge::kCopyId[0]);
    EXPECT_EQ(boxes.Count(), 0u);
    const auto upper = ReadAll(Folder(1) / "m.txt");
    EXPECT_EQ(std::string(upper.begin(), upper.end()), " 100 1.000\r\n3800 1.000\r\n");

    // Not recording: asked, and No keeps the file.
    g->m_Recording = 0;
    // The answer is laid down before the click, because the question comes up, and is answered,
    // inside Click().
    boxes.Script({IDNO});
    Click(CGauge::kCopyId[0]);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Texts()[0].find(u"уже существует"), std::u16string::npos);
    EXPECT_EQ(ReadAll(Folder(1) / "m.txt"), upper);
}

TEST_F(GaugeTest, ARenameToABadNameKeepsTheOldName) {
    WriteAll(Folder(0) / "m.txt", " 100 -1.000\r\n3800 -1.000\r\n");
    WriteAll(Native(CAddress::KORVANE_FOLDER()) / "keep.txt", "k");
    CString m = u"m";
    g->SaveAFPGaugeIniFile(0, m);
    auto& d = Open();
    // Path separators, colons, names made of dots alone, a control character and 41 characters,
    // one more than allowed. A name becomes a file name, so taking one of the first kinds would
    // put the mask outside its folder.
    const CString bad[] = {u"..\\..\\..\\keep2", u"../x", u"C:x", u"a:b", u"..", u".", u"tab\there",
                           CString(u'x', 41)};
    for (const CString& b : bad) {
        Type(0, b);
        // A refused name must also vanish from the combo, or the list would show a mask that has
        // no file.
        EXPECT_EQ(Item(0, 1), CString(u"m")) << Utf8(b);
        EXPECT_TRUE(fs::exists(Folder(0) / "m.txt")) << Utf8(b);
    }
    EXPECT_EQ(fs::directory_iterator(Folder(0)) == fs::directory_iterator(), false);
    int files = 0;
    // Only .txt files are counted, because MASK.ini lies in the same folder. The count of one also
    // shows that no bad name left a second file.
    for (const auto& e : fs::directory_iterator(Folder(0)))
        files += e.path().extension() == ".txt";
    EXPECT_EQ(files, 1);
    Type(0, CString(u'y', 40));
    EXPECT_EQ(Item(0, 1), CString(u'y', 40)) << "40 characters are a name";
    (void)d;
}

TEST_F(GaugeTest, DamagedMaskIniGivesItsNameOrNone) {
    WriteAll(Folder(0) / "m.txt", " 100 -1.000\r\n3800 -1.000\r\n");
    WriteAll(Folder(1) / "m.txt", " 100 1.000\r\n3800 1.000\r\n");
    struct Case {
        const char* name;
        // The contents are given with their lengths, as they hold zero bytes. In the first case
        // "m", 0, "x" loses its odd third byte and still names "m"; in the third the text runs on
        // into U+0001, which matches no mask, so nothing is selected.
        std::string ini;
        int selected;
    } cases[] = {
        {"odd length: the last byte dropped", std::string("m\0x", 3), 1},
        {"truncated inside its first mask", std::string("m\0\0\0\0\0\xFF\xFF" "m", 9), 1},
        {"no zero: the whole text", std::string("m\0\x01\0", 4), 0},
        {"empty", std::string(), 0},
        {"bytes of no name", std::string("\xFF\xFE\x00\xD8\x41", 5), 0},
    };
    for (const Case& c : cases) {
        WriteAll(Folder(0) / "MASK.ini", c.ini);
        auto& d = Open();
        EXPECT_EQ(d.m_iSel[0], c.selected) << c.name;
        // A recognised name brings the two points of its mask into the list; an unknown one leaves
        // the list empty.
        EXPECT_EQ(d.m_pList[0]->GetItemCount(), c.selected ? 2 : 0) << c.name;
        // The editor is closed in each round so that the next Open() reads the MASK.ini written
        // for the next case.
        dlg->DestroyWindow();
        dlg.reset();
    }
}

namespace {

// The keypad's template: its columns are laid out when it opens.
void RegisterKeypadTemplate() {
    q5::ui::DialogTemplate t;
    t.id = CDlgKeysEF::IDD;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = 120;
    t.cy = 120;
    t.items.push_back({u"BUTTON", CDlgKeysEF::kZeroButton, u"0", 4, 4, 20, 12, WS_VISIBLE, 0});
    t.items.push_back({u"BUTTON", CDlgKeysEF::kNineButton, u"9", 4, 20, 20, 12, WS_VISIBLE, 0});
    q5::ui::RegisterDialogTemplate(t);
}

// Clicks the list of a side at the middle of a cell.
void ClickCell(CPMListCtrl& list, int row, int column) {
    // The list gives the rectangle of the selected cell only, so the cell is selected for a
    // moment, measured, and the old selection put back. The click itself then makes the change.
    // The messages go directly to the list in client coordinates, even when an entry lies over the
    // cell.
    int oldRow = -1, oldColumn = 0;
    list.GetCurSel(&oldRow, &oldColumn);
    list.SetCurSel(row, column);
    RECT r;
    list.GetSelCellRect(r);
    list.SetCurSel(oldRow, oldColumn);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

} // namespace

TEST_F(GaugeTest, ACellIsEditedThroughItsEntryAndKeypad) {
    RegisterKeypadTemplate();
    WriteAll(Folder(0) / "m.txt", " 100 -1.000\r\n2000 -1.500\r\n3800 -1.000\r\n");
    CString m = u"m";
    g->SaveAFPGaugeIniFile(0, m);
    auto& d = Open();
    CPMListCtrl& list = *d.m_pList[0];

    // The level cell of the second point: a signed entry holding the level in thousandths.
    ClickCell(list, 1, 1);
    Track();
    ASSERT_NE(d.m_pEntry[0], nullptr);
    EXPECT_EQ(d.m_pEntry[0]->GetDlgCtrlID(), int(CGauge::kEntryId[0]));
    // The entry works in whole thousandths, so the level -1.500 is held as -1500.
    EXPECT_EQ(d.m_pEntry[0]->GetData(), -1500);
    EXPECT_EQ(d.m_pEntry[1], nullptr);
    // Level values are thousandths, frequencies plain Hz. 5000 means 5.000 dB and is cut to 2.000;
    // 9999 Hz is cut to 3800 and 40 Hz raised to 100. The order matters: the last values, -2.000
    // and 100, are what the save further down writes.
    struct Case {
        int column, value;
        const char16_t* cell;
    } cases[] = {
        {1, -250, u"-0.250"}, {1, 5000, u"2.000"}, {1, -9999, u"-2.000"},
        {0, 2500, u"2500"},   {0, 9999, u"3800"},  {0, 40, u"100"},
    };
    for (const Case& c : cases) {
        ClickCell(list, 1, c.column);
        Track();
        ASSERT_NE(d.m_pEntry[0], nullptr) << c.value;
        // The value is set first and then reported; on that message the dialog clamps it and puts
        // it in the cell.
        d.m_pEntry[0]->SetData(c.value);
        d.m_pEntry[0]->SendChangeMessage();
        Track();
        // Trimmed because the cells may be padded with blanks; only the number matters here.
        EXPECT_EQ(CString(list.GetCellText(1, c.column)).Trim(), CString(c.cell)) << c.value;
    }
    EXPECT_EQ(CString(list.GetCellText(0, 0)).Trim(), CString(u"100")) << "other cells stay";
    if (const char* dir = std::getenv("Q5_SHOT_DIR"))
        q5::ui::SaveScreenPng(std::string(dir) + "/gauge_cell_entry.png");
    EXPECT_TRUE(d.m_bChanged);
    EXPECT_TRUE(CaptionOk());

    // The keypad: captioned with the header of the entry's column.
    CString title;
    // The hook runs when a modal dialog comes up. It notes the title and ends the keypad at once,
    // since otherwise the call would wait for a user.
    q5::ui::SetModalHook([&](HWND, UINT id) {
        if (id == CDlgKeysEF::IDD) {
            title = d.m_pKeys->m_strTitle;
            d.m_pKeys->EndDialog(IDCANCEL);
        }
    });
    for (int column : {0, 1}) {
        ClickCell(list, 1, column);
        Track();
        // Emptied before each round, so that a keypad that doesn't open can't pass with the title
        // of the round before.
        title.Empty();
        d.m_pEntry[0]->SendMessage(WM_COMMAND, MAKEWPARAM(CEditFloat::kKeypadButton, BN_CLICKED), 0);
        Track();
        EXPECT_EQ(title, CString(column ? u"     дБ     " : u"Частота,Гц ")) << column;
    }
    // The hook refers to local variables of this test, so it must be gone before they are.
    q5::ui::SetModalHook(nullptr);

    // A new point copies the edited row; the save writes what the cells show.
    Click(CGauge::kNewPointId[0]);
    EXPECT_EQ(list.GetItemCount(), 4);
    ASSERT_NE(d.m_pEntry[0], nullptr) << "the entry moves over the copy";
    Ok();
    const auto saved = ReadAll(Folder(0) / "m.txt");
    // The edited row stands twice, with both clamped values, 100 Hz and -2.000. Equal frequencies
    // are written as they are, neither merged nor dropped.
    EXPECT_EQ(std::string(saved.begin(), saved.end()),
              " 100 -1.000\r\n 100 -2.000\r\n 100 -2.000\r\n3800 -1.000\r\n");
    Choose(0, 0);
    EXPECT_EQ(d.m_pEntry[0], nullptr) << "another mask drops the entry";
}

TEST_F(GaugeTest, KeysTypedAfterACellClickEditTheCellAndNeverRenameTheMask) {
    WriteAll(Folder(0) / "m.txt", " 100 -1.000\r\n2000 -1.500\r\n3800 -1.000\r\n");
    CString m = u"m";
    g->SaveAFPGaugeIniFile(0, m);
    auto& d = Open();
    CPMListCtrl& list = *d.m_pList[0];

    // The user was in the name combo, then clicks the level cell of the second point.
    d.m_Combo[0].SetFocus();
    Track();
    ClickCell(list, 1, 1);
    Track();
    ASSERT_NE(d.m_pEntry[0], nullptr);
    // The focused window is a child field of the entry, so it is the parent that is compared.
    EXPECT_EQ(::GetParent(::GetFocus()), d.m_pEntry[0]->m_hWnd) << "the focus follows the cell entry";

    // The whole part "1" of -1.500 becomes "0".
    q5::ui::InjectKey(VK_END, true);
    q5::ui::InjectKey(VK_END, false);
    // End puts the caret behind the whole part, the backspace removes "1" and "0" takes its place.
    // Sign and fraction stay, so -1.500 becomes -0.500.
    q5::ui::InjectChars(u"\b0");
    Track();
    EXPECT_EQ(Item(0, 1), CString(u"m"));
    Ok();

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Folder(0)))
        if (e.path().extension() == ".txt")
            names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"m.txt"}) << "no mask file was renamed";
    const auto saved = ReadAll(Folder(0) / "m.txt");
    EXPECT_EQ(std::string(saved.begin(), saved.end()), " 100 -1.000\r\n2000 -0.500\r\n3800 -1.000\r\n")
        << "the typed digit reached the cell";
}


// As the user meets it: the editor's own template, a real click on a cell
// while the name combo has the focus (again on the cell's open entry), then
// the keys of a number. The number goes into the cell (sign, whole part and
// fraction), and the mask keeps its name and file.
TEST_F(GaugeTest, ANumberTypedAfterAClickOnACellGoesIntoTheCell) {
    q5::ui::RegisterDialogTemplate(q5host::MaskEditorTemplate(q5host::kMaskEditorIds));
    WriteAll(Folder(0) / "m.txt", " 100 -1.000\r\n2000 0.300\r\n3800 -1.000\r\n");
    CString m = u"m";
    g->SaveAFPGaugeIniFile(0, m);
    auto& d = Open();
    // The injected clicks below go by screen position, so the editor has to be shown first.
    d.ShowWindow(SW_SHOW);
    Track();
    CPMListCtrl& list = *d.m_pList[0];
    // Finds the cell as ClickCell() does, but clicks at screen coordinates and gets back the
    // window that was hit. This also covers the case where the open entry lies over the cell and
    // receives the click.
    const auto clickCell = [&](int row, int column) {
        int oldRow = -1, oldColumn = 0;
        list.GetCurSel(&oldRow, &oldColumn);
        list.SetCurSel(row, column);
        RECT r;
        list.GetSelCellRect(r);
        list.SetCurSel(oldRow, oldColumn);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ::ClientToScreen(list.m_hWnd, &p);
        // The list, or the cell's entry where it lies over the cell.
        const HWND hit = q5::ui::InjectClick(p.x, p.y);
        const HWND entry = d.m_pEntry[0] ? d.m_pEntry[0]->m_hWnd : nullptr;
        EXPECT_TRUE(hit == list.m_hWnd || (entry && (hit == entry || ::IsChild(entry, hit))));
        Track();
    };
    struct Case {
        int column;
        const char16_t* typed;
        const char16_t* cell;
    } cases[] = {
        {1, u"-1500", u"-1.500"}, // the sign, the whole part, then the fraction
        {1, u"+0,25", u"0.250"},  // a decimal comma goes on in the fraction
        {0, u"2500", u"2500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(CString(c.typed)));
        // Puts the focus back on the name combo before each case, so that keys which miss the cell
        // would change the mask's name and be noticed.
        d.m_Combo[0].SetFocus(); // the user was in the name combo
        Track();
        clickCell(1, c.column);
        q5::ui::InjectChars(c.typed);
        Track();
        EXPECT_EQ(CString(list.GetCellText(1, c.column)).Trim(), CString(c.cell));
        CString name;
        d.m_Combo[0].GetWindowText(name);
        EXPECT_EQ(name, CString(u"m")) << "nothing reached the name combo";
    }
    // Typing the frequency last must leave the level from the case before as it was.
    EXPECT_EQ(CString(list.GetCellText(1, 1)).Trim(), CString(u"0.250"));
    if (const char* dir = std::getenv("Q5_SHOT_DIR"))
        q5::ui::SaveScreenPng(std::string(dir) + "/gauge_typed.png");
    Ok();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Folder(0)))
        names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"MASK.ini", "m.txt"})) << "no mask file was renamed";
    EXPECT_EQ(Item(0, 1), CString(u"m"));
    const auto saved = ReadAll(Folder(0) / "m.txt");
    EXPECT_EQ(std::string(saved.begin(), saved.end()), " 100 -1.000\r\n2500 0.250\r\n3800 -1.000\r\n");
}

// With masks on both sides, every control of the editor lies on the screen,
// in both orientations, and none covers another (the point lists are as wide
// as their two columns and the copy buttons stood under the lower list).
TEST_F(GaugeTest, EveryControlFitsTheScreenInBothOrientations) {
    InBothOrientations([&](CGauge& d, SIZE screen) {
        Click(CGauge::kNewMaskId[0]);
        Click(CGauge::kNewMaskId[1]);
        // Three more points on top of the two of a new mask make the list grow to five rows, a
        // harder fit than a fresh mask.
        for (int i = 0; i < 3; ++i)
            Click(CGauge::kNewPointId[0]);
        ASSERT_TRUE(d.m_pList[0] && d.m_pList[1]);
        ASSERT_EQ(d.m_pList[0]->GetItemCount(), 5);
        std::vector<std::pair<std::string, CRect>> rects;
        // Collects screen rectangles under readable names. A missing control fails the assertion
        // and leaves only this lambda, so the others are still collected.
        auto add = [&](CWnd* w, const std::string& name) {
            ASSERT_TRUE(w && w->m_hWnd) << name;
            CRect r;
            w->GetWindowRect(&r);
            rects.push_back({name, r});
        };
        for (int side = 0; side < 2; ++side) {
            const std::string s = side ? " upper" : " lower";
            add(&d.m_Label[side], "label" + s);
            add(&d.m_Combo[side], "combo" + s);
            add(d.m_pList[side], "list" + s);
            add(&d.m_NewMask[side], "new mask" + s);
            add(&d.m_DelMask[side], "delete mask" + s);
            add(&d.m_NewPoint[side], "new point" + s);
            add(&d.m_DelPoint[side], "delete point" + s);
            add(d.GetDlgItem(int(CGauge::kCopyId[side])), "copy" + s);
        }
        add(d.GetDlgItem(IDOK), "OK");
        CRect window;
        d.GetWindowRect(&window);
        EXPECT_GE(window.left, 0);
        EXPECT_GE(window.top, 0);
        EXPECT_LE(window.right, screen.cx);
        EXPECT_LE(window.bottom, screen.cy);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const CRect& a = rects[i].second;
            EXPECT_TRUE(a.left >= window.left && a.right <= window.right && a.top >= window.top &&
                        a.bottom <= window.bottom)
                << rects[i].first << " lies outside the dialog";
            // Starting at i + 1 compares each pair once and no control with itself.
            // IntersectRect() is false for an empty overlap, so controls may touch along an edge.
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                CRect both;
                EXPECT_FALSE(both.IntersectRect(&a, &rects[j].second))
                    << rects[i].first << " covers " << rects[j].first;
            }
        }
        if (const char* dir = std::getenv("Q5_SHOT_DIR"))
            q5::ui::SaveScreenPng(std::string(dir) + "/gauge_fit_" + std::to_string(screen.cx) + ".png");
    });
}

// "Удалить строку" as the user clicks it, in both orientations: a mask holds
// at least two points, so the button is disabled at two rows and a click does
// nothing; after "Новая строка" a click deletes the selected row, the list
// shrinks on the screen, and back at the rows read, nothing is changed (no OK
// in the caption).
TEST_F(GaugeTest, DeletePointClickedDeletesARowDownToTwo) {
    InBothOrientations([&](CGauge& d, SIZE screen) {
        Click(CGauge::kNewMaskId[0]);
        CPMListCtrl& list = *d.m_pList[0];
        // Clicks at the middle of the button on the screen, unlike Click(), which sends the
        // command itself. Only this way does a disabled button get the chance to ignore the user.
        auto userClick = [&](CWnd& button) {
            CRect r;
            button.GetWindowRect(&r);
            q5::ui::InjectClick(r.CenterPoint().x, r.CenterPoint().y);
            Track();
        };
        auto listHeight = [&] {
            CRect r;
            list.GetWindowRect(&r);
            return r.Height();
        };
        ASSERT_EQ(list.GetItemCount(), 2);
        // Kept as the reference height: the list must grow with the third row and come back to
        // exactly this value when the row is deleted.
        const int twoRows = listHeight();
        EXPECT_FALSE(Enabled(CGauge::kDelPointId[0]));
        userClick(d.m_DelPoint[0]);
        EXPECT_EQ(list.GetItemCount(), 2) << "never below two points";
        userClick(d.m_NewPoint[0]);
        ASSERT_EQ(list.GetItemCount(), 3);
        EXPECT_GT(listHeight(), twoRows);
        EXPECT_TRUE(Enabled(CGauge::kDelPointId[0]));
        EXPECT_TRUE(CaptionOkDrawn(d));
        userClick(d.m_DelPoint[0]);
        EXPECT_EQ(list.GetItemCount(), 2);
        EXPECT_EQ(listHeight(), twoRows);
        EXPECT_FALSE(Enabled(CGauge::kDelPointId[0]));
        // The change mark follows the content and not the number of edits: one row added and
        // deleted again leaves nothing to save.
        EXPECT_FALSE(CaptionOkDrawn(d)) << "the rows read are back";
        if (const char* dir = std::getenv("Q5_SHOT_DIR"))
            q5::ui::SaveScreenPng(std::string(dir) + "/gauge_delete_" + std::to_string(screen.cx) + ".png");
    });
}
