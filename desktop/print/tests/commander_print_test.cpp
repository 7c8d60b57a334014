// The page printer in both configurations, on a recording context of 100
// dpi (the fixed test face: a 10-point font is 7 x 14 device units), and
// through the print dialog on the layer's PDF printer.
#include <PrintTesting.h>
#include <PrivatePrint.h>

#include <platform/commdlg.h>
#include <platform/recording_dc.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using q5::DrawCall;

// A recording page of its own; the engine only borrows it.
struct Page {
    // The default page is the recorder's own: portrait, 827 x 1169 units at 100 dpi. The landscape
    // case further down swaps these two numbers.
    explicit Page(q5::RecordingPage page = {}) : dc(q5::CreateRecordingDC(page)) {}
    ~Page() { DeleteDC(dc); }
    // This is the recorder's own list, not a copy. The pointers that Texts and Text hand out point
    // into it and may dangle once another call is recorded and the vector grows, so take them
    // after the drawing is done or use them before the next output.
    const std::vector<DrawCall>& Calls() const { return q5::RecordedCalls(dc); }
    std::vector<const DrawCall*> Texts() const {
        std::vector<const DrawCall*> out;
        for (const DrawCall& c : Calls())
            if (c.kind == DrawCall::Text) out.push_back(&c);
        return out;
    }
    // Gives the first match in drawing order, or null. For a text that is repeated on each page
    // this is the one on page 1, so the tests that count repeats walk Texts() instead.
    const DrawCall* Text(const std::u16string& text) const {
        for (const DrawCall& c : Calls())
            if (c.kind == DrawCall::Text && c.text == text) return &c;
        return nullptr;
    }
    HDC dc;
};

// Opens the engine on the page, starts the document and the text set.
void Start(CPrivatePrint& print, Page& page) {
    ASSERT_EQ(print.AttachPrinter(page.dc), 0);
    ASSERT_EQ(print.StartDocument(), 0);
    ASSERT_GE(print.AddFontSet(u"Courier New", 10, 14), 0);
    print.ResetMargins();
}

CRect Margins(const CPrivatePrint& print) { return print.GetMargins(); }

class PrintDialogTest : public ::testing::Test {
protected:
    // The setter answers the chooser it replaces, which is kept for TearDown. The new one sends
    // the PDF printer's output to out.pdf in this test's own temporary directory, the path that
    // the paper test reads back.
    void SetUp() override { m_before = q5::SetPdfFileChooser([this] { return m_roots.Root() + "/out.pdf"; }); }
    void TearDown() override {
        // The cancelled-dialog row leaves its hook installed, so it has to be removed here or it
        // would go on answering dialogs in later tests.
        q5::ui::SetModalHook(nullptr);
        q5::SetPdfFileChooser(std::move(m_before));
    }
    q5::test::TempRoots m_roots;
    q5::PdfFileChooser m_before;
};

// Where the help program's engine and the commander's differ, one row each.
TEST_F(PrintDialogTest, TheTwoConfigurationsDifferWhereTheyShould) {
    // Each measure builds a fresh engine from the configuration it is given and reduces what it
    // sees to one string, so that unlike properties can share one table and one comparison.
    struct Row {
        const char* what;
        std::function<std::string(const CPrintConfig&)> measure;
        std::string help, commander;
    };
    // The CRect holds four distances from the page's edges, not a rectangle: read it as left, top,
    // right, bottom and don't take its Width or Height.
    auto margins = [](const CPrivatePrint& p) {
        const CRect m = p.GetMargins();
        return std::to_string(m.left) + "," + std::to_string(m.top) + "," + std::to_string(m.right) + "," +
               std::to_string(m.bottom);
    };
    // The returned function runs long after this call has ended, so it copies the page size; a
    // reference to the parameter would dangle.
    auto resetOn = [&](q5::RecordingPage size) {
        return [=](const CPrintConfig& config) {
            CPrivatePrint print(config);
            Page page(size);
            print.AttachPrinter(page.dc);
            print.StartDocument();
            print.ResetMargins();
            const std::string m = margins(print);
            print.EndDocument();
            return m;
        };
    };
    // Help resets to the same margins whatever the page's shape. The commander has one set for
    // portrait and one for landscape, and a page with equal sides takes the portrait set.
    const Row rows[] = {
        // Margins in device units at 72 dpi are the points themselves.
        {"margins of a portrait page", resetOn({72, 500, 700}), "50,25,5,20", "50,30,10,10"},
        {"margins of a landscape page", resetOn({72, 700, 500}), "50,25,5,20", "30,20,15,10"},
        {"margins of a square page", resetOn({72, 600, 600}), "50,25,5,20", "50,30,10,10"},
        {"font sets made at construction",
         [](const CPrintConfig& c) { return std::to_string(CPrivatePrint(c).FontSetCount()); }, "0", "1"},
        {"large size of a set by face (height at 100 dpi)",
         [](const CPrintConfig& c) {
             // The set is made without sizes, so the second font shows each configuration's
             // default large size: 16 points at 100 dpi is 22.2, giving 22 units, and 14 points is
             // 19.4, giving 19.
             CPrivatePrint print(c);
             Page page;
             print.AttachPrinter(page.dc);
             print.StartDocument();
             print.SelectFont(print.AddFontSet(u"Arial"), 2);
             return std::to_string(print.GetLineHeight());
         },
         "22", "19"},
        {"page calls switched on by installing the callback (portrait, landscape)",
         [](const CPrintConfig& c) {
             // Each page size adds two characters, top then end. "TET-" reads as both calls on for
             // portrait and only the top call for landscape; the page is attached before the
             // callback is installed because the answer depends on its shape.
             std::string out;
             for (q5::RecordingPage size : {q5::RecordingPage{100, 500, 700}, q5::RecordingPage{100, 700, 500}}) {
                 CPrivatePrint print(c);
                 Page page(size);
                 print.AttachPrinter(page.dc);
                 print.StartDocument();
                 print.SetPageCallback([](CPrivatePrint*, int, bool) {});
                 out += std::string(print.IsPageTopCallbackOn() ? "T" : "-") + (print.IsPageEndCallbackOn() ? "E" : "-");
             }
             return out;
         },
         "----", "TET-"},
        {"cancelled dialog",
         [](const CPrintConfig& c) {
             // Presses Cancel as soon as the dialog runs, so OpenPrinter returns without a user.
             // The two configurations answer a cancel with different codes, which callers must
             // tell from 0, the success.
             q5::ui::SetModalHook([](HWND d, UINT) { ::SendMessage(d, WM_COMMAND, IDCANCEL, 0); });
             CPrivatePrint print(c);
             CString name;
             return std::to_string(print.OpenPrinter(&name));
         },
         "-1", "-2"},
        {"dialog offers page numbers; margins after choosing the A4 PDF printer",
         [&](const CPrintConfig& c) {
             bool pages = false;
             // The inner function runs while OpenPrinter has the dialog up, the only time the
             // page-range button can be asked for its state; the result is carried out through the
             // captured flag.
             q5::test::ChoosePdfPrinter(u"C:\\chosen.pdf", [&](HWND d) {
                 pages = ::IsWindowEnabled(::GetDlgItem(d, rad3)) != FALSE;
             });
             CPrivatePrint print(c);
             CString name;
             if (print.OpenPrinter(&name) != 0) return std::string("not opened");
             // Read without a ResetMargins call, so this is what OpenPrinter itself leaves behind.
             // For example 40 points at 300 dpi is 166.7, rounded to 167, and 10 points is 41.7,
             // rounded to 42.
             const std::string m = margins(print);
             print.StartDocument();
             print.EndDocument();
             // OpenPrinter writes the chosen printer's name back into the string it was given.
             const bool named = name == CString(q5::kPdfPrinterName);
             return std::string(pages ? "pages " : "no pages ") + m + (named ? " named" : " unnamed");
         },
         // 300 dpi: the construction margins 50, 40, 20, 35 points, or the portrait reset.
         "pages 208,167,83,146 named", "no pages 208,125,42,42 named"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.measure(CPrintConfig::Help()), row.help) << "help: " << row.what;
        EXPECT_EQ(row.measure(CPrintConfig::Commander()), row.commander) << "commander: " << row.what;
    }
}

TEST(CommanderPrint, PagesBreakWithTheCallbacksInOrderAndTheFirstOutputNumbersPageOne) {
    for (bool landscape : {false, true}) {
        CPrivatePrint print(CPrintConfig::Commander());
        Page page(landscape ? q5::RecordingPage{100, 1169, 827} : q5::RecordingPage{});
        Start(print, page);
        print.SetLineSpacing(1);
        // Events: the page calls, and the job calls the context recorded.
        std::vector<std::string> events;
        // Index of the first recorded call not yet copied to the events. Each drain continues from
        // here, so no page start or end is entered twice.
        std::size_t seen = 0;
        auto drain = [&] {
            for (; seen < page.Calls().size(); ++seen) {
                const DrawCall& c = page.Calls()[seen];
                if (c.kind == DrawCall::StartPage) events.push_back("start");
                if (c.kind == DrawCall::EndPage) events.push_back("end");
            }
        };
        print.SetPageCallback([&](CPrivatePrint* p, int number, bool top) {
            // Catch up with the context first: the page start it has already recorded must stand
            // before this call's own entry, or the order compared below would be wrong.
            drain();
            events.push_back((top ? "top " : "bottom ") + std::to_string(number));
            // Printing from inside the callback moves the print position, so the running head uses
            // up one line of each page, in landscape too.
            if (top) p->PrintText(u"HEAD", 1);
        });
        ASSERT_EQ(print.BeginPage(), 0);
        drain();
        // BeginPage alone numbers nothing. The counter goes to 1 with the first output, which also
        // brings the top call; that is why the position read next is still above the running head.
        EXPECT_EQ(print.PageCounter(), 0);
        const int top = print.GetY();
        // Lines that would fit without the head. In portrait, with the page starting at the top
        // margin of 42 units, (1169 - 14 - 42) / 15 = 74. The head takes one of these places, so
        // 73 lines stay on page 1 and the last, L73, moves to page 2.
        const int perPage = (print.GetPageSize().cy - Margins(print).bottom - top) / 15;  // 14 + 1 point of spacing
        for (int i = 0; i < perPage; ++i) print.PrintText(CString(u"L") + CString(std::to_string(i).c_str()), 2);
        drain();
        EXPECT_EQ(print.PageCounter(), 2) << "the running head took one line of the first page";
        // Closing the last page makes its bottom call too, just before the context's page end;
        // without this the portrait list would lack "bottom 2".
        print.EndLastPage();
        print.EndDocument();
        drain();
        const std::vector<std::string> portrait = {"start", "top 1", "bottom 1", "end", "start", "top 2", "bottom 2", "end"};
        const std::vector<std::string> wide = {"start", "top 1", "end", "start", "top 2", "end"};
        EXPECT_EQ(events, landscape ? wide : portrait) << (landscape ? "landscape" : "portrait");
        // The line moved to page 2 is printed below the running head.
        const std::string lastLine = "L" + std::to_string(perPage - 1);
        // Widening byte by byte is enough here because the text is plain ASCII.
        const DrawCall* moved = page.Text(std::u16string(lastLine.begin(), lastLine.end()));
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->page, 2);
        EXPECT_EQ(moved->points[0].y, top + 15);
    }
}

TEST(CommanderPrint, TextFlagsColoursAndTheEmptyLine) {
    CPrivatePrint print(CPrintConfig::Commander());
    Page page;
    Start(print, page);
    print.SetLineSpacing(1);
    ASSERT_EQ(print.BeginPage(), 0);
    // Portrait margins 50 and 10 points: 69 and 14 units; printable 744.
    struct Case {
        // Bit 1 centres, bit 4 sets the text against the right margin, and bit 8 keeps the print
        // position on the same line; 2 places text as 0 does. On 744 printable units a width of 28
        // gives 69 + 372 - 14 = 427 centred and 69 + 744 - 28 = 785 at the right.
        int flags;
        int x;        // expected left of "abcd" (28 wide)
        int advance;  // 14 high + 1 point
    } cases[] = {
        {0, 69, 15}, {2, 69, 15}, {1, 69 + 372 - 14, 15}, {4, 69 + 744 - 28, 15}, {8, 69, 0}, {1 | 8, 427, 0}, {4 | 8, 785, 0},
    };
    for (const Case& c : cases) {
        const int y = print.GetY();
        print.PrintText(u"abcd", c.flags);
        const DrawCall& t = page.Calls().back();
        EXPECT_EQ(t.points[0].x, c.x) << "flags " << c.flags;
        EXPECT_EQ(t.points[0].y, y) << "flags " << c.flags;
        EXPECT_EQ(print.GetY() - y, c.advance) << "flags " << c.flags;
    }
    const int y = print.GetY();
    const std::size_t before = page.Calls().size();
    print.PrintText(CString(), 2);
    EXPECT_EQ(print.GetY() - y, 15) << "an empty line is one \"A\" high";
    EXPECT_EQ(page.Calls().size(), before) << "and draws nothing";
    print.PrintText(CString(), 2, 0, BYTE(2), BYTE(3));
    // Measured from the same y as before, so this is the sum of two empty lines of 15; the colours
    // given with the second change nothing in its height.
    EXPECT_EQ(print.GetY() - y, 30);

    // The third argument is an indent in points: 10 points at 100 dpi is 13.9, so the text starts
    // 14 units right of the margin. The two bytes are palette entries, text colour first, then
    // background.
    print.PrintText(u"warn", 2, 10, BYTE(2), BYTE(3));
    const DrawCall& coloured = page.Calls().back();
    EXPECT_EQ(coloured.color, RGB(240, 0, 0));
    EXPECT_TRUE(coloured.filled);
    EXPECT_EQ(coloured.fill, RGB(0, 192, 0));
    EXPECT_EQ(coloured.points[0].x, 69 + MulDiv(10, 100, 72));
    // Colours hold for one call: the next text without them is black again and has no fill.
    print.PrintText(u"plain", 2);
    EXPECT_EQ(page.Calls().back().color, RGB(0, 0, 0));
    EXPECT_FALSE(page.Calls().back().filled);

    // Rules: from start to start + length widths of "A", or to the right margin.
    print.PrintRule(PS_DOT, 4, 2, 2, RGB(0, 0, 128));
    // "A" is 7 units wide, so a start of 2 gives 14 and start plus length, 6 widths, gives 42. The
    // pen of 2 points is 2.8 units, rounded to 3.
    EXPECT_EQ(page.Calls().back().points[0].x, 69 + 14);
    EXPECT_EQ(page.Calls().back().points[1].x, 69 + 42);
    EXPECT_EQ(page.Calls().back().penWidth, 3);
    EXPECT_EQ(page.Calls().back().color, RGB(0, 0, 128));
    // A length of 0 means up to the right margin.
    print.PrintRule(PS_SOLID, 0, 0, 0, RGB(0, 0, 0));
    EXPECT_EQ(page.Calls().back().points[1].x, 827 - 14);
    // NeedLines: a test only answers.
    print.SetY(print.GetPageSize().cy - Margins(print).bottom - 20);
    EXPECT_FALSE(print.NeedLines(1, true));
    EXPECT_TRUE(print.NeedLines(2, true));
    EXPECT_EQ(print.PageCounter(), 1) << "a test breaks no page";
    // Without the test flag the same question also breaks the page, and still answers true.
    EXPECT_TRUE(print.NeedLines(2));
    EXPECT_EQ(print.PageCounter(), 2);
    print.EndLastPage();
    print.EndDocument();
}

// Horizontal frame lines of a table: lines as wide as the table.
int FrameLines(const Page& page, int width, int page_) {
    int n = 0;
    for (const DrawCall& c : page.Calls())
        if (c.kind == DrawCall::Line && c.page == page_ && c.points[0].y == c.points[1].y &&
            c.points[1].x - c.points[0].x == width)
            ++n;
    return n;
}

TEST(CommanderPrint, TablesRepeatTheirHeaderRowsAfterABreakButNotTheCaption) {
    CPrivatePrint print(CPrintConfig::Commander());
    Page page({144, 1190, 1684});  // A4 at 144 dpi: frame halves of 1 unit
    Start(print, page);
    ASSERT_EQ(print.BeginPage(), 0);
    print.SetTableFormat(2, 0, 1, 2);
    EXPECT_EQ(print.HalfFrameX(), 1);
    EXPECT_EQ(print.HalfFrameY(), 1);
    print.SetTableCaption(u"Таблица", 1);
    const CString headers[2] = {u"Время\r\nначала", u"Ош"};
    print.BeginTable(headers, nullptr);
    // 10 points at 144 dpi: cells of 10 x 20; inset 2 points = 4 units.
    EXPECT_EQ(print.TableHeaderRows(), 2);
    // A column is as wide as the longest line of its header: "начала" has 6 letters of 10 units,
    // plus half a frame of 1 and an inset of 4 on each side, which makes 70. "Ош" gives 30 in the
    // same way.
    EXPECT_EQ(print.ColumnWidths(), (std::vector<int>{6 * 10 + 2 + 8, 2 * 10 + 2 + 8}));
    // Neighbouring columns overlap by one unit, so 70 and 30 make 99, not 100.
    EXPECT_EQ(print.TableWidth(), (70 - 1) + (30 - 1) + 1);
    // The place for a table beside this one: its width plus a gap of 8 points, 16 units here, so
    // 115.
    EXPECT_EQ(print.m_nNextTableX, 99 + MulDiv(8, 144, 72));
    ASSERT_NE(page.Text(u"Таблица"), nullptr);
    EXPECT_TRUE(page.Text(u"Таблица")->bold) << "in the caption's variant";
    EXPECT_NE(page.Text(u"начала"), nullptr);
    int headerTexts = 0;
    for (const DrawCall* t : page.Texts()) headerTexts += t->text == u"Ош";
    EXPECT_EQ(headerTexts, 1) << "the second header row of the other column is empty";

    const CString cells[2] = {u"12:00", u"7"};
    const UINT formats[2] = {DT_LEFT, DT_RIGHT};
    const BYTE back[2] = {0, 2};
    const BYTE fore[2] = {4, 0};
    int rows = 0;
    // Stops with the row that caused the break, so page 2 holds just one row under the repeated
    // header, and the counts below can be exact.
    while (print.PageCounter() < 2) {
        print.PrintTableRow(cells, formats, back, fore);
        ++rows;
    }
    print.EndTable();
    print.EndLastPage();
    print.EndDocument();
    int captions = 0, starts = 0;
    for (const DrawCall* t : page.Texts()) {
        captions += t->text == u"Таблица";
        if (t->text == u"начала") ++starts;
    }
    EXPECT_EQ(captions, 1) << "the caption is printed once";
    EXPECT_EQ(starts, 2) << "the header rows again on page 2";
    EXPECT_EQ(print.m_nNextTableX, 0) << "set back to the table's offset by the break";
    // No closing line is drawn at the foot of page 1 when the table goes on; 99 is the table's
    // width from above.
    EXPECT_EQ(FrameLines(page, 99, 1), 2) << "above and below the header";
    EXPECT_EQ(FrameLines(page, 99, 2), 3) << "the header again and the closing line";
    // The last row on page 2 sits right under the repeated header.
    const DrawCall* last = nullptr;
    // The same text stands in each row, so the search runs to the end to keep the last one.
    for (const DrawCall* t : page.Texts())
        if (t->text == u"12:00") last = t;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->page, 2);
    EXPECT_EQ(last->color, RGB(0, 0, 128));
    // The coloured cell is filled with its palette entry.
    bool filled = false;
    for (const DrawCall& c : page.Calls()) filled |= c.kind == DrawCall::FillRect && c.fill == RGB(240, 0, 0);
    EXPECT_TRUE(filled);
}

TEST(CommanderPrint, ATableBesideAnotherHasItsCaptionAndFrameAtTheNextTablePosition) {
    for (int dpi : {100, 144, 300}) {
        CPrivatePrint print(CPrintConfig::Commander());
        Page page({dpi, dpi * 8, dpi * 11});
        Start(print, page);
        ASSERT_EQ(print.BeginPage(), 0);
        const CString header[2] = {u"Канал", u"A"};
        const int y0 = print.GetY();
        print.SetTableFormat(2, 0, 1, 2);
        print.SetTableCaption(u"Первая", 1);
        print.BeginTable(header, nullptr);
        print.PrintTableRow(header);
        print.EndTable();
        // Read before the next SetTableFormat. It is in device units and goes back in as that
        // call's offset from the left margin.
        const int x = print.m_nNextTableX;
        // The first table has moved the print position below itself; without this the second would
        // stand under it and not beside it.
        print.SetY(y0);
        print.SetTableFormat(2, x, 1, 2);
        print.SetTableCaption(u"Вторая", 1);
        print.BeginTable(header, nullptr);
        print.PrintTableRow(header);
        print.EndTable();
        const int left = Margins(print).left;
        print.EndLastPage();
        print.EndDocument();
        ASSERT_NE(page.Text(u"Вторая"), nullptr);
        EXPECT_EQ(page.Text(u"Вторая")->points[0].x, left + x) << dpi << " dpi";
        EXPECT_EQ(page.Text(u"Вторая")->points[0].y, page.Text(u"Первая")->points[0].y) << dpi << " dpi";
        // The second table's cells start at its caption.
        const DrawCall* cell = nullptr;
        // The first filled rectangle at or right of the second table's edge. The first table's
        // cells all start further left, so they cannot be taken for it.
        for (const DrawCall& c : page.Calls())
            if (c.kind == DrawCall::FillRect && c.points[0].x >= left + x && !cell)
                cell = &c;
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->points[0].x, left + x) << dpi << " dpi";
    }
}

TEST(CommanderPrint, HalfFrameIsZeroBelow108DotsPerInchAndThenNoFrameLinesAreDrawn) {
    struct Case {
        int dpi, half, frameLines;
    } cases[] = {{72, 0, 0}, {100, 0, 0}, {107, 0, 0}, {108, 1, 3}, {300, 2, 3}};
    for (const Case& c : cases) {
        CPrivatePrint print(CPrintConfig::Commander());
        Page page({c.dpi, c.dpi * 8, c.dpi * 11});
        Start(print, page);
        print.BeginPage();
        print.SetTableFormat(2, 0, 1, 2);
        const CString header[2] = {u"Канал", u"A"};
        const int y0 = print.GetY();
        print.BeginTable(header, nullptr);
        print.PrintTableRow(header);
        print.EndTable();
        EXPECT_EQ(print.HalfFrameY(), c.half) << c.dpi << " dpi";
        EXPECT_EQ(FrameLines(page, print.TableWidth(), 1), c.frameLines) << c.dpi << " dpi";
        const int rowHeight = print.GetLineHeight() + 1;
        // Two rows, the header and one of cells, plus half a frame for each of the three lines:
        // above the header, below it and at the end. With a half of 0 only the rows count.
        EXPECT_EQ(print.GetY() - y0, 2 * rowHeight + 3 * c.half) << c.dpi << " dpi";
        print.EndLastPage();
        print.EndDocument();
    }
}

TEST(CommanderPrint, FontSetsAreReusedByFaceAndSizesAndTheEleventhDistinctOneFails) {
    CPrivatePrint print(CPrintConfig::Commander());
    EXPECT_EQ(print.DefaultFontSet(), 0);
    Page page;
    Start(print, page);  // Courier New 10/14
    const auto sets = print.AddReportFontSets();
    EXPECT_EQ(sets, std::make_pair(1, 2)) << "Courier New is the set already made";
    // If a report made new sets each time, these rounds would soon use up the ten places.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(print.AddReportFontSets(), sets) << "report " << i;
    // Sets 0 to 2 exist already, so these seven take the last places, 3 to 9.
    for (int i = 3; i < 10; ++i) EXPECT_EQ(print.AddFontSet(u"Face" + CString(std::to_string(i).c_str()), 10, 14), i);
    EXPECT_EQ(print.AddFontSet(u"Arial", 10, 16), -1) << "a new size is a new set";
    EXPECT_EQ(print.AddFontSet(u"Arial", 10, 14), 2) << "known sets are still answered";

    // A report that cannot get its fonts still ends the document it started.
    ASSERT_EQ(print.BeginPage(), 0);
    print.EndLastPage();
    print.EndDocument();
    EXPECT_EQ(page.Calls().back().kind, DrawCall::EndDoc);

    // On a page of another resolution the same set is remade at its size.
    Page fine({300, 2480, 3508});
    // The same engine moves to another context after the first document has ended. Set numbers
    // stay valid across the change, while the fonts behind them must follow the new resolution: 14
    // units high before, 42 now.
    print.AttachPrinter(fine.dc);
    print.StartDocument();
    EXPECT_EQ(print.AddFontSet(u"Arial", 10, 14), 2);
    EXPECT_EQ(print.GetLineHeight(), MulDiv(10, 300, 72));
    print.SelectFontSet(0);
    EXPECT_EQ(print.GetLineHeight(), MulDiv(10, 300, 72)) << "the default set at 10 points on this page";
    print.EndDocument();
}

TEST(CommanderPrint, APrinterNameOtherThanTheContextsIsOpenedAfresh) {
    CPrivatePrint print(CPrintConfig::Commander());
    CString pdf(q5::kPdfPrinterName);
    ASSERT_EQ(print.OpenPrinter(&pdf), 0);
    EXPECT_TRUE(print.IsOpen());
    CString gone(u"no-such-printer");
    // The failed open also gives up the context that was open before, so the engine is closed
    // afterwards; a later open with a good name works again.
    EXPECT_EQ(print.OpenPrinter(&gone), -1) << "not the PDF printer's context";
    EXPECT_EQ(print.LastFailure(), CPrivatePrint::FAILURE_CREATE_DC);
    EXPECT_FALSE(print.IsOpen());
    ASSERT_EQ(print.OpenPrinter(&pdf), 0);
    EXPECT_TRUE(print.IsOpen());
}

} // namespace

namespace {

// The same engine on the layer's PDF printer, read back from the file.
TEST_F(PrintDialogTest, ALongTableOnPaperRepeatsItsHeaderAndNumbersThePages) {
    CPrivatePrint print(CPrintConfig::Commander());
    CString name(q5::kPdfPrinterName);
    ASSERT_EQ(print.OpenPrinter(&name), 0);
    print.SetDocumentTitle(u"Количество ошибок");
    print.StartDocument();
    // The first number is the text's set, the second the headings'. A set that cannot be made is
    // -1, hence the check before anything is printed with it.
    const auto [text, heading] = print.AddReportFontSets();
    ASSERT_GE(heading, 0);
    print.ResetMargins();
    print.SetLineSpacing(1);
    // The callback is called for page 1 as well and keeps quiet there by itself; from page 2 on it
    // puts the number at the right margin, above the repeated table header.
    print.SetPageCallback([](CPrivatePrint* p, int page, bool top) {
        if (top && page > 1) p->PrintText(CString(u"Стр. ") + CString(std::to_string(page).c_str()), 4);
    });
    ASSERT_EQ(print.BeginPage(), 0);
    print.SelectFont(heading, 3);
    print.PrintText(u"Количество ошибок", 1);
    print.SelectFont(text, 0);
    print.SetTableFormat(3, 0, 1, 2);
    print.SetTableCaption(u"Канал A", 1);
    // The spaces inside the headings count as characters, and so widen the columns for the figures
    // below them.
    const CString headers[3] = {u"Ошибки", u"   Колич.ош   Кош    ", u"   Секунды     %с  "};
    print.BeginTable(headers, nullptr);
    const UINT formats[3] = {DT_LEFT, DT_RIGHT, DT_RIGHT};
    for (int i = 0; i < 120; ++i) {
        char row[16];
        // The fixed width makes each row's mark four characters long, which is how the rows are
        // picked out of the PDF's words below.
        std::snprintf(row, sizeof row, "R%03d", i);
        const CString cells[3] = {CString(row), u"1234", u"0.0197"};
        print.PrintTableRow(cells, formats);
    }
    print.EndTable();
    print.EndLastPage();
    print.EndDocument();

    // The title that a PDF viewer shows.
    std::string info;
    // Needs the pdfinfo tool. If it cannot be run the text stays empty and the title check fails.
    if (FILE* pipe = ::popen(("pdfinfo '" + m_roots.Root() + "/out.pdf'").c_str(), "r")) {
        char buffer[512];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            info.append(buffer, n);
        ::pclose(pipe);
    }
    EXPECT_NE(info.find("Title:           Количество ошибок\n"), std::string::npos) << info;
    const auto pages = q5::test::ReadPdfWords(m_roots.Root() + "/out.pdf");
    // Fatal, because the checks below index both pages.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].Find("Канал"), nullptr);
    EXPECT_EQ(pages[1].Find("Канал"), nullptr) << "the caption is printed once";
    EXPECT_EQ(pages[0].Find("Стр."), nullptr) << "no number on page 1";
    ASSERT_NE(pages[1].Find("Стр."), nullptr);
    ASSERT_NE(pages[1].Find("Ошибки"), nullptr) << "the header again";
    // Rows in order, below the repeated header, left-aligned in their cells:
    // 50 points of margin, half a frame and 2 points of inset, 12 points of
    // the printer's own margin.
    std::vector<const q5::test::PdfWord*> rows;
    for (const auto& page : pages)
        for (const auto& w : page.words)
            if (w.text.size() == 4 && w.text[0] == 'R') rows.push_back(&w);
    ASSERT_EQ(rows.size(), 120u);
    // 218 units at 300 dpi are 52.3 points, and with the printer's 12 the rows start at about
    // 64.3. The check allows one point either way.
    const double left = (208 + 2 + 8) * 72.0 / 300 + 12;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        char expected[8];
        std::snprintf(expected, sizeof expected, "R%03d", int(i));
        EXPECT_EQ(rows[i]->text, expected);
        EXPECT_NEAR(rows[i]->xMin, left, 1.0) << expected;
    }
    const auto* header2 = pages[1].Find("Ошибки");
    // Runs at once and hands out a pointer into pages, so the loop must take its words by
    // reference. The cast gives both returns the same type, which the deduced return type
    // requires.
    const auto* first2 = [&] {
        for (const auto& w : pages[1].words)
            if (w.text.size() == 4 && w.text[0] == 'R') return &w;
        return static_cast<const q5::test::PdfWord*>(nullptr);
    }();
    ASSERT_NE(first2, nullptr);
    // Here y grows down the page: first the page number, then the header, then the first row.
    EXPECT_GT(first2->yMin, header2->yMax);
    EXPECT_GT(header2->yMin, pages[1].Find("Стр.")->yMax);
}

} // namespace
