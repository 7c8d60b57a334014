// The speech-quality table view: its arithmetic as tables, then the view on
// the stand-in's voice session and on sessions written by hand.
#include "p862t_fixture.h"

#include "ObjectStore.h"
#include "TableWindow.h"

#include <platform/screen.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace p862t_test;

// ---- Arithmetic ----------------------------------------------------------------------

TEST(P862TArithmetic, CentredAndLastRowTops) {
    // The expected tops follow selected - visible / 2 in whole numbers, held to at most rows -
    // visible and then to at least 0. For row 99 of 100 with 20 visible, 99 - 10 = 89 is cut to
    // 80; for row 1 of 2, the result would be negative and becomes 0.
    struct Centred {
        long selected, rows;
        int visible;
        long top;
    } centred[] = {
        {50, 100, 20, 40},  // in the middle
        {10, 100, 20, 0},   // near the start
        {99, 100, 20, 80},  // near the end: the last rows fill the window
        {7, 10, 4, 5},      // odd split
        {7, 10, 5, 5},      // clipped by the end
        {1, 2, 20, 0},      // fewer rows than the window shows: never negative
        {0, 1, 37, 0},
        {0, 0, 20, 0},
    };
    for (const Centred& c : centred)
        EXPECT_EQ(P862TCentredTop(c.selected, c.rows, c.visible), c.top)
            << c.selected << " of " << c.rows << " in " << c.visible;
    // The expected top is rows - visible when that is 2 or more, otherwise -1: 10 - 8 gives 2,
    // while 10 - 9 = 1 gives -1.
    struct Last {
        long rows;
        int visible;
        long top;
    } last[] = {
        {100, 20, 80},  // the end shown
        {10, 8, 2},
        {10, 9, -1},    // all but one shown: no scrolling
        {3, 20, -1},
    };
    for (const Last& c : last)
        EXPECT_EQ(P862TLastRowTop(c.rows, c.visible), c.top) << c.rows << " in " << c.visible;
}

TEST(P862TArithmetic, RowOfTheSelectedRecordAndItsIndex) {
    // iSpectrRecord counts from 1 and the selected record from 0, so record 3 is found at the row
    // holding 4, which is row 1. Record -2 would match the first row's -1 by that sum, yet the
    // last row is expected: a negative record must not match. Modes 12 and 1 also expect the last
    // row, although record 3 is in the table.
    const tagP862_SHORTRESULT rows[] = {ShortResult(5, -1), ShortResult(9, 4), ShortResult(12, 5), ShortResult(14, 0)};
    struct Case {
        int record;
        BYTE mode;
        long row;
    } cases[] = {{3, 4, 1}, {4, 4, 2}, {0, 4, 3}, {-2, 4, 3}, {3, 12, 3}, {3, 1, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(P862TRowOfRecord(rows, 4, c.record, c.mode), c.row) << c.record << " mode " << int(c.mode);
    EXPECT_EQ(P862TRowOfRecord(rows, 0, 3, 4), -1);
    EXPECT_EQ(P862TRowOfRecord(nullptr, 4, 3, 4), -1);
    EXPECT_EQ(P862TFullTest(&rows[0]), -1);
    EXPECT_EQ(P862TFullTest(&rows[1]), 3);
    EXPECT_EQ(P862TFullTest(&rows[3]), -1) << "index 0 names no stored test";
    EXPECT_EQ(P862TFullTest(nullptr), -1);
    // For a stored session the valid selections are 0 to records - 1, and anything else becomes 0.
    // A live one also allows the position just past the end: 5 of 5 stays 5, while 6 of 5 falls
    // back to 0.
    for (auto [sel, records, live, want] : {std::tuple{-1, 5, false, 0}, {5, 5, false, 0}, {4, 5, false, 4},
                                            {5, 5, true, 5}, {6, 5, true, 0}, {0, 0, false, 0}})
        EXPECT_EQ(P862TClampSelected(sel, records, live), want) << sel << " of " << records << " live " << live;
}

// ---- Rows ----------------------------------------------------------------------------

TEST_F(P862TBench, RowTextsAndColoursOfCraftedRecords) {
    g->m_Mode = 1; // the live set-up answers the channel of any second
    tagP862_SHORTRESULT rec = ShortResult(3725, 2, 3.25f, "ref");
    // The third field of SYSTEMTIME is the day of the week, so this is the 15th at 23:00.
    liveStart = SYSTEMTIME{2026, 12, 2, 15, 23, 0, 0, 0};
    source.m_TwoCanalData.snd.sRcCanal = 2;
    source.m_TwoCanalData.snd.sRcTS = 17;
    CString text;
    // Row index 6 is printed as 7, and the leading plus marks a record with a stored test.
    // sRcCanal 2 and sRcTS 17 give the closing "B 17".
    CP862T::RowText(6, reinterpret_cast<unsigned char*>(&rec), text, g.get());
    // 23:00:00 + 1 h 2 min 5 s; a delay of 1000 ms and more shows as ">999.99".
    EXPECT_EQ(Utf8(text), "+    7 00:02:05         ref 3.250 3.500  12.50>999.99  0.125  0.500 B 17 ");
    // Without a stored test the plus becomes a blank. Index 99999 prints as 100000, one digit
    // wider than the number's five places, which moves the rest right by one; the first 26
    // characters therefore end at "twelve_cha".
    rec.iSpectrRecord = -1;
    std::memcpy(rec.szRef, "twelve_chars", 12); // no terminator: all twelve
    text.Empty();
    CP862T::RowText(99999, reinterpret_cast<unsigned char*>(&rec), text, g.get());
    EXPECT_EQ(Utf8(text).substr(0, 26), " 100000 00:02:05twelve_cha");
    // A null record must leave the caller's text alone, not clear it.
    text = u"untouched";
    CP862T::RowText(0, nullptr, text, g.get());
    EXPECT_EQ(Utf8(text), "untouched");

    // The channel of the record's second picks the palette's colour.
    struct Case {
        std::int32_t canal;
        BYTE dark;
        COLORREF colour;
    } cases[] = {{1, 0, g->m_Colors.crB1}, {2, 0, g->m_Colors.crB2}, {1, 1, g->m_Colors.crA1},
                 {2, 1, g->m_Colors.crA2}, {3, 1, 0}, {0, 0, 0}};
    // Only channels 1 and 2 have a palette colour, each in a light and a dark version; channels 3
    // and 0 and a null record give 0.
    for (const Case& c : cases) {
        source.m_TwoCanalData.snd.sRcCanal = c.canal;
        reg.bDarkTables = c.dark;
        EXPECT_EQ(CP862T::RowColour(0, reinterpret_cast<unsigned char*>(&rec), g.get()), c.colour)
            << "channel " << c.canal << " dark " << int(c.dark);
    }
    EXPECT_EQ(CP862T::RowColour(0, nullptr, g.get()), 0u);
}

// ---- The view on the stand-in's results ------------------------------------------------

TEST_F(P862TBench, StandInResultsRowsCaptionComboAndClose) {
    ASSERT_FALSE(VoiceSessionDir().empty()) << VoiceRecordingOutput();
    Load(Place(VoiceSessionDir()));
    ASSERT_EQ(sp->GetRecords862Count(), 2);
    ASSERT_EQ(sp->GetRecordsCount(), 6); // three sine snapshots, two P.862 tests, the multi-tone snapshot
    g->m_SelRecord = 42; // left over from another session
    reg.bDarkTables = 0;
    CP862T& v = Open();
    EXPECT_EQ(g->m_SelRecord, 0);

    CWnd* frame = &v;
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(Utf8(title), "Оценка качества речи");
    EXPECT_TRUE(v.GetStyle() & WS_THICKFRAME);

    CMemList& rows = *v.Rows();
    // Two header rows come before the data in the list, so result i is read as row 2 + i.
    ASSERT_EQ(rows.HeaderRowCount(), 2);
    ASSERT_EQ(rows.GetCount(), 2);
    CString head;
    rows.GetText(0, head);
    EXPECT_EQ(std::u16string(LPCTSTR(head)), kP862THeader1);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const tagP862_SHORTRESULT* r = sp->GetRecord862(i);
        ASSERT_NE(r, nullptr);
        // The stored index counts from 1 over all six records; the three sine snapshots take 1 to
        // 3, so the two tests are 4 and 5.
        EXPECT_EQ(r->iSpectrRecord, 4 + i);
        // uId is an offset in seconds from the session's start, so the time of day is the sum of
        // both; the % 24 below carries it past midnight.
        const int at = storedStart.wHour * 3600 + storedStart.wMinute * 60 + storedStart.wSecond + int(r->uId);
        char want[200];
        std::snprintf(want, sizeof want, "+%5d %02d:%02d:%02d%12s %5.3f %5.3f %6.2f %6.2f %6.3f %6.3f A  1 ", i + 1,
                      at / 3600 % 24, at / 60 % 60, at % 60, "speech01", double(r->fLQ), double(r->fMOS),
                      double(r->fDelayRange), double(r->fDelayStd), double(r->fErrors), double(r->fLosses));
        CString text;
        rows.GetText(2 + i, text);
        EXPECT_EQ(Utf8(text), want);
        EXPECT_EQ(rows.GetColor(2 + i), g->m_Colors.crB1) << "channel A, light palette";
    }
    // The table on the light background, the highlight 64 darker per component.
    const COLORREF back = g->m_BackColors[1];
    EXPECT_EQ(v.Table()->m_clrBk, back);
    // Adding 192 modulo 256 is the same as subtracting 64: 240 + 192 = 432, which leaves 176. A
    // component below 64 wraps round to a bright value.
    EXPECT_EQ(v.Table()->m_clrHighlight,
              RGB((GetRValue(back) + 192) % 256, (GetGValue(back) + 192) % 256, (GetBValue(back) + 192) % 256));

    // No row holds record 1: the last row is selected, and captioned.
    EXPECT_EQ(v.Table()->GetCurSel(), 1);
    EXPECT_EQ(v.Table()->m_nTop, 0);
    const auto caption = [this](int row) {
        const tagP862_SHORTRESULT* r = sp->GetRecord862(row);
        const int at = storedStart.wHour * 3600 + storedStart.wMinute * 60 + storedStart.wSecond + int(r->uId);
        // The caption prints the date of the session's start, so the expected text is right only
        // if the test began before midnight of that day.
        EXPECT_LT(at, 86400) << "the test's day is the start's";
        char want[200];
        // cStart and cEnd are four characters without a terminator, hence the %.4s.
        std::snprintf(want, sizeof want, " №%d  %02d/%02d/%02d  %.4s %.4s %4.1fc", row + 1, storedStart.wDay,
                      storedStart.wMonth, storedStart.wYear % 100, r->cStart, r->cEnd, r->iDegPoints / 8000.0);
        return std::string(want);
    };
    EXPECT_EQ(Utf8(v.CaptionText()), caption(1));

    // The combo offers the records taken under the P.862 set-up: the two
    // full tests 4 and 5 among them, never the first test-signal snapshot.
    CComboBox& combo = v.RecordCombo();
    std::vector<std::string> entries;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString entry;
        combo.GetLBText(i, entry);
        entries.push_back(Utf8(entry));
    }
    // Entries show record numbers from 1 while GetSignalType takes an index from 0. Each of the
    // first five records must appear exactly once if its signal type is 6 and not at all
    // otherwise.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::count(entries.begin(), entries.end(), std::to_string(i + 1)), g->GetSignalType(i) == 6 ? 1 : 0)
            << i;
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[entries.size() - 2], "4");
    EXPECT_EQ(entries.back(), "5");
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "1"), 0);
    EXPECT_TRUE(combo.IsWindowEnabled());
    EXPECT_EQ(combo.GetCurSel(), 0) << "record 1 is no entry: the first";

    // SetCurSel sends no notification, so the test sends CBN_SELCHANGE itself. The last entry but
    // one is "4", which is record index 3 and table row 0.
    combo.SetCurSel(int(entries.size()) - 2);
    v.SendMessage(WM_COMMAND, MAKEWPARAM(CP862T::IDC_RECORDS, CBN_SELCHANGE), LPARAM(combo.m_hWnd));
    EXPECT_EQ(g->m_SelRecord, 3);
    EXPECT_EQ(v.Table()->GetCurSel(), 0);
    EXPECT_EQ(Utf8(v.CaptionText()), caption(0));

    // Closing keeps the selected row's full test for the diagrams.
    g->m_SelRecord = 0;
    v.SendMessage(WM_CLOSE);
    EXPECT_EQ(g->m_SelRecord, 3);
}

// ---- Sessions written by hand ---------------------------------------------------------------

TEST_F(P862TBench, ComboRulesOnFewRecords) {
    // The stand-in's set-up history: the P.862 test runs from its fourth
    // second on, so records at later seconds are P.862 records.
    ASSERT_FALSE(VoiceSessionDir().empty()) << VoiceRecordingOutput();
    // The list stays empty and disabled with a single P.862 record, as there is nothing to choose
    // between; from two on, each gets an entry. In the last case the record at second 1 lies
    // before the test and is left out, so three records give two entries.
    struct Case {
        const char* name;
        std::vector<int> seconds;
        int entries;
    } cases[] = {{"one P.862 record", {30}, 0},
                 {"none", {}, 0},
                 {"two P.862 records", {16, 30}, 2},
                 {"three, the first before the test", {1, 16, 30}, 2}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, F0 to F3, because copy_file fails on an existing
        // target.
        const std::string dir = "F" + std::to_string(n++);
        const CString folder = Craft(c.seconds, 1, {ShortResult(30, int(c.seconds.size()))}, dir.c_str());
        // The signal type of a second comes from the set-up history, which Craft does not write.
        // The recorded one has to be in the folder before Load reads it.
        std::filesystem::copy_file(std::filesystem::path(VoiceSessionDir()) / "TwoCanalSetup.ini",
                                   std::filesystem::path(roots.Drive('C')) / "Q5Archive" / dir / "TwoCanalSetup.ini");
        Load(folder);
        CP862T& v = Open();
        EXPECT_EQ(v.RecordCombo().GetCount(), c.entries);
        EXPECT_EQ(bool(v.RecordCombo().IsWindowEnabled()), c.entries > 0);
        EXPECT_EQ(v.RowCount(), 1);
        // TearDown cleans up only after the last case, so each round closes its own window and
        // store before the next Load.
        view->DestroyWindow();
        view.reset();
        sp->CloseStatic();
    }
}

TEST_F(P862TBench, NoShortResultsShowOnlyTheHeaderRows) {
    // Two records but no short results: the table is left with its header, no selection (-1) and a
    // caption of "--".
    Load(Craft({4, 8}, 0, {}));
    CP862T& v = Open();
    EXPECT_EQ(v.RowCount(), 0);
    EXPECT_EQ(v.Rows()->HeaderRowCount(), 2);
    EXPECT_EQ(v.Table()->GetCurSel(), -1);
    EXPECT_EQ(Utf8(v.CaptionText()), "--");
    v.SendMessage(WM_CLOSE);
}

TEST_F(P862TBench, CountPromisingMoreThanTheFileHoldsShowsWhatIsThere) {
    // The count word says 7 but only two results follow. Record 1 is the test numbered 2, so the
    // second row is selected.
    Load(Craft({4, 8, 9}, 7, {ShortResult(4, 1), ShortResult(8, 2)}));
    g->m_SelRecord = 1;
    CP862T& v = Open();
    ASSERT_EQ(v.RowCount(), 2);
    EXPECT_EQ(v.Table()->GetCurSel(), 1);
    EXPECT_EQ(v.Rows()->GetRecPtr(2), nullptr) << "no row past the records held";
    EXPECT_EQ(Utf8(v.CaptionText()).substr(0, 7), " №2  ");
}

TEST_F(P862TBench, ClickedRowsCaptionAndOnlyFullTestsChangeTheRecord) {
    // Rows 0 and 2 have stored tests 2 and 4, which are record indexes 1 and 3; row 1 has none.
    // Starting from record 1 therefore selects row 0.
    Load(Craft({3, 10, 20, 30}, 3, {ShortResult(10, 2), ShortResult(20, -1), ShortResult(30, 4)}));
    g->m_SelRecord = 1;
    CP862T& v = Open();
    CTableWindow& t = *v.Table();
    ASSERT_EQ(t.GetCurSel(), 0);
    CString text;
    v.Rows()->GetText(3, text);
    EXPECT_EQ(Utf8(text)[0], ' ');
    // The click lands two pixels inside the wanted row, below the two header rows: with a row
    // height of 16, row 1 is hit at y = 3 x 16 + 2 = 50.
    const auto click = [&](int row) {
        t.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, (2 + row) * t.m_nRowHeight + 2));
        Pump();
    };
    click(1);
    EXPECT_EQ(t.GetCurSel(), 1);
    EXPECT_EQ(Utf8(v.CaptionText()).substr(0, 7), " №2  ");
    EXPECT_EQ(g->m_SelRecord, 1) << "a row without a stored test keeps the record";
    click(2);
    EXPECT_EQ(t.GetCurSel(), 2);
    EXPECT_EQ(Utf8(v.CaptionText()).substr(0, 7), " №3  ");
    EXPECT_EQ(g->m_SelRecord, 3);
    // Back on the row without a test, the record stays the 3 set by row 2, and closing the window
    // must not change it either.
    click(1);
    v.SendMessage(WM_CLOSE);
    EXPECT_EQ(g->m_SelRecord, 3) << "closing on a row without a test keeps the record";
}

TEST_F(P862TBench, SelectedRowIsCentredInALongTable) {
    std::vector<int> seconds;
    std::vector<tagP862_SHORTRESULT> rows;
    for (int i = 0; i < 200; ++i) {
        seconds.push_back(i);
        // Result i refers to test i + 1, so the record index and the table row are the same number
        // throughout.
        rows.push_back(ShortResult(i, i + 1));
    }
    Load(Craft(seconds, 200, rows));
    for (int record : {120, 5, 199}) {
        g->m_SelRecord = record;
        CP862T& v = Open();
        CTableWindow& t = *v.Table();
        const int visible = t.GetRowCount();
        // The limits make the expected tops valid. With more than 10 rows visible, 5 - visible / 2
        // is 0 or less, so record 5 shows the table from its start; with fewer than 200, the last
        // record needs scrolling.
        ASSERT_GT(visible, 10);
        ASSERT_LT(visible, 200);
        EXPECT_EQ(t.GetCurSel(), record);
        const long want = record == 120 ? 120 - visible / 2 : record == 5 ? 0 : 200 - visible;
        EXPECT_EQ(t.m_nTop, want) << record;
        view->DestroyWindow();
        view.reset();
    }
}

// The view with its refresh at hand and its report commands recorded.
class CProbe : public CP862T {
public:
    using CP862T::CP862T;
    using CP862T::OnRestart;
    // Does not call the base method, so a command leaves only its id here and no report is run.
    void OnReport(UINT id) override { reports.push_back(id); }
    std::vector<UINT> reports;
};

TEST_F(P862TBench, ReportCommandsReachTheReportHook) {
    Load(Craft({3}, 1, {ShortResult(3, 1)}));
    auto* v = new CProbe(nullptr, CP862T::IDD, CP862T::kMenu, 0, g.get());
    // The fixture's pointer owns the object, so TearDown destroys it; v is kept beside it to reach
    // the probe's own members.
    view.reset(v);
    ASSERT_TRUE(v->Create(CP862T::IDD));
    // SendMessage returns after the command has been handled, so the ids are recorded in the order
    // sent.
    for (UINT id : {1610u, 32785u, 1615u, 1616u})
        v->SendMessage(WM_COMMAND, id);
    Pump();
    EXPECT_EQ(v->reports, (std::vector<UINT>{1610u, 32785u, 1615u, 1616u}));
    EXPECT_TRUE(::IsWindow(v->m_hWnd));
}

TEST_F(P862TBench, RefreshOnTheLastRowFollowsTheNewLastRow) {
    std::vector<int> seconds;
    std::vector<tagP862_SHORTRESULT> rows;
    for (int i = 0; i < 120; ++i) {
        seconds.push_back(i);
        rows.push_back(ShortResult(i, i + 1));
    }
    // The session has 120 records but at first only three results, so record 2 is on the last row.
    const CString folder = Craft(seconds, 3, {rows.begin(), rows.begin() + 3});
    Load(folder);
    g->m_SelRecord = 2;
    auto* v = new CProbe(nullptr, CP862T::IDD, CP862T::kMenu, 0, g.get());
    view.reset(v);
    ASSERT_TRUE(v->Create(CP862T::IDD));
    Pump();
    CTableWindow& t = *v->Table();
    ASSERT_EQ(t.GetCurSel(), 2);
    EXPECT_EQ(t.m_nTop, 0);

    // The file now holds 120 results; the view had the last row selected.
    Craft(seconds, 120, rows);
    // The folder was rewritten in place, so the store has to read the results again before
    // OnRestart brings the view up to date.
    sp->Load862Saved(folder);
    v->OnRestart();
    const int visible = t.GetRowCount();
    ASSERT_LT(visible, 120);
    EXPECT_EQ(v->RowCount(), 120);
    EXPECT_EQ(t.GetCurSel(), 119);
    EXPECT_EQ(t.m_nTop, 120 - visible);
    EXPECT_EQ(g->m_SelRecord, 119) << "the new last row's test";
    EXPECT_EQ(Utf8(v->CaptionText()).substr(0, 9), " №120  ");

    // Not on the last row: the selection stays where it was.
    t.SetCurSel(10);
    t.m_nTop = 0;
    v->OnRestart();
    EXPECT_EQ(t.GetCurSel(), 10);
    EXPECT_EQ(g->m_SelRecord, 10);
    // This needs at least 20 visible rows: 10 - 20 / 2 is 0, while 10 - 18 / 2 would be 1.
    EXPECT_EQ(t.m_nTop, 0) << "row 10 centred: the start of the table";
}

// ---- Commands in a modal run ------------------------------------------------------------------

TEST_F(P862TBench, DiagramsCommandClosesWithTwoHelpAndOkKeepItOpen) {
    Load(Craft({3, 10}, 2, {ShortResult(3, 1), ShortResult(10, 2)}));
    // Has to exist before the help command is sent, as it collects the topics asked for.
    qentis_test::CHelpRecorder help;
    g->m_SelRecord = 1;
    bool openAfterHelp = false;
    RunModal([&](CP862T& v) {
        v.SendMessage(WM_COMMAND, ID_HELP_BUTTON);
        v.SendMessage(WM_COMMAND, IDOK);
        openAfterHelp = ::IsWindow(v.m_hWnd) && v.IsWindowVisible();
        // Posted, not sent, so the command is handled by the dialog's own loop after the hook has
        // returned. The help and OK commands above are sent, so their effect is already visible to
        // the openAfterHelp check.
        v.PostMessage(WM_COMMAND, CP862T::ID_DIAGRAMS);
    });
    EXPECT_TRUE(openAfterHelp);
    ASSERT_EQ(help.topics.size(), 1u);
    EXPECT_EQ(help.topics[0], u"WinP862T");
    EXPECT_EQ(view->m_bResultCode, 2);
    EXPECT_EQ(g->m_SelRecord, 1) << "the selected row's test kept for the diagrams";

    // A new view replaces the earlier one here. Closing it plainly gives code 0, which sets it
    // apart from the 2 of the diagrams command.
    RunModal([](CP862T& v) { v.PostMessage(WM_CLOSE); });
    EXPECT_EQ(view->m_bResultCode, 0);
}

// ---- Looking at it -----------------------------------------------------------------------------

TEST_F(P862TBench, PictureOfTheViewWithTheStandInResults) {
    ASSERT_FALSE(VoiceSessionDir().empty()) << VoiceRecordingOutput();
    Load(Place(VoiceSessionDir()));
    CP862T& v = Open();
    v.ShowWindow(SW_SHOW);
    v.RedrawWindow();
    Pump();
    // The picture goes to the folder named by Q5_SHOT_DIR if that is set, otherwise to the test's
    // temporary root.
    const char* dir = std::getenv("Q5_SHOT_DIR");
    const std::string path = std::string(dir ? dir : roots.Root().c_str()) + "/p862t_view.png";
    ASSERT_TRUE(q5::ui::SaveScreenPng(path));

    // The caption's text fits its static; the combo stands right of it.
    CWnd* cap = v.GetDlgItem(CP862T::IDC_CAPTION);
    ASSERT_NE(cap, nullptr);
    CRect capRect, comboRect, tableRect, client;
    cap->GetWindowRect(&capRect);
    v.RecordCombo().GetWindowRect(&comboRect);
    v.Table()->GetWindowRect(&tableRect);
    // GetWindowRect gives screen coordinates; all three rectangles are converted to the view's
    // client area so that they can be compared with its edges.
    v.ScreenToClient(&capRect);
    v.ScreenToClient(&comboRect);
    v.ScreenToClient(&tableRect);
    v.GetClientRect(&client);
    {
        CClientDC dc(cap);
        // A new device context has the system font, so the static's own font is selected for
        // measuring. The old font goes back before the context is released.
        CFont* old = dc.SelectObject(cap->GetFont());
        EXPECT_LE(dc.GetTextExtent(v.CaptionText()).cx, capRect.Width()) << Utf8(v.CaptionText());
        dc.SelectObject(old);
    }
    EXPECT_LE(capRect.right, comboRect.left - 2);
    EXPECT_EQ(comboRect.right, client.right - 4);
    EXPECT_GE(tableRect.top, comboRect.top + 2);
    EXPECT_EQ(tableRect.left, 2);
    EXPECT_EQ(tableRect.right, client.right - 2);
    EXPECT_EQ(tableRect.bottom, client.bottom - 2);
    // The header band and the two rows are on the table, each row whole.
    CTableWindow& t = *v.Table();
    EXPECT_GE(t.GetRowCount(), 2);
    // A row must hold at least as many characters as the header line, otherwise the right-hand
    // columns would be cut off.
    EXPECT_GE(int(t.GetSymbolsInRow()), int(std::u16string(kP862THeader1).size()));
}

} // namespace
