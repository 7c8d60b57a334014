// File, folder and print dialogs driven through the modal hook with injected
// input: the path chosen, what typed names do, the questions asked, and a
// document printed to a PDF file read back with pdftotext.
#include "control_fixture.h"

#include <platform/commdlg.h>
#include <platform/print.h>
#include <platform/testing.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using q5::test::ControlTest;
using q5::test::Pump;

// Runs the dialogs on a temporary C: drive and answers their message boxes, so a test needs
// neither real folders nor a user. Scripts act inside the modal call, and results are checked
// after it returns.
class CommDlgTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        m_roots = std::make_unique<q5::test::TempRoots>();
        // The tree is C:\Data with a.txt, b.log and Sub\c.txt. It is made the current folder,
        // where the dialogs start and against which typed names are resolved.
        const fs::path data = fs::path(m_roots->Drive('C')) / "Data";
        fs::create_directories(data / "Sub");
        for (const char* name : {"a.txt", "b.log", "Sub/c.txt"}) std::ofstream(data / name) << "x";
        SetCurrentDirectory(u"C:\\Data");
        // Questions are recorded and answered with m_answer at once. The earlier handler is kept
        // so that TearDown can put it back.
        m_previousBoxes = q5::SetMessageBoxHandler([this](const q5::MessageBoxRequest& box) {
            m_boxes.push_back(box.text);
            return m_answer;
        });
    }
    void TearDown() override {
        q5::ui::SetModalHook(nullptr);
        // The handler captures this fixture, so it has to be replaced before the fixture goes. The
        // temporary drive is given up last, after the base has cleaned up.
        q5::SetMessageBoxHandler(std::move(m_previousBoxes));
        ControlTest::TearDown();
        m_roots.reset();
    }
    // Runs the script once the dialog is up; the script ends it.
    void OnDialog(std::function<void(HWND)> script) {
        q5::ui::SetModalHook([script](HWND dialog, UINT) {
            script(dialog);
            Pump();
        });
    }
    // Reads the list in the order shown. Folders stand in square brackets, so "[Sub]" is a folder
    // and "a.txt" a file.
    static std::vector<std::u16string> Entries(HWND dialog) {
        std::vector<std::u16string> out;
        HWND list = GetDlgItem(dialog, lst1);
        const int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char16_t text[MAX_PATH] = {};
            SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            out.emplace_back(text);
        }
        return out;
    }
    static void ClickItem(HWND dialog, int id) {
        Click(GetDlgItem(dialog, id));
    }
    static void DoubleClickEntry(HWND dialog, const std::u16string& shown) {
        HWND list = GetDlgItem(dialog, lst1);
        // A start of -1 searches from the top. Without a match the result is negative, and the
        // assertion stops before a rectangle is asked for.
        const LRESULT i = SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(shown.c_str()));
        ASSERT_GE(i, 0) << "no entry";
        RECT r{};
        SendMessage(list, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        // Windows delivers a double click as down, up, double click, up. The first pair comes from
        // InjectClick and the rest follows by hand.
        q5::ui::InjectClick(p.x, p.y);
        q5::ui::InjectMouse(WM_LBUTTONDBLCLK, p.x, p.y);
        q5::ui::InjectMouse(WM_LBUTTONUP, p.x, p.y);
        // The folder change has to be finished before the script reads the entries again.
        Pump();
    }
    // Replaces the whole text of the field. No key presses are involved.
    static void Type(HWND dialog, int id, const char16_t* text) { SetDlgItemText(dialog, id, text); }

    std::unique_ptr<q5::test::TempRoots> m_roots;
    q5::MessageBoxHandler m_previousBoxes;
    std::vector<std::u16string> m_boxes;
    int m_answer = IDOK;
};

OPENFILENAME Ofn(char16_t* buffer, DWORD size, LPCWSTR filter, DWORD flags, LPCWSTR defExt = nullptr) {
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = size;
    ofn.lpstrFilter = filter;
    // Filters count from 1, so this picks the first pair of the filter string.
    ofn.nFilterIndex = 1;
    ofn.Flags = flags;
    ofn.lpstrDefExt = defExt;
    return ofn;
}

// Names and patterns alternate, each closed by a null. The null the compiler adds to the literal
// gives the second one in a row, which ends the list.
constexpr char16_t kFilter[] = u"Тексты\0*.txt\0Все файлы\0*.*\0";

TEST_F(CommDlgTest, OpenWalksIntoAFolderAndReturnsTheChosenPath) {
    std::vector<std::u16string> first, inside;
    OnDialog([&](HWND d) {
        first = Entries(d);
        DoubleClickEntry(d, u"[Sub]");
        inside = Entries(d);
        // Double-clicking a file accepts it and closes the dialog, so the script needs no OK.
        DoubleClickEntry(d, u"c.txt");
    });
    char16_t file[MAX_PATH] = {};
    char16_t title[MAX_PATH] = {};
    OPENFILENAME ofn = Ofn(file, MAX_PATH, kFilter, OFN_FILEMUSTEXIST);
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = MAX_PATH;
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(first, (std::vector<std::u16string>{u"[..]", u"[Sub]", u"a.txt"})) << "b.log is not a text";
    EXPECT_EQ(inside, (std::vector<std::u16string>{u"[..]", u"c.txt"}));
    EXPECT_EQ(std::u16string(file), u"C:\\Data\\Sub\\c.txt");
    // In C:\Data\Sub\c.txt the name starts after the 12 characters of "C:\Data\Sub\" and the
    // extension two further on, past "c.".
    EXPECT_EQ(ofn.nFileOffset, 12);
    EXPECT_EQ(ofn.nFileExtension, 14);
    EXPECT_EQ(std::u16string(title), u"c.txt");
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(CommDlgTest, TypedNamesFiltersAndQuestions) {
    // Each case runs a fresh dialog. "Sub" moves into the folder and "c.txt" is then looked up
    // there. Climbing three levels from C:\Data stops at the root and gives C:\top.txt. A save as
    // "a" gets the extension first and so meets the existing a.txt, while "report" becomes
    // report.csv and raises no question.
    struct Case {
        bool save;
        DWORD flags;
        const char16_t* defExt;
        std::vector<const char16_t*> typed;  // each followed by OK
        int answer;                          // to any question
        const char16_t* result;              // null: the dialog is still up and gets cancelled
        size_t boxes;
    } cases[] = {
        {false, OFN_FILEMUSTEXIST, nullptr, {u"missing.txt"}, IDOK, nullptr, 1},
        {false, 0, nullptr, {u"missing.txt"}, IDOK, u"C:\\Data\\missing.txt", 0},
        {false, OFN_CREATEPROMPT, nullptr, {u"new.txt"}, IDNO, nullptr, 1},
        {false, 0, nullptr, {u"Sub", u"c.txt"}, IDOK, u"C:\\Data\\Sub\\c.txt", 0},
        {false, 0, nullptr, {u"..\\..\\..\\top.txt"}, IDOK, u"C:\\top.txt", 0},
        {false, 0, nullptr, {u"D:\\x.txt"}, IDOK, u"D:\\x.txt", 0},
        {true, OFN_OVERWRITEPROMPT, u"txt", {u"a"}, IDNO, nullptr, 1},
        {true, OFN_OVERWRITEPROMPT, u"txt", {u"a"}, IDYES, u"C:\\Data\\a.txt", 1},
        {true, OFN_OVERWRITEPROMPT, u"csv", {u"report"}, IDYES, u"C:\\Data\\report.csv", 0},
        {true, OFN_PATHMUSTEXIST, nullptr, {u"Nowhere\\r.txt"}, IDOK, nullptr, 1},
    };
    for (const Case& c : cases) {
        const std::string label = q5::ToUtf8(c.typed.back());
        m_boxes.clear();
        m_answer = c.answer;
        OnDialog([&](HWND d) {
            for (const char16_t* t : c.typed) {
                Type(d, edt1, t);
                ClickItem(d, IDOK);
            }
            // A refused name leaves the dialog running, and nothing but this click would end it.
            // The box count then shows whether the refusal was explained.
            if (!c.result) ClickItem(d, IDCANCEL);
        });
        char16_t file[MAX_PATH] = {};
        OPENFILENAME ofn = Ofn(file, MAX_PATH, kFilter, c.flags, c.defExt);
        const BOOL ok = c.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
        EXPECT_EQ(ok != FALSE, c.result != nullptr) << label;
        if (c.result) {
            EXPECT_EQ(std::u16string(file), c.result) << label;
        }
        EXPECT_EQ(m_boxes.size(), c.boxes) << label;
        // Neither a cancel nor a refused name counts as an error.
        EXPECT_EQ(CommDlgExtendedError(), 0u) << label;
    }

    // A typed pattern filters the list; another type shows everything.
    std::vector<std::u16string> logs, all;
    OnDialog([&](HWND d) {
        // OK with a pattern refilters the list and keeps the dialog open. Folders stay listed
        // whatever the pattern.
        Type(d, edt1, u"*.log");
        ClickItem(d, IDOK);
        logs = Entries(d);
        SendDlgItemMessage(d, cmb1, CB_SETCURSEL, 1, 0);
        // CB_SETCURSEL does not tell the parent anything, so the notification a user's choice
        // would cause is sent by hand. Entry 1 is the second filter, *.*.
        SendMessage(d, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, cmb1)));
        all = Entries(d);
        ClickItem(d, IDCANCEL);
    });
    char16_t file[MAX_PATH] = {};
    OPENFILENAME ofn = Ofn(file, MAX_PATH, kFilter, 0);
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(logs, (std::vector<std::u16string>{u"[..]", u"[Sub]", u"b.log"}));
    EXPECT_EQ(all, (std::vector<std::u16string>{u"[..]", u"[Sub]", u"a.txt", u"b.log"}));
}

TEST_F(CommDlgTest, FailuresReportTheirReason) {
    OnDialog([&](HWND d) {
        Type(d, edt1, u"a.txt");
        ClickItem(d, IDOK);
    });
    char16_t small[8] = {};
    OPENFILENAME ofn = Ofn(small, 8, kFilter, 0);
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    // The path has 13 characters, and with its null it needs 14. The buffer holds 8, so its first
    // element carries the needed size in place of a path.
    EXPECT_EQ(small[0], char16_t(std::u16string(u"C:\\Data\\a.txt").size() + 1));

    // The size is checked on its own account: the same structure now fails with another code,
    // which replaces the earlier one.
    ofn.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(CommDlgTest, FileDialogClassSplitsThePath) {
    OnDialog([&](HWND d) {
        Type(d, edt1, u"Sub\\new");
        ClickItem(d, IDOK);
    });
    // FALSE makes this a save dialog. The typed "Sub\new" takes the place of the proposed name,
    // gets the default extension and is resolved to C:\Data\Sub\new.dat.
    CFileDialog dlg(FALSE, u"dat", u"C:\\Data\\proposed.dat", OFN_OVERWRITEPROMPT, u"Данные (*.dat)|*.dat|Все|*.*||");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), CString(u"C:\\Data\\Sub\\new.dat"));
    EXPECT_EQ(dlg.GetFileName(), CString(u"new.dat"));
    EXPECT_EQ(dlg.GetFileExt(), CString(u"dat"));
    EXPECT_EQ(dlg.GetFileTitle(), CString(u"new"));
    EXPECT_EQ(dlg.GetFolderPath(), CString(u"C:\\Data\\Sub"));

    // The proposed name stands in the edit of the next dialog.
    std::u16string shown;
    OnDialog([&](HWND d) {
        char16_t text[MAX_PATH] = {};
        GetDlgItemText(d, edt1, text, MAX_PATH);
        shown = text;
        ClickItem(d, IDCANCEL);
    });
    // The proposal is a full path, but the edit shows its last part alone.
    CFileDialog open(TRUE, nullptr, u"C:\\Data\\a.txt");
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, u"a.txt");
}

TEST_F(CommDlgTest, FolderChoiceGivesTheFolderAsAnItemList) {
    std::vector<std::u16string> folders;
    OnDialog([&](HWND d) {
        folders = Entries(d);
        DoubleClickEntry(d, u"[Sub]");
        // OK accepts the folder the dialog has moved into, with nothing selected or typed.
        ClickItem(d, IDOK);
    });
    char16_t name[MAX_PATH] = {};
    BROWSEINFO info{};
    info.pszDisplayName = name;
    info.lpszTitle = u"Выберите папку";
    PIDLIST_ABSOLUTE list = SHBrowseForFolder(&info);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(folders, (std::vector<std::u16string>{u"[..]", u"[Sub]"})) << "files are not listed";
    char16_t path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDList(list, path));
    EXPECT_EQ(std::u16string(path), u"C:\\Data\\Sub");
    EXPECT_EQ(std::u16string(name), u"Sub");
    // The item list belongs to the caller and is freed with the COM task allocator. The path and
    // the name were copied out before.
    CoTaskMemFree(list);

    // A folder that does not exist is refused; cancel gives no list.
    OnDialog([&](HWND d) {
        Type(d, edt1, u"Nowhere");
        ClickItem(d, IDOK);
        // The refusal leaves the dialog up, so it has to be cancelled for the call to return.
        ClickItem(d, IDCANCEL);
    });
    EXPECT_EQ(SHBrowseForFolder(&info), nullptr);
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_FALSE(SHGetPathFromIDList(nullptr, path));
}

// CUPS stand-in: an lpstat on PATH that lists the given printers.
class FakePrinters {
public:
    explicit FakePrinters(const std::string& folder, const std::string& names) {
        fs::create_directories(folder);
        const std::string script = folder + "/lpstat";
        // The names are the format string of the shell's printf, so a \n inside them ends a
        // printer's line, and an empty string lists no printers. The unnamed stream closes at the
        // end of the statement, so the script is complete before it is made executable.
        std::ofstream(script) << "#!/bin/sh\nprintf '" << names << "'\n";
        chmod(script.c_str(), 0755);
        m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The folder goes in front of the old PATH, so this lpstat is found before an installed
        // one.
        setenv("PATH", (folder + ":" + m_oldPath).c_str(), 1);
    }
    ~FakePrinters() { setenv("PATH", m_oldPath.c_str(), 1); }

private:
    std::string m_oldPath;
};

// Prints one line on one page; answers whether every job call succeeded.
bool PrintOneLine(HDC dc, const std::u16string& text) {
    DOCINFO doc{sizeof(DOCINFO), u"Проба", nullptr, nullptr, 0};
    // Success is a value above zero. The calls stop at the first failure, so no page is started
    // without a document and no document is ended after a page that failed.
    if (StartDoc(dc, &doc) <= 0 || StartPage(dc) <= 0) return false;
    TextOut(dc, 100, 100, text.c_str(), int(text.size()));
    return EndPage(dc) > 0 && EndDoc(dc) > 0;
}

// The text of a PDF, as pdftotext reads it.
std::string PdfText(const fs::path& pdf, const fs::path& scratch) {
    const fs::path text = scratch / "out.txt";
    // The quotes keep a path with spaces in one piece. If pdftotext fails the result is empty, and
    // the caller's search for its text fails with it.
    if (std::system(("pdftotext -enc UTF-8 '" + pdf.string() + "' '" + text.string() + "'").c_str()) != 0) return {};
    std::stringstream s;
    s << std::ifstream(text).rdbuf();
    return s.str();
}

std::vector<std::u16string> ComboTexts(HWND combo) {
    std::vector<std::u16string> out;
    for (int i = 0; i < int(SendMessage(combo, CB_GETCOUNT, 0, 0)); ++i) {
        char16_t text[64] = {};
        SendMessage(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        out.emplace_back(text);
    }
    return out;
}

TEST_F(CommDlgTest, WithoutCupsPrintersTheOwnPdfPrinterAsksWhereToWrite) {
    FakePrinters none(m_roots->Root() + "/bin", "");
    std::vector<std::u16string> printers;
    int fileDialogs = 0;
    // The hook serves two dialogs. OK in the print dialog opens the file dialog within that click,
    // so this function is entered again and tells them apart by the template id.
    q5::ui::SetModalHook([&](HWND d, UINT id) {
        if (id == q5::ui::kFileDialogTemplate) {
            // The first file dialog is cancelled, which must bring the user back to the print
            // dialog and not end it. The second OK opens another, and this time a name is given.
            if (++fileDialogs == 1) {
                ClickItem(d, IDCANCEL);  // back to the print dialog
            } else {
                Type(d, edt1, u"Справка");
                ClickItem(d, IDOK);
            }
            Pump();
            return;
        }
        printers = ComboTexts(GetDlgItem(d, cmb4));
        EXPECT_EQ(GetDlgItem(d, chx1), nullptr) << "print to file is hidden";
        ClickItem(d, IDOK);
        EXPECT_TRUE(IsWindow(d)) << "the file was not chosen";
        ClickItem(d, IDOK);
        Pump();
    });
    CPrintDialog dlg(FALSE, PD_HIDEPRINTTOFILE | PD_NOPAGENUMS | PD_NOSELECTION);
    // The three flags passed in make up 0x10000C. The class adds PD_RETURNDC, without which
    // GetPrinterDC below would have nothing to return.
    EXPECT_EQ(dlg.m_pd.Flags, DWORD(0x10000C | PD_RETURNDC));
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(printers, (std::vector<std::u16string>{q5::kPdfPrinterName}));
    EXPECT_EQ(fileDialogs, 2);
    EXPECT_EQ(dlg.GetDeviceName(), CString(q5::kPdfPrinterName));
    // Writing a PDF through the own printer is not the same as the print-to-file option, which was
    // hidden here.
    EXPECT_FALSE(dlg.PrintToFile());
    HDC dc = dlg.GetPrinterDC();
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(PrintOneLine(dc, u"Справка в PDF"));
    // The context belongs to the caller. It is deleted before the PDF is read back.
    DeleteDC(dc);
    // The name was typed without a folder or an extension, so the file lands in the current folder
    // with .pdf added.
    const std::string text = PdfText(fs::path(m_roots->Drive('C')) / "Data" / "Справка.pdf", m_roots->Root());
    EXPECT_NE(text.find("Справка в PDF"), std::string::npos) << text;
    EXPECT_TRUE(m_boxes.empty());

    // A context made by the printer's name asks through the same save dialog.
    q5::ui::SetModalHook([&](HWND d, UINT id) {
        EXPECT_EQ(id, q5::ui::kFileDialogTemplate);
        Type(d, edt1, u"Второй");
        ClickItem(d, IDOK);
        Pump();
    });
    // The file is asked for while the context is being created, so the dialog has closed by the
    // time the call returns.
    dc = CreateDC(u"WINSPOOL", q5::kPdfPrinterName, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(PrintOneLine(dc, u"Снова"));
    DeleteDC(dc);
    EXPECT_TRUE(fs::exists(fs::path(m_roots->Drive('C')) / "Data" / "Второй.pdf"));

    // There is no default printer without CUPS.
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    // PD_RETURNDEFAULT asks for the default printer with no dialog. The own PDF printer does not
    // count as one, so the call fails.
    pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), PDERR_NODEFAULTPRN);
}

TEST_F(CommDlgTest, PrinterAndPageRangeChosenInTheDialog) {
    FakePrinters two(m_roots->Root() + "/bin", "Office\\nLab\\n");
    std::vector<std::u16string> printers;
    OnDialog([&](HWND d) {
        HWND list = GetDlgItem(d, cmb4);
        printers = ComboTexts(list);
        EXPECT_EQ(GetDlgItem(d, chx1), nullptr) << "print to file is hidden";
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, rad2))) << "no selection";
        // Entry 1 is Lab, which is not the default, so the device name checked below can only come
        // from this choice.
        SendMessage(list, CB_SETCURSEL, 1, 0);
        ClickItem(d, rad3);
        Type(d, edt1, u"2");
        Type(d, edt2, u"3");
        // Pages 2 to 3 do not fit the allowed 1 to 2. The refusal shows one message box and leaves
        // the dialog up for the corrected range.
        ClickItem(d, IDOK);  // past the last page: refused
        Type(d, edt1, u"1");
        Type(d, edt2, u"2");
        ClickItem(d, IDOK);
    });
    CPrintDialog dlg(FALSE, PD_HIDEPRINTTOFILE | PD_NOSELECTION);
    dlg.m_pd.nMinPage = 1;
    dlg.m_pd.nMaxPage = 2;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The own PDF printer stands after those that lpstat lists.
    EXPECT_EQ(printers, (std::vector<std::u16string>{u"Office", u"Lab", q5::kPdfPrinterName}));
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(dlg.GetDeviceName(), CString(u"Lab"));
    EXPECT_TRUE(dlg.PrintRange());
    EXPECT_EQ(dlg.GetFromPage(), 1);
    EXPECT_EQ(dlg.GetToPage(), 2);
    HDC dc = dlg.GetPrinterDC();
    ASSERT_NE(dc, nullptr);
    // The printable width is the page less one margin on either side.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), q5::PRINTER_PAGE_WIDTH - 2 * q5::PRINTER_MARGIN);
    DeleteDC(dc);

    // Replaces the choice made in the dialog with the default printer, here the first one listed.
    // It brings a new context, which is deleted separately from the first.
    EXPECT_TRUE(dlg.GetDefaults());
    EXPECT_EQ(dlg.GetDeviceName(), CString(u"Office"));
    DeleteDC(dlg.GetPrinterDC());
}

TEST_F(CommDlgTest, PrintToFileWritesThePdf) {
    FakePrinters none(m_roots->Root() + "/bin", "");
    OnDialog([&](HWND d) {
        // Without PD_HIDEPRINTTOFILE the check box exists, and with no printers listed it starts
        // checked.
        EXPECT_EQ(SendDlgItemMessage(d, chx1, BM_GETCHECK, 0, 0), BST_CHECKED) << "no printer: to a file";
        // The file name goes straight into the print dialog, so no separate file dialog has to be
        // answered.
        Type(d, edt3, u"Отчёт");
        ClickItem(d, IDOK);
    });
    CPrintDialog dlg(FALSE, PD_NOSELECTION | PD_NOPAGENUMS);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.PrintToFile());
    EXPECT_EQ(dlg.GetPortName(), CString(u"FILE:"));
    HDC dc = dlg.GetPrinterDC();
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(PrintOneLine(dc, u"Проверка печати"));
    DeleteDC(dc);

    const fs::path pdf = fs::path(m_roots->Drive('C')) / "Data" / "Отчёт.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    const std::string text = PdfText(pdf, m_roots->Root());
    EXPECT_NE(text.find("Проверка печати"), std::string::npos) << text;
}

} // namespace
