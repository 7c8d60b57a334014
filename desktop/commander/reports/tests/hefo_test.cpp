// Page headers and footers: "HeFo.ini" byte for byte, where it is read from,
// the running header and the heading and signature lines on printed pages
// (read back from the PDF), and the editor driven through its controls.
#include "HeFo.h"
#include "Head.h"
#include "ReportHooks.h"
#include "ReportTestPaths.h"

#include "../../../../instrument/core/state/tests/globals_host.h"

#include "Address.h"
#include "CL.h"
#include "Globals.h"

#include <PrintTesting.h>
#include <PrivatePrint.h>

#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/recording_dc.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using report_test::Linux;
using report_test::ReadByteValues;

// Creates the parent folder first, as the tests write into folders that may not exist yet. Opening
// the stream truncates, so a shorter image fully replaces a longer one; the length test depends on
// that when it overwrites the same file with 2413 bytes and then with none.
void WriteBytes(const CString& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(fs::path(Linux(path)).parent_path());
    std::ofstream(Linux(path), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       std::streamsize(bytes.size()));
}

// A "HeFo.ini" image built at the file's own offsets.
struct Image {
    // 2412 bytes are one 4-byte flag and 14 entries of 172 bytes: 4 + 14 * 172. Everything starts
    // as zero, so an entry never written reads as alignment 0, style 0 and an empty text.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(2412, 0);
    void Int(std::size_t at, std::int32_t v) { std::memcpy(&bytes[at], &v, 4); }
    // Entry k starts at 4 + 172 * k, so entry 13 starts at 2240 and ends with the file at 2412.
    // Alignment and style take 8 bytes and leave 164 for the text, which is 82 UTF-16 units. No
    // terminator is written: the zeros already there end the text, so writing a shorter text over
    // a longer one would leave the old tail. More than 82 units would run into the next entry.
    void Entry(int k, int align, int style, const char16_t* text) {
        const std::size_t at = 4 + 172 * std::size_t(k);
        Int(at, align);
        Int(at + 4, style);
        for (std::size_t i = 0; text[i]; ++i) {
            // Low byte first, then high byte, which fixes the text's byte order whatever the
            // host's is.
            bytes[at + 8 + 2 * i] = std::uint8_t(text[i] & 0xFF);
            bytes[at + 9 + 2 * i] = std::uint8_t(text[i] >> 8);
        }
    }
};

// The header block g_HeFo is a global that outlives a test, so it is reset both before and after.
// The module path is set because LoadHeFo looks for the program's file beside the module;
// m_programFile is where the tests expect that to be.
class HeFoTest : public ::testing::Test, protected GlobalsHost {
protected:
    void SetUp() override {
        CAddress::SetModulePath(kCommanderProgram);
        g_HeFo = CHeFo{};
    }
    void TearDown() override {
        CAddress::SetModulePath(CString());
        g_HeFo = CHeFo{};
    }
    // Puts the globals into the state in which the session's own file is looked for and can be
    // saved. The folder is really created, as saving from the editor needs it to exist. Call it
    // after SetUp and before LoadHeFo or the editor.
    void SessionLoaded() {
        g.m_Mode = 4;
        g.m_SessionFolder = kReportSession;
        CL::MyCreateDirectory(kReportSession);
    }
    const CString m_programFile = u"C:\\Korvane\\Q5Cmd\\HeFo.ini";
};

// Checks the first and last entries, so a wrong entry size or count would show up as a shifted
// text or style in entry 13. The round trip then compares all 2412 bytes, including the zeros
// behind each text.
TEST_F(HeFoTest, TheFileIsTheBlockByteForByteAndAnotherLengthReadsAsEmpty) {
    Image im;
    im.Int(0, 1);
    im.Entry(0, 2, 1, u"Шапка");
    im.Entry(13, 1, 3, u"Подпись");
    WriteBytes(m_programFile, im.bytes);
    LoadHeFo(&g);
    EXPECT_TRUE(g_HeFo.bLoaded);
    EXPECT_EQ(g_HeFo.Data.iPrintCursor, 1);
    EXPECT_EQ(g_HeFo.Data.Entry[0].iAlign, 2);
    EXPECT_EQ(g_HeFo.Data.Entry[0].iStyle, 1);
    EXPECT_EQ(g_HeFo.Text(0), CString(u"Шапка"));
    EXPECT_EQ(g_HeFo.Text(13), CString(u"Подпись"));
    EXPECT_EQ(g_HeFo.Data.Entry[13].iStyle, 3);
    // Saved back elsewhere: the same bytes.
    const CString copy = u"C:\\Korvane\\copy\\HeFo.ini";
    ASSERT_TRUE(SaveHeFo(copy));
    EXPECT_EQ(ReadByteValues(copy), im.bytes);

    // One byte short, one byte long, and empty: only the exact length is accepted. The block still
    // counts as loaded afterwards, just with nothing in it.
    for (std::size_t size : {std::size_t(2411), std::size_t(2413), std::size_t(0)}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> other = im.bytes;
        other.resize(size, 0x41);
        WriteBytes(m_programFile, other);
        // A value no image here holds. Finding 0 afterwards shows that a rejected file clears the
        // block instead of leaving the previous contents.
        g_HeFo.Data.iPrintCursor = 7;
        LoadHeFo(&g);
        EXPECT_TRUE(g_HeFo.bLoaded);
        EXPECT_EQ(g_HeFo.Data.iPrintCursor, 0);
        EXPECT_EQ(g_HeFo.Text(0), CString());
        EXPECT_EQ(g_HeFo.Text(13), CString());
    }
}

TEST_F(HeFoTest, TheSessionsFileWinsUnlessItIsEmpty) {
    Image all, own;
    all.Entry(0, 0, 0, u"для всех");
    own.Entry(0, 0, 0, u"для сеанса");
    WriteBytes(m_programFile, all.bytes);
    SessionLoaded();
    // The file exists but has no bytes, so the program folder's file is used instead.
    WriteBytes(kReportSession + u"HeFo.ini", {});
    LoadHeFo(&g);
    EXPECT_EQ(g_HeFo.Text(0), CString(u"для всех")) << "an empty session file is ignored";
    WriteBytes(kReportSession + u"HeFo.ini", own.bytes);
    LoadHeFo(&g);
    EXPECT_EQ(g_HeFo.Text(0), CString(u"для сеанса"));
    // The session's file is still on disk and the mode is still 4; clearing the folder name alone
    // is enough to return to the program's file.
    g.m_SessionFolder.Empty();
    LoadHeFo(&g);
    EXPECT_EQ(g_HeFo.Text(0), CString(u"для всех")) << "without a session";
}

TEST_F(HeFoTest, ATextWithoutItsTerminatorEndsWithinItsField) {
    Image im;
    // 82 units fill the 164-byte field of entry 1 up to its last byte, with entry 2 directly
    // behind it. The loader gives up the last unit for the terminator, hence a length of 81, and
    // entry 2 must come through unharmed.
    std::u16string full(82, u'Ж');
    im.Entry(1, 0, 0, full.c_str());
    im.Entry(2, 0, 0, u"next");
    WriteBytes(m_programFile, im.bytes);
    LoadHeFo(&g);
    EXPECT_EQ(g_HeFo.Text(1).GetLength(), 81);
    EXPECT_EQ(g_HeFo.Text(2), CString(u"next"));
}

// ---- printed pages -----------------------------------------------------------

class HeFoPrint : public HeFoTest {
protected:
    void SetUp() override {
        HeFoTest::SetUp();
        // The chooser answers with a path under the test's root, so printing to PDF asks nobody
        // for a name. It captures this, so TearDown has to put the previous chooser back before
        // the fixture goes away.
        m_before = q5::SetPdfFileChooser([this] { return Pdf(); });
    }
    void TearDown() override {
        q5::SetPdfFileChooser(std::move(m_before));
        HeFoTest::TearDown();
    }
    std::string Pdf() const { return roots.Root() + "/out.pdf"; }
    // Prints lines through three pages with the header callback; the body
    // runs between the first page and the lines.
    std::vector<q5::test::PdfPage> Print(int pages, const std::function<void(CPrivatePrint&, int, int)>& body = {}) {
        // The callback is set and switched on before BeginPage, so that page 1 gets its header as
        // well. The PDF is read only after EndDocument, when the output is finished.
        CPrivatePrint print;
        CString name(q5::kPdfPrinterName);
        EXPECT_EQ(print.OpenPrinter(&name), 0);
        EXPECT_EQ(print.StartDocument(), 0);
        const int fixed = print.AddFontSet(u"Q5 Test Fixed", 10, 14);
        const int large = print.AddFontSet(u"Q5 Test Fixed", 10, 20);
        print.ResetMargins();
        SetHeFoPageCallback(print, fixed);
        print.SetPageCallbackOn(true);
        EXPECT_EQ(print.BeginPage(), 0);
        if (body)
            body(print, fixed, large);
        // The body may have left another font set selected, so the rows choose theirs again.
        print.SelectFont(fixed, 0);
        int n = 0;
        // Rows are printed until the counter reaches the wanted page. The row that opens the last
        // page lands on it, so every page of a longer run has a row to compare with; with pages at
        // 1 no row is printed and the page holds just what the body put there.
        while (print.PageCounter() < pages)
            print.PrintText(CString(u"row") + CString(std::to_string(n++).c_str()), 2);
        print.EndLastPage();
        print.EndDocument();
        return q5::test::ReadPdfWords(Pdf());
    }
    q5::PdfFileChooser m_before;
};

TEST_F(HeFoPrint, TheRunningHeaderOnEveryPageTheNumberFromPageTwoOnTheSameLine) {
    g_HeFo.Data.Entry[0].iAlign = 1;
    g_HeFo.SetText(0, u"Протокол испытаний");
    g_HeFo.bLoaded = true;
    const auto pages = Print(3);
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        const auto* head = pages[p].Find("Протокол");
        ASSERT_NE(head, nullptr);
        const auto* page = pages[p].Find("Стр.");
        const q5::test::PdfWord* row = nullptr;
        // Takes the first word that begins with "row", the top body line of the page. Vertical
        // positions grow downwards, so a larger yMin means lower on the page.
        for (const auto& w : pages[p].words)
            if (!row && w.text.rfind("row", 0) == 0)
                row = &w;
        ASSERT_NE(row, nullptr);
        EXPECT_GT(row->yMin, head->yMax) << "the body starts below the header";
        if (p == 0) {
            EXPECT_EQ(page, nullptr) << "page 1 has no number";
            continue;
        }
        ASSERT_NE(page, nullptr);
        const auto* number = pages[p].Find(std::to_string(p + 1));
        ASSERT_NE(number, nullptr);
        EXPECT_NEAR(number->yMin, head->yMin, 1.0) << "on the header's line";
        EXPECT_GT(page->xMin, head->xMax) << "at the right";
        // Being right of the header text is not enough, since a centred header leaves much room
        // there; the number must also end in the last fifth of the page width.
        EXPECT_GT(number->xMax, pages[p].width * 0.8);
    }
}

// The reports' page callback prints the running header in the print
// object's default font set, whatever set the body uses; an object without
// a default set prints no header.
TEST_F(HeFoPrint, TheReportsHeaderIsInTheDefaultFontSet) {
    g_HeFo.SetText(0, u"Шапка");
    g_HeFo.bLoaded = true;
    // The two configurations differ in whether a default font set exists. A recording device
    // context is used instead of the PDF, because the check needs the font height of each drawn
    // text.
    for (const bool commander : {true, false}) {
        SCOPED_TRACE(commander ? "commander" : "no default set");
        CPrivatePrint print(commander ? CPrintConfig::Commander() : CPrintConfig::Help());
        HDC dc = q5::CreateRecordingDC();
        ASSERT_EQ(print.AttachPrinter(dc), 0);
        print.StartDocument();
        // Deliberately large, so that a header drawn in the body's set would have a height
        // different from the probe's.
        const int body = print.AddFontSet(u"Courier New", 20, 30);
        print.SetPageCallback(ReportPageHeader);
        print.SetPageCallbackOn(true);
        print.BeginPage();
        print.SelectFont(body, 0);
        print.PrintText(u"body", 2);
        if (commander) {
            // The probe is printed in the default set to learn its height on this device, which
            // spares the test a fixed number. Without a default set there is nothing to select.
            print.SelectFont(print.DefaultFontSet(), 0);
            print.PrintText(u"probe", 2);
        }
        print.EndLastPage();
        print.EndDocument();
        // Heights are keyed by the drawn text and gathered before the device context is deleted. A
        // text that was never drawn has no key, which is how the missing header is recognised;
        // count is asked first because operator[] would add one.
        std::map<std::u16string, int> heights;
        for (const q5::DrawCall& c : q5::RecordedCalls(dc))
            if (c.kind == q5::DrawCall::Text)
                heights[c.text] = c.fontHeight;
        ::DeleteDC(dc);
        ASSERT_EQ(heights.count(u"body"), 1u);
        if (!commander) {
            EXPECT_EQ(heights.count(u"Шапка"), 0u);
            continue;
        }
        ASSERT_EQ(heights.count(u"Шапка"), 1u);
        EXPECT_EQ(heights[u"Шапка"], heights[u"probe"]);
        EXPECT_NE(heights[u"Шапка"], heights[u"body"]);
    }
}

// The text is set but the loaded flag is not, so the text must stay hidden while the page number
// still appears from page 2 on.
TEST_F(HeFoPrint, ABlockNeverLoadedStillGivesTheNumberAndTheLine) {
    g_HeFo.SetText(0, u"скрыт");
    g_HeFo.bLoaded = false;
    const auto pages = Print(2);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Find("скрыт"), nullptr);
    EXPECT_EQ(pages[0].Find("Стр."), nullptr);
    ASSERT_NE(pages[1].Find("Стр."), nullptr);
    // Page 1 shows no header words to measure from, so its first row is compared with the place of
    // the number on page 2. The space above the body is thus kept even where nothing is printed in
    // it.
    const auto* first = pages[0].Find("row0");
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->yMin, pages[1].Find("Стр.")->yMax) << "one header line and one empty line above the body";
}

TEST_F(HeFoPrint, HeadingsAndSignaturesEachInTheirOwnCall) {
    for (int k = 1; k <= 13; ++k)
        g_HeFo.SetText(k, CString(u"E") + CString(std::to_string(k).c_str()));
    g_HeFo.Data.Entry[9].iAlign = 2;
    g_HeFo.Data.Entry[10].iAlign = 1;
    g_HeFo.bLoaded = true;
    // The last argument picks the group: true prints entries 1 to 8, false prints 9 to 13. The
    // word between them shows where one call ends and the other begins.
    const auto pages = Print(1, [](CPrivatePrint& print, int fixed, int large) {
        PrintHeadLines(&print, fixed, large, true);
        print.PrintText(u"middle", 0);
        PrintHeadLines(&print, fixed, large, false);
    });
    ASSERT_EQ(pages.size(), 1u);
    std::vector<q5::test::PdfWord> words;
    for (const auto& w : pages[0].words)
        if (w.text[0] == 'E' || w.text == "middle")
            words.push_back(w);
    // Words less than one unit apart in height count as the same line and keep the order in which
    // they were read; the rest are sorted from top to bottom.
    std::stable_sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.yMin < b.yMin - 1; });
    std::string order;
    for (const auto& w : words)
        order += w.text + " ";
    EXPECT_EQ(order, "E1 E2 E3 E4 E5 E6 E7 E8 middle E9 E10 E11 E12 E13 ");
    // Entry 11 keeps the default left alignment and serves as the reference: E10 must lie wholly
    // to its right, and E9 wholly to the right of E10.
    const auto *e9 = pages[0].Find("E9"), *e10 = pages[0].Find("E10"), *e11 = pages[0].Find("E11");
    EXPECT_GT(e9->xMin, e11->xMax) << "right-aligned";
    EXPECT_GT(e10->xMin, e11->xMax) << "centred";
    EXPECT_LT(e10->xMax, e9->xMin);
}

TEST_F(HeFoPrint, AHeadingStyleTakesTheHeadingSetsFontAndTwoPointsMore) {
    struct Case {
        int style;
        bool headingSet;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // Starting from an empty block leaves entry 3 as the only text. As the advance must equal
        // a single line, this also shows that empty entries take no height.
        g_HeFo = CHeFo{};
        g_HeFo.Data.Entry[3].iStyle = c.style;
        g_HeFo.SetText(3, u"H");
        g_HeFo.bLoaded = true;
        int advance = 0, expected = 0, set = -1, variant = -1, wantSet = -1;
        Print(1, [&](CPrivatePrint& print, int fixed, int large) {
            print.PrintText(u"first", 0); // the page's header comes before it
            // Taken after the first line, so neither the page header nor that line counts towards
            // the advance.
            const int y = print.GetY();
            PrintHeadLines(&print, fixed, large, true);
            advance = print.GetY() - y;
            // PrintHeadLines leaves its font selected, and that is what is read here. It has to
            // happen before the SelectFont below, which replaces it for the separate measurement.
            print.GetFont(set, variant);
            wantSet = c.headingSet ? large : fixed;
            // The line of that font alone, measured apart.
            print.SelectFont(wantSet, c.style);
            expected = print.GetLineHeight() + (c.headingSet ? print.PointsToDeviceY(2) : 0);
        });
        // The variant equals the style in all four cases, while the set changes from style 2 on.
        // The starting values of -1 make the test fail if the body never ran.
        EXPECT_EQ(set, wantSet);
        EXPECT_EQ(variant, c.style);
        EXPECT_EQ(advance, expected);
    }
}

// ---- the editor ------------------------------------------------------------------

class HeadEditor : public HeFoTest {
protected:
    void SetUp() override {
        HeFoTest::SetUp();
        q5::SetScreenSize(1280, 1024);
        RegisterHeadResources();
    }
    void TearDown() override {
        // A hook left over from a test would refer to a dialog and a function that no longer
        // exist.
        q5::ui::SetModalHook(nullptr);
        HeFoTest::TearDown();
    }
    // Runs the editor; act works in it and names the button (or IDCANCEL)
    // that ends it.
    void Run(const std::function<UINT(CHead&)>& act) {
        CHead dlg(&g);
        // The hook runs inside DoModal, once the dialog is up, and works on locals by reference;
        // that is why it is removed as soon as DoModal returns. Other modal windows are ignored by
        // their identifier. Only IDCANCEL is sent from here, so an act that ends the dialog
        // another way has to press that button itself.
        q5::ui::SetModalHook([&](HWND, UINT id) {
            if (id != CHead::IDD)
                return;
            const UINT end = act(dlg);
            if (end == IDCANCEL)
                ::SendMessage(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        });
        dlg.DoModal();
        q5::ui::SetModalHook(nullptr);
    }
    static void Select(CHead& dlg, CComboBox* list, int item) {
        // SetCurSel does not notify the parent, so the change message is sent by hand. The window
        // handle in LPARAM matters: both lists of a row share one identifier, and only the handle
        // tells them apart.
        list->SetCurSel(item);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(list->GetDlgCtrlID(), CBN_SELCHANGE), LPARAM(list->m_hWnd));
    }
    static CString Text(CWnd* w) {
        CString t;
        w->GetWindowText(t);
        return t;
    }
    // Goes through the button itself, as a user's click would. SendMessage returns after the
    // handler has run, so results can be checked on the next line.
    static void Click(CHead& dlg, UINT id) { ::SendMessage(::GetDlgItem(dlg.m_hWnd, int(id)), BM_CLICK, 0, 0); }
};

TEST_F(HeadEditor, StyleCutsAlignmentRemakesTheEditAndClosingAppliesWithoutSaving) {
    const CString eighty(std::u16string(80, u'ф'));
    Run([&](CHead& dlg) {
        // Optional picture for looking at by eye. It touches rows 0, 1 and 9 only, so the checks
        // on row 2 below hold with or without it.
        if (const char* dir = std::getenv("Q5_COMMANDER_SCREENSHOT_DIR")) {
            dlg.Edit(0)->SetWindowText(u"ООО «Связь», лаборатория линейных измерений");
            dlg.Edit(1)->SetWindowText(u"Протокол измерений потока E1");
            Select(dlg, dlg.StyleList(1), 3);
            Select(dlg, dlg.AlignList(1), 1);
            dlg.Edit(9)->SetWindowText(u"Измерения провёл: ____________");
            ::RedrawWindow(dlg.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
            q5::ui::SaveScreenPng(std::string(dir) + "/head354.png");
        }
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, CHead::IDC_SAVE_SESSION))) << "no session";
        // 14 rows, each with an edit and two lists sharing one identifier.
        for (int row = 0; row < HEFO_ENTRIES; ++row) {
            EXPECT_EQ(dlg.Edit(row)->GetDlgCtrlID(), 3000 + row);
            EXPECT_EQ(dlg.AlignList(row)->GetDlgCtrlID(), 3100 + row);
            EXPECT_EQ(dlg.StyleList(row)->GetDlgCtrlID(), 3100 + row);
        }
        dlg.Edit(2)->SetWindowText(eighty);
        EXPECT_EQ(Text(dlg.Edit(2)).GetLength(), 80);
        // 80 characters fit while the style is 0; choosing style 2 lowers the limit to 70 and cuts
        // the text already there by 10.
        Select(dlg, dlg.StyleList(2), 2);
        EXPECT_EQ(Text(dlg.Edit(2)).GetLength(), 70) << "a heading style holds 70";
        EXPECT_EQ(int(dlg.Edit(2)->GetLimitText()), 70);
        EXPECT_EQ(dlg.AlignList(2)->GetCurSel(), 0) << "the style list alone changed";
        // Changing the alignment replaces the control, so a pointer kept from before must not be
        // used afterwards, only compared; the lines below ask for Edit(2) again each time.
        CEdit* before = dlg.Edit(2);
        Select(dlg, dlg.AlignList(2), 2);
        EXPECT_NE(dlg.Edit(2), before) << "the edit is made anew";
        EXPECT_TRUE(dlg.Edit(2)->GetStyle() & ES_RIGHT);
        EXPECT_EQ(Text(dlg.Edit(2)).GetLength(), 70) << "the text stays";
        EXPECT_EQ(dlg.StyleList(2)->GetCurSel(), 2);
        ::CheckDlgButton(dlg.m_hWnd, CHead::IDC_PRINT_CURSOR, BST_CHECKED);
        return UINT(IDCANCEL);
    });
    // Closing with IDCANCEL still copies the controls into the global block, so reports use the
    // edits at once although no file was written.
    EXPECT_EQ(g_HeFo.Data.Entry[2].iStyle, 2);
    EXPECT_EQ(g_HeFo.Data.Entry[2].iAlign, 2);
    EXPECT_EQ(g_HeFo.Text(2), eighty.Left(70));
    EXPECT_EQ(g_HeFo.Data.iPrintCursor, 1);
    EXPECT_FALSE(fs::exists(Linux(m_programFile))) << "nothing saved";
    // Opening again reads the file: the unsaved edits are gone.
    Run([&](CHead& dlg) {
        EXPECT_EQ(Text(dlg.Edit(2)), CString());
        return UINT(IDCANCEL);
    });
    EXPECT_EQ(g_HeFo.Text(2), CString());
}

TEST_F(HeadEditor, ClearKeepsTheFlagAndTheSaveButtonsWriteWhereTheyName) {
    Image im;
    im.Int(0, 1);
    im.Entry(5, 1, 1, u"пятая");
    WriteBytes(m_programFile, im.bytes);
    // A session is loaded but has no file of its own yet, so the editor opens with entry 5 from
    // the program folder's file.
    SessionLoaded();
    Run([&](CHead& dlg) {
        EXPECT_EQ(Text(dlg.Edit(5)), CString(u"пятая"));
        EXPECT_TRUE(dlg.Edit(5)->GetStyle() & ES_CENTER);
        EXPECT_EQ(dlg.StyleList(5)->GetCurSel(), 1);
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, CHead::IDC_SAVE_SESSION)));
        Click(dlg, CHead::IDC_CLEAR);
        EXPECT_EQ(Text(dlg.Edit(5)), CString());
        EXPECT_EQ(::IsDlgButtonChecked(dlg.m_hWnd, CHead::IDC_PRINT_CURSOR), UINT(BST_CHECKED));
        dlg.Edit(9)->SetWindowText(u"подпись");
        Click(dlg, CHead::IDC_SAVE_SESSION);
        return UINT(IDCANCEL);
    });
    const auto own = ReadByteValues(kReportSession + u"HeFo.ini");
    // Built from zeros, so the comparison also proves that Clear reset the alignment and style of
    // row 5 along with its text. Of the old contents just the flag remains.
    Image expected;
    expected.Int(0, 1);
    expected.Entry(9, 0, 0, u"подпись");
    EXPECT_EQ(own, expected.bytes);
    EXPECT_EQ(ReadByteValues(m_programFile), im.bytes) << "the program folder's file is untouched";
    // The session's file now exists and wins on opening, so the editor starts with the flag and
    // entry 9. Saving for all therefore writes entries 0 and 9 to the program folder, and the old
    // entry 5 there is gone.
    Run([&](CHead& dlg) {
        dlg.Edit(0)->SetWindowText(u"всем");
        Click(dlg, CHead::IDC_SAVE_ALL);
        return UINT(IDCANCEL);
    });
    expected.Entry(0, 0, 0, u"всем");
    EXPECT_EQ(ReadByteValues(m_programFile), expected.bytes);
}

} // namespace
