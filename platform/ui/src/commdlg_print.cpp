// The print dialog: the printers CUPS knows and the layer's own PDF printer
// (which asks where to write through the save dialog), "print to file" (a
// PDF), and the page range; and CPrintDialog over it.
#include <platform/commdlg.h>
#include <platform/controls.h>
#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/print.h>

#include <algorithm>
#include <vector>

namespace q5::ui {

namespace commdlg_detail {
// Defined in commdlg_file.cpp. Sharing it lets CommDlgExtendedError answer for both kinds of
// dialog; these declarations must match the definitions there.
extern thread_local DWORD t_lastError;
bool IsAbsolute(const std::u16string& p);
std::u16string Normalize(const std::u16string& path, bool folder);
bool IsFolder(const std::u16string& path);
} // namespace commdlg_detail

namespace {

using namespace commdlg_detail;

std::u16string Trimmed(std::u16string s) {
    while (!s.empty() && s.back() == u' ') s.pop_back();
    while (!s.empty() && s.front() == u' ') s.erase(s.begin());
    return s;
}

// Flags decide which rows exist and which are disabled, and y moves on only for rows that are
// added. With both optional blocks present the height is 97 + 21 = 118. Code that uses the
// optional controls has to allow for their absence.
DialogTemplate MakePrintTemplate(DWORD flags) {
    DialogTemplate t;
    t.id = kPrintDialogTemplate;
    t.caption = (flags & PD_PRINTSETUP) ? u"Настройка печати" : u"Печать";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = 240;
    auto add = [&](const char16_t* cls, int id, std::u16string text, short x, short y, short w, short h, DWORD style) {
        t.items.push_back(DialogItem{cls, UINT(id), std::move(text), x, y, w, h, WS_VISIBLE | style, 0});
    };
    short y = 7;
    add(u"STATIC", -1, u"Принтер:", 7, short(y + 2), 40, 9, SS_LEFT);
    add(u"COMBOBOX", cmb4, u"", 50, y, 183, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
    y += 18;
    if (!(flags & PD_HIDEPRINTTOFILE)) {
        const DWORD off = (flags & PD_DISABLEPRINTTOFILE) ? WS_DISABLED : 0;
        add(u"BUTTON", chx1, u"Печать в файл", 7, y, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP | off);
        // Starts disabled; OnInitDialog and the check box's click handler switch it.
        add(u"EDIT", edt3, u"", 90, short(y - 1), 143, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_DISABLED);
        y += 16;
    }
    if (!(flags & PD_PRINTSETUP)) {
        add(u"STATIC", -1, u"Печатать:", 7, y, 60, 9, SS_LEFT);
        y += 12;
        // WS_GROUP here opens the radio group, and the one on edt1 closes it, so rad1 to rad3
        // exclude one another.
        add(u"BUTTON", rad1, u"Все", 15, y, 100, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP);
        y += 12;
        add(u"BUTTON", rad2, u"Выделенный фрагмент", 15, y, 100, 10,
            BS_AUTORADIOBUTTON | ((flags & PD_NOSELECTION) ? WS_DISABLED : 0));
        y += 12;
        const DWORD pages = (flags & PD_NOPAGENUMS) ? WS_DISABLED : 0;
        add(u"BUTTON", rad3, u"Страницы с", 15, y, 50, 10, BS_AUTORADIOBUTTON | pages);
        add(u"EDIT", edt1, u"", 68, short(y - 1), 25, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_GROUP | pages);
        add(u"STATIC", -1, u"по", 97, short(y + 1), 12, 9, SS_LEFT);
        add(u"EDIT", edt2, u"", 112, short(y - 1), 25, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP | pages);
        y += 16;
    }
    y += 4;
    add(u"BUTTON", IDOK, (flags & PD_PRINTSETUP) ? u"OK" : u"Печать", 126, y, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP);
    add(u"BUTTON", IDCANCEL, u"Отмена", 183, y, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);
    t.cy = short(y + 21);
    return t;
}

// Asks where the PDF printer writes: the Windows path, or "" on Cancel.
std::u16string AskPdfFile(HWND owner) {
    // FALSE selects the save dialog, which adds "pdf" to a name without a dot and asks before it
    // replaces a file.
    CFileDialog save(FALSE, u"pdf", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, u"PDF (*.pdf)|*.pdf||",
                     owner ? CWnd::FromHandle(owner) : nullptr);
    if (save.DoModal() != IDOK) return {};
    return save.GetPathName().GetString();
}

// The PDF printer's jobs that did not come through this dialog (a context
// made by the printer's name) ask here too.
[[maybe_unused]] const bool g_pdfChooserInstalled = [] {
    // Runs during static initialization; the constant exists to trigger it. The callback returns
    // the mapped path, or an empty string if no file was chosen.
    q5::SetPdfFileChooser([] {
        const std::u16string file = AskPdfFile(GetActiveWindow());
        return file.empty() ? std::string() : q5::MapPath(file);
    });
    return true;
}();

// Collects the choice in its own members and leaves the caller's structure alone, so a cancel
// changes nothing there. A CUPS printer fills m_device, the PDF printer fills m_device and m_file,
// and the check box fills m_file.
class CPrintChooser : public CDialog {
public:
    // printers: the CUPS printers; the PDF printer comes after them.
    CPrintChooser(PRINTDLGW& pd, std::vector<std::u16string> printers, CWnd* parent)
        : CDialog(kPrintDialogTemplate, parent), m_pd(pd), m_cupsCount(printers.size()), m_printers(std::move(printers)) {
        m_printers.push_back(q5::kPdfPrinterName);
    }

    std::u16string m_device;
    std::u16string m_file;  // set when printing to a file
    DWORD m_range = PD_ALLPAGES;
    WORD m_from = 0, m_to = 0;

    BOOL OnInitDialog() override {
        HWND list = ::GetDlgItem(m_hWnd, cmb4);
        for (const std::u16string& p : m_printers) ::SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.c_str()));
        ::SendMessage(list, CB_SETCURSEL, 0, 0);
        // Without CUPS printers the box starts ticked even if the caller didn't ask for it.
        const bool toFile = (m_pd.Flags & PD_PRINTTOFILE) || m_cupsCount == 0;
        // The box is missing under PD_HIDEPRINTTOFILE.
        if (HWND box = ::GetDlgItem(m_hWnd, chx1)) {
            ::SendMessage(box, BM_SETCHECK, toFile ? BST_CHECKED : BST_UNCHECKED, 0);
            ::EnableWindow(::GetDlgItem(m_hWnd, edt3), toFile);
        }
        // Page numbers win if the caller sets both range flags.
        const int radio = (m_pd.Flags & PD_PAGENUMS) ? rad3 : (m_pd.Flags & PD_SELECTION) ? rad2 : rad1;
        if (HWND r = ::GetDlgItem(m_hWnd, radio)) ::SendMessage(r, BM_SETCHECK, BST_CHECKED, 0);
        // Print setup has no page fields. Where they exist, the caller's numbers are first brought
        // into the permitted range.
        if (::GetDlgItem(m_hWnd, edt1)) {
            ::SetDlgItemInt(m_hWnd, edt1, std::clamp(m_pd.nFromPage, Min(), Max()), FALSE);
            ::SetDlgItemInt(m_hWnd, edt2, std::clamp(m_pd.nToPage, Min(), Max()), FALSE);
        }
        CenterWindow();
        // A disabled printer list takes no focus: the file name does.
        HWND first = ::GetDlgItem(m_hWnd, m_cupsCount == 0 && toFile && ::GetDlgItem(m_hWnd, chx1) ? edt3 : cmb4);
        if (first && ::IsWindowEnabled(first)) ::SetFocus(first);
        return FALSE;
    }

    BOOL OnCommand(WPARAM w, LPARAM l) override {
        // An automatic check box has already changed its state when the click arrives, so Checked
        // gives the new one.
        if (LOWORD(w) == chx1 && HIWORD(w) == BN_CLICKED) {
            ::EnableWindow(::GetDlgItem(m_hWnd, edt3), Checked(chx1));
            return TRUE;
        }
        return CDialog::OnCommand(w, l);
    }

    // Settles the destination first and the page range second, and closes the dialog only when
    // both are valid.
    void OnOK() override {
        if (Checked(chx1)) {
            std::u16string name = Trimmed(Text(edt3));
            if (name.empty()) {
                Say(u"Введите имя файла.");
                return;
            }
            // A bare name goes to the current directory: with "C:\A" current, "out" ends up as
            // "C:\A\out.pdf".
            if (!IsAbsolute(name)) {
                char16_t current[MAX_PATH] = {};
                GetCurrentDirectory(MAX_PATH, current);
                name = Normalize(current, true) + name;
            }
            name = Normalize(name, false);
            // A dot counts only after the last backslash. In "C:\a.b\out" the dot is at 4 and the
            // backslash at 6, so ".pdf" is still added.
            if (name.find_last_of(u'.') == std::u16string::npos ||
                name.find_last_of(u'.') < name.find_last_of(u'\\'))
                name += u".pdf";
            const std::u16string folder = name.substr(0, name.find_last_of(u'\\') + 1);
            if (!IsFolder(folder)) {
                Say(folder + u"\nПуть не существует.\nПроверьте правильность пути.");
                return;
            }
            m_file = name;
        } else {
            const LRESULT i = ::SendDlgItemMessage(m_hWnd, cmb4, CB_GETCURSEL, 0, 0);
            // With no selection the index is negative.
            if (i < 0 || std::size_t(i) >= m_printers.size()) {
                Say(u"Выберите принтер.");
                return;
            }
            m_device = m_printers[std::size_t(i)];
            // An earlier OK may have set a PDF file and then failed on the page range; left in
            // place, it would send a job for another printer to that file.
            m_file.clear();
            if (q5::IsPdfPrinter(m_device)) {
                m_file = AskPdfFile(m_hWnd);
                if (m_file.empty()) return;  // back to the choice
            }
        }
        // In print setup the radio buttons don't exist, Checked returns false, and the range is
        // PD_ALLPAGES.
        m_range = Checked(rad3) ? PD_PAGENUMS : Checked(rad2) ? PD_SELECTION : PD_ALLPAGES;
        if (m_range == PD_PAGENUMS) {
            BOOL ok1 = FALSE, ok2 = FALSE;
            const UINT from = ::GetDlgItemInt(m_hWnd, edt1, &ok1, FALSE);
            const UINT to = ::GetDlgItemInt(m_hWnd, edt2, &ok2, FALSE);
            // The ok flags catch empty fields, which would otherwise read as 0.
            if (!ok1 || !ok2 || from < Min() || to > Max() || from > to) {
                CString text;
                text.Format(u"Номер страницы вне допустимого диапазона.\nВведите число от %u до %u.", unsigned(Min()),
                            unsigned(Max()));
                Say(text.GetString());
                return;
            }
            // The check above bounds both numbers by Max(), itself a WORD, so the casts lose
            // nothing.
            m_from = WORD(from);
            m_to = WORD(to);
        }
        EndDialog(IDOK);
    }

private:
    // Min and Max put the caller's limits in order, because std::clamp requires its lower bound
    // not to exceed the upper one.
    WORD Min() const { return std::min(m_pd.nMinPage, m_pd.nMaxPage); }
    WORD Max() const { return std::max(m_pd.nMinPage, m_pd.nMaxPage); }
    bool Checked(int id) const {
        HWND h = ::GetDlgItem(m_hWnd, id);
        // A control that the template left out counts as not checked.
        return h && ::SendMessage(h, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    std::u16string Text(int id) const {
        char16_t buffer[MAX_PATH * 2] = {};
        ::GetDlgItemText(m_hWnd, id, buffer, int(std::size(buffer)));
        return buffer;
    }
    void Say(const std::u16string& text) {
        CString caption;
        GetWindowText(caption);
        ::MessageBox(m_hWnd, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
    }

    PRINTDLGW& m_pd;
    // Declared before m_printers so that the constructor reads the vector's size before moving
    // from it. It leaves out the PDF printer.
    std::size_t m_cupsCount;
    std::vector<std::u16string> m_printers;
};

std::vector<std::u16string> Printers() {
    std::vector<std::u16string> out;
    // Keeps the order of ListPrinters; the first name serves as the default printer in
    // RunPrintDialog.
    for (const std::string& name : q5::ListPrinters()) out.push_back(q5::FromUtf8(name));
    return out;
}

// The context the caller asked for: a job for the printer, or a PDF file.
HDC MakeDC(const std::u16string& device, const std::u16string& file) {
    // The file is tested first, so a PDF printer job whose file is known goes straight to it and
    // the user isn't asked again.
    if (!file.empty()) return q5::CreatePrinterDC(q5::MapPath(file));
    if (device.empty()) return nullptr;
    return CreateDC(u"WINSPOOL", device.c_str(), nullptr, nullptr);
}

} // namespace

// Serves both PrintDlgW and CPrintDialog. On success, device and file say where the job goes and
// pd carries the range, the copies and, if asked for, a context.
BOOL RunPrintDialog(PRINTDLGW& pd, std::u16string& device, std::u16string& file) {
    t_lastError = 0;
    if (pd.lStructSize != sizeof(PRINTDLGW)) {
        t_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    const std::vector<std::u16string> printers = Printers();
    // Answers without showing a dialog. The list holds CUPS printers alone here, so having none is
    // an error although the PDF printer exists.
    if (pd.Flags & PD_RETURNDEFAULT) {
        if (printers.empty()) {
            t_lastError = PDERR_NODEFAULTPRN;
            return FALSE;
        }
        device = printers.front();
        file.clear();
    } else {
        // Never without a printer: the PDF printer is always listed.
        RegisterDialogTemplate(MakePrintTemplate(pd.Flags));
        CPrintChooser dialog(pd, printers, pd.hwndOwner ? CWnd::FromHandle(pd.hwndOwner) : nullptr);
        const INT_PTR r = dialog.DoModal();
        if (r == -1) {
            t_lastError = CDERR_DIALOGFAILURE;
            return FALSE;
        }
        if (r != IDOK) return FALSE;
        device = dialog.m_device;
        file = dialog.m_file;
        // Old range flags must go first, or a caller that passed PD_PAGENUMS would still see it
        // after the user chose the whole document.
        pd.Flags &= ~(PD_SELECTION | PD_PAGENUMS | PD_PRINTTOFILE);
        // An empty device marks a file typed under the check box. The PDF printer keeps its name
        // in device and so doesn't raise PD_PRINTTOFILE.
        pd.Flags |= dialog.m_range | (device.empty() ? PD_PRINTTOFILE : 0);
        if (dialog.m_range == PD_PAGENUMS) {
            pd.nFromPage = dialog.m_from;
            pd.nToPage = dialog.m_to;
        }
    }
    if (pd.nCopies == 0) pd.nCopies = 1;
    pd.hDC = nullptr;
    // Both flags get the same full context; no separate information context is made.
    if (pd.Flags & (PD_RETURNDC | PD_RETURNIC)) {
        pd.hDC = MakeDC(device, file);
        if (!pd.hDC) {
            t_lastError = PDERR_CREATEICFAILURE;
            return FALSE;
        }
    }
    return TRUE;
}

} // namespace q5::ui

BOOL PrintDlgW(LPPRINTDLGW pd) {
    if (!pd) return FALSE;
    // The two names are dropped on return; a caller of this function sees only what is in pd,
    // while CPrintDialog keeps them.
    std::u16string device, file;
    return q5::ui::RunPrintDialog(*pd, device, file);
}

// ---- CPrintDialog ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPrintDialog, CCommonDialog)

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent) : CCommonDialog(parent), m_pd(m_pdActual) {
    m_pdActual.lStructSize = sizeof(PRINTDLG);
    // PD_RETURNDC is added whatever the caller passes, so a successful DoModal leaves a context in
    // m_pd.hDC.
    m_pdActual.Flags = flags | PD_RETURNDC | (printSetupOnly ? PD_PRINTSETUP : 0);
    m_pdActual.nMinPage = 1;
    // The largest page number a WORD can hold, which in effect sets no upper limit.
    m_pdActual.nMaxPage = 0xFFFF;
    m_pdActual.nFromPage = 1;
    m_pdActual.nToPage = 0xFFFF;
    m_pdActual.nCopies = 1;
}

INT_PTR CPrintDialog::DoModal() {
    if (!m_pd.hwndOwner && m_pParentWnd) m_pd.hwndOwner = m_pParentWnd->m_hWnd;
    return q5::ui::RunPrintDialog(m_pd, m_device, m_file) ? IDOK : IDCANCEL;
}

BOOL CPrintDialog::GetDefaults() {
    // Set for this call alone; if it stayed, a later DoModal would return the default printer
    // without showing the dialog.
    m_pd.Flags |= PD_RETURNDEFAULT;
    const BOOL ok = q5::ui::RunPrintDialog(m_pd, m_device, m_file);
    m_pd.Flags &= ~PD_RETURNDEFAULT;
    return ok;
}

// "FILE:" is the usual Windows port name for output to a file; otherwise the device name stands in
// for the port.
CString CPrintDialog::GetPortName() const { return m_file.empty() ? CString(m_device.c_str()) : CString(u"FILE:"); }

HDC CPrintDialog::CreatePrinterDC() {
    // Makes a new context from the names stored by DoModal or GetDefaults, so call one of them
    // first. With both names empty the result is null.
    m_pd.hDC = q5::ui::MakeDC(m_device, m_file);
    return m_pd.hDC;
}
