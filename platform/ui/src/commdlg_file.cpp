// File open and save, and folder choice: one dialog of the layer listing a
// folder's entries ("[..]" and "[folder]" first, then the files the chosen
// type lets through), a name edit, and OK / Cancel. The user may type a
// folder to go there, a pattern to filter by, or a name relative to the
// folder shown or a whole path.
#include <platform/commdlg.h>
#include <platform/controls.h>
#include <platform/kernel.h>
#include <platform/paths.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace q5::ui {

namespace commdlg_detail {
// Each thread has its own slot. The file, folder and print dialogs set it to 0 when they start, so
// a FALSE result with 0 here means that the user cancelled.
thread_local DWORD t_lastError = 0;

// Cuts s at by, strips spaces from both ends of a piece and drops pieces left empty: "*.txt;
// *.log;" gives "*.txt" and "*.log". Normalize relies on the dropping, as it makes doubled or
// trailing backslashes vanish. Empty input gives an empty vector.
std::vector<std::u16string> Split(const std::u16string& s, char16_t by) {
    std::vector<std::u16string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = s.find(by, start);
        std::u16string part = s.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        while (!part.empty() && part.front() == u' ') part.erase(part.begin());
        while (!part.empty() && part.back() == u' ') part.pop_back();
        if (!part.empty()) out.push_back(part);
        if (end == std::u16string::npos) return out;
        start = end + 1;
    }
}

// A leading backslash or a colon in second place is enough, so "C:a.txt" counts as absolute too;
// Normalize then puts it at the drive's root, as "C:\a.txt".
bool IsAbsolute(const std::u16string& p) {
    return (!p.empty() && p[0] == u'\\') || (p.size() >= 2 && p[1] == u':');
}

// A path with "." and ".." resolved, never above its root; folders end in '\'.
std::u16string Normalize(const std::u16string& path, bool folder) {
    std::u16string root;
    std::u16string rest = path;
    // The drive is split off first so that ".." can't remove it. "C:\A\..\B" has root "C:\" and
    // parts A, "..", B; A is popped again, and with folder set the result is "C:\B\".
    if (rest.size() >= 2 && rest[1] == u':') {
        root = rest.substr(0, 2) + u"\\";
        rest = rest.substr(2);
    } else {
        // Without a drive the result starts at "\", even for a relative path, so callers join a
        // relative name to its folder before they come here.
        root = u"\\";
    }
    std::vector<std::u16string> parts;
    for (const std::u16string& part : Split(rest, u'\\')) {
        if (part == u".") continue;
        if (part == u"..") {
            // With no parts left, ".." is ignored, which is what keeps the path at its root.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::u16string out = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out += parts[i];
        // The root already ends in a backslash, so an empty parts list still yields a proper
        // folder such as "C:\".
        if (i + 1 < parts.size() || folder) out += u'\\';
    }
    return out;
}

DWORD Attributes(const std::u16string& path) { return GetFileAttributes(path.c_str()); }
bool IsFolder(const std::u16string& path) {
    const DWORD a = Attributes(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so without the first
    // test a missing path would pass for a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool Exists(const std::u16string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

} // namespace commdlg_detail

namespace {

using namespace commdlg_detail;

bool HasWildcard(const std::u16string& s) { return s.find_first_of(u"*?") != std::u16string::npos; }

enum class Mode { Open, Save, Folder };

struct Filter {
    std::u16string description;
    std::vector<std::u16string> patterns;
};

// "Text\0*.txt;*.log\0All\0*.*\0\0"
std::vector<Filter> ParseFilters(LPCWSTR p) {
    std::vector<Filter> out;
    // Walks pairs of strings, each ended by a null, until an empty description. The list therefore
    // needs an extra null at its end, or the walk runs past it. A null pointer gives no filters.
    while (p && *p) {
        Filter f;
        f.description = p;
        p += f.description.size() + 1;
        // A description with no pattern after it is dropped, and the list ends there.
        if (!*p) break;
        const std::u16string patterns = p;
        p += patterns.size() + 1;
        f.patterns = Split(patterns, u';');
        out.push_back(std::move(f));
    }
    return out;
}

// The part after the last backslash. It is empty for a folder path such as "C:\A\", which callers
// use to detect a missing name.
std::u16string NameOf(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Compares the form Normalize gives to folders, "\" or "C:\", so pass it a normalized path with
// its final backslash.
bool IsRoot(const std::u16string& folder) { return folder == u"\\" || (folder.size() == 3 && folder[1] == u':'); }

// One row of the list. The name is kept without the brackets shown on screen, so it can be joined
// to a path; parent marks the ".." row, which also has folder set.
struct Entry {
    std::u16string name;
    bool folder;
    bool parent;
};

// The layout keeps a margin of 7 at the right: the list box is 260 - 14 = 246 wide from x = 7 and
// ends at 253, as does the Cancel button (203 + 50).
constexpr short kWidth = 260;

// Builds the rows from top to bottom, with y as the running position, so a row that is left out
// moves up what follows. The file form ends its rows at y = 170 and gets a height of 191; the
// folder form has the instruction but no type row, and gets 188.
DialogTemplate MakeFileTemplate(Mode mode, const std::u16string& caption, const std::u16string& instruction,
                                const std::vector<Filter>& filters) {
    DialogTemplate t;
    // Must be the same id that the CFileChooser constructor gives to CDialog, since that is how
    // the registered template is found.
    t.id = mode == Mode::Folder ? kFolderDialogTemplate : kFileDialogTemplate;
    t.caption = caption;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = kWidth;
    short y = 7;
    auto add = [&](const char16_t* cls, int id, std::u16string text, short x, short yy, short w, short h, DWORD style) {
        t.items.push_back(DialogItem{cls, UINT(id), std::move(text), x, yy, w, h, WS_VISIBLE | style, 0});
    };
    if (mode == Mode::Folder) {
        add(u"STATIC", stc2, instruction, 7, y, kWidth - 14, 9, SS_LEFT | SS_NOPREFIX);
        y += 13;
    }
    add(u"STATIC", -1, u"Папка:", 7, y, 40, 9, SS_LEFT);
    add(u"STATIC", stc1, u"", 50, y, kWidth - 57, 9, SS_LEFT | SS_NOPREFIX);
    y += 13;
    add(u"LISTBOX", lst1, u"", 7, y, kWidth - 14, 110, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP);
    y += 114;
    add(u"STATIC", -1, mode == Mode::Folder ? u"Папка:" : u"Имя файла:", 7, short(y + 2), 50, 9, SS_LEFT);
    add(u"EDIT", edt1, u"", 60, y, kWidth - 67, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
    y += 16;
    if (mode != Mode::Folder) {
        add(u"STATIC", -1, u"Тип файлов:", 7, short(y + 2), 50, 9, SS_LEFT);
        // Made empty here and filled by OnInitDialog. The height of 80 includes the dropped-down
        // list.
        add(u"COMBOBOX", cmb1, u"", 60, y, kWidth - 67, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
        y += 16;
        (void)filters;
    }
    y += 4;
    const std::u16string ok = mode == Mode::Open ? u"Открыть" : mode == Mode::Save ? u"Сохранить" : u"OK";
    add(u"BUTTON", IDOK, ok, kWidth - 114, y, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP);
    add(u"BUTTON", IDCANCEL, u"Отмена", kWidth - 57, y, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);
    t.cy = short(y + 21);
    return t;
}

// The dialog behind all three modes. OnOK decides whether the typed text is a folder, a pattern or
// a file; Go and Fill move the list, while ChooseFolder and ChooseFile check the answer. Those two
// alone set m_result, just before they close the dialog with IDOK, so read it after that result
// only.
class CFileChooser : public CDialog {
public:
    CFileChooser(Mode mode, CWnd* parent, std::u16string folder, std::u16string name, std::vector<Filter> filters,
                 int filterIndex, DWORD flags, std::u16string defExt)
        : CDialog(mode == Mode::Folder ? kFolderDialogTemplate : kFileDialogTemplate, parent),
          m_filterIndex(filterIndex), m_mode(mode), m_folder(std::move(folder)), m_name(std::move(name)),
          m_filters(std::move(filters)), m_flags(flags), m_defExt(std::move(defExt)) {}

    // A full path: with a final backslash in folder mode, without one for a file.
    std::u16string m_result;
    // Counts from 1, as nFilterIndex does, while the combo box counts from 0. It is public so that
    // RunFileDialog can hand the last choice back to the caller.
    int m_filterIndex;

    BOOL OnInitDialog() override {
        // The folder template has no type combo, so the handle is null there and the block is
        // skipped.
        if (HWND types = ::GetDlgItem(m_hWnd, cmb1)) {
            for (const Filter& f : m_filters) ::SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
            ::SendMessage(types, CB_SETCURSEL, WPARAM(std::max(0, m_filterIndex - 1)), 0);
        }
        ::SetDlgItemText(m_hWnd, edt1, m_name.c_str());
        // Comes after m_filterIndex has been set by the constructor, because Fill takes its
        // patterns from it.
        Fill();
        CenterWindow();
        if (HWND e = ::GetDlgItem(m_hWnd, edt1)) ::SetFocus(e);
        // FALSE tells the dialog manager to leave the focus where it was just set, on the name
        // edit.
        return FALSE;
    }

    BOOL OnCommand(WPARAM w, LPARAM l) override {
        const UINT id = LOWORD(w), code = HIWORD(w);
        if (id == lst1 && code == LBN_SELCHANGE) {
            const Entry* e = Selected();
            // A click on a folder leaves the edit alone, so a name the user has typed survives
            // browsing.
            if (e && !e->folder && m_mode != Mode::Folder) ::SetDlgItemText(m_hWnd, edt1, e->name.c_str());
            return TRUE;
        }
        if (id == lst1 && code == LBN_DBLCLK) {
            const Entry* e = Selected();
            if (!e) return TRUE;
            if (e->folder) {
                // m_folder ends in a backslash, so "C:\A\B\" plus ".." normalizes to "C:\A\". The
                // new path is complete before Go runs, which matters because Fill clears m_entries
                // and e points into it.
                Go(e->parent ? Normalize(m_folder + u"..", true) : m_folder + e->name + u"\\");
            } else {
                ::SetDlgItemText(m_hWnd, edt1, e->name.c_str());
                // A double click on a file goes through the same checks and prompts as typing its
                // name and pressing OK.
                OnOK();
            }
            return TRUE;
        }
        if (id == cmb1 && code == CBN_SELCHANGE) {
            m_filterIndex = int(::SendDlgItemMessage(m_hWnd, cmb1, CB_GETCURSEL, 0, 0)) + 1;
            // A typed pattern takes precedence in Patterns, so it has to go or the newly chosen
            // type would have no effect.
            m_pattern.clear();
            Fill();
            return TRUE;
        }
        return CDialog::OnCommand(w, l);
    }

    void OnOK() override {
        std::u16string text = ItemText(edt1);
        while (!text.empty() && text.back() == u' ') text.pop_back();
        while (!text.empty() && text.front() == u' ') text.erase(text.begin());
        // Folder mode leaves before the pattern and file steps, so a wildcard has no special
        // meaning there.
        if (m_mode == Mode::Folder) {
            ChooseFolder(text);
            return;
        }
        // With nothing typed, OK opens the selected folder; otherwise it does nothing and the
        // dialog stays open.
        if (text.empty()) {
            const Entry* e = Selected();
            if (e && e->folder) Go(e->parent ? Normalize(m_folder + u"..", true) : m_folder + e->name + u"\\");
            return;
        }
        // Text such as "*.log;*.txt" becomes the filter for the list. This is tested before a path
        // is built, since a pattern names no file.
        if (HasWildcard(text)) {
            m_pattern = text;
            ::SetDlgItemText(m_hWnd, edt1, u"");
            Fill();
            return;
        }
        // Plain joining works because m_folder ends in a backslash: "C:\A\" and "b.txt" give
        // "C:\A\b.txt".
        const std::u16string path = IsAbsolute(text) ? text : m_folder + text;
        // An existing folder is entered, not returned, in Save mode as well. Its name is cleared
        // from the edit so that the next OK doesn't apply it again inside the new folder.
        if (IsFolder(path)) {
            ::SetDlgItemText(m_hWnd, edt1, u"");
            Go(Normalize(path, true));
            return;
        }
        ChooseFile(Normalize(path, false));
    }

private:
    std::u16string ItemText(int id) const {
        // Holds MAX_PATH * 2 characters with the terminator; longer text is cut off.
        char16_t buffer[MAX_PATH * 2] = {};
        ::GetDlgItemText(m_hWnd, id, buffer, int(std::size(buffer)));
        return buffer;
    }

    const Entry* Selected() const {
        // The row number is used directly as an index into m_entries. That holds because Fill adds
        // rows in the same order and the list box has no sorting style. With no selection the
        // message returns a negative value, and the result is null. The pointer is good until the
        // next Fill.
        const LRESULT i = ::SendDlgItemMessage(m_hWnd, lst1, LB_GETCURSEL, 0, 0);
        return i >= 0 && std::size_t(i) < m_entries.size() ? &m_entries[std::size_t(i)] : nullptr;
    }

    std::vector<std::u16string> Patterns() const {
        if (!m_pattern.empty()) return Split(m_pattern, u';');
        // With no filters given, the index is still 1 for a file dialog, so the size test fails
        // and "*" is used.
        if (m_filterIndex >= 1 && std::size_t(m_filterIndex) <= m_filters.size())
            return m_filters[std::size_t(m_filterIndex - 1)].patterns;
        return {u"*"};
    }

    // The folder must end in a backslash, since names are appended to it directly. A typed pattern
    // stays in force in the new folder.
    void Go(const std::u16string& folder) {
        m_folder = folder;
        Fill();
    }

    // Lists the folder: "[..]" unless at the root, folders, then matching files.
    void Fill() {
        // Rebuilds m_entries and the list box together; Selected depends on the two matching row
        // for row.
        m_entries.clear();
        std::vector<Entry> folders, files;
        WIN32_FIND_DATA fd{};
        const std::u16string all = m_folder + u"*";
        HANDLE find = FindFirstFile(all.c_str(), &fd);
        const std::vector<std::u16string> patterns = Patterns();
        // If the folder can't be listed, the steps below still run, so "[..]" is there and the
        // user can go back.
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::u16string name = fd.cFileName;
                // Skips "." and "..", as the parent row is added separately below, and other names
                // that start with a dot. In a do-while loop, continue still evaluates the
                // condition, so FindNextFile moves on.
                if (name.empty() || name[0] == u'.') continue;
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    // Folders are kept whatever the patterns say; otherwise "*.txt" would hide the
                    // way to deeper folders.
                    folders.push_back({name, true, false});
                } else if (m_mode != Mode::Folder &&
                           std::any_of(patterns.begin(), patterns.end(),
                                       [&](const std::u16string& p) { return q5::paths::MatchWildcard(p, name); })) {
                    files.push_back({name, false, false});
                }
            } while (FindNextFile(find, &fd));
            FindClose(find);
        }
        // Ignores case, so "b" sorts between "A" and "C".
        auto byName = [](const Entry& a, const Entry& b) {
            return CString(a.name.c_str()).CompareNoCase(b.name.c_str()) < 0;
        };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(files.begin(), files.end(), byName);
        if (!IsRoot(m_folder)) m_entries.push_back({u"..", true, true});
        m_entries.insert(m_entries.end(), folders.begin(), folders.end());
        m_entries.insert(m_entries.end(), files.begin(), files.end());
        HWND list = ::GetDlgItem(m_hWnd, lst1);
        ::SendMessage(list, LB_RESETCONTENT, 0, 0);
        for (const Entry& e : m_entries) {
            // The brackets exist in the shown text alone; paths are built from the entry's bare
            // name.
            const std::u16string shown = e.folder ? u"[" + e.name + u"]" : e.name;
            ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        }
        ::SetDlgItemText(m_hWnd, stc1, m_folder.c_str());
    }

    // Shows a message under the dialog's own caption and returns the button pressed.
    int Ask(const std::u16string& text, UINT type) {
        CString caption;
        GetWindowText(caption);
        return ::MessageBox(m_hWnd, text.c_str(), caption, type);
    }

    void ChooseFolder(const std::u16string& text) {
        // The answer is the typed folder if there is one, else the selected row, else the folder
        // being shown. A selected "[..]" counts as no selection, so OK then returns the folder
        // shown and not its parent.
        std::u16string chosen = m_folder;
        if (!text.empty()) {
            chosen = Normalize(IsAbsolute(text) ? text : m_folder + text, true);
            if (!IsFolder(chosen)) {
                Ask(text + u"\nПапка не найдена.", MB_OK | MB_ICONEXCLAMATION);
                return;
            }
        } else if (const Entry* e = Selected(); e && !e->parent) {
            // No test for a file is needed, because Fill lists no files in folder mode.
            chosen = m_folder + e->name + u"\\";
        }
        m_result = chosen;
        EndDialog(IDOK);
    }

    // Takes the normalized path from OnOK and runs the checks in order: name, folder, then the
    // file itself. A failed check or a refused prompt returns without closing, so the user can
    // correct the name.
    void ChooseFile(std::u16string path) {
        const std::u16string name = NameOf(path);
        // With m_defExt "txt", "report" becomes "report.txt" while "report.v2" stays, since a dot
        // anywhere in the name counts as an extension. This comes before the existence check so
        // that the overwrite prompt is about the final name.
        if (m_mode == Mode::Save && !m_defExt.empty() && name.find(u'.') == std::u16string::npos)
            path += u"." + m_defExt;
        // Keeps the final backslash: "C:\A\b.txt" has 10 characters, 5 of them the name, which
        // leaves "C:\A\".
        const std::u16string folder = path.substr(0, path.size() - NameOf(path).size());
        // Looks at the name alone, because a colon is valid in the drive part of the path.
        if (NameOf(path).empty() || NameOf(path).find_first_of(u"/:*?\"<>|") != std::u16string::npos) {
            Ask(NameOf(path) + u"\nНедопустимое имя файла.", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        // Either flag demands an existing folder, as a file can't exist without one.
        if ((m_flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(folder)) {
            Ask(path + u"\nПуть не существует.\nПроверьте правильность пути.", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        const bool exists = Exists(path);
        // A missing file is refused with OFN_FILEMUSTEXIST, put to the user with OFN_CREATEPROMPT,
        // and accepted as it is when neither flag is set. Nothing is created here; the caller gets
        // the path.
        if (m_mode == Mode::Open && !exists) {
            if (m_flags & OFN_FILEMUSTEXIST) {
                Ask(path + u"\nФайл не найден.\nПроверьте правильность указанного имени файла.",
                    MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            if ((m_flags & OFN_CREATEPROMPT) &&
                Ask(path + u"\nЭтот файл не существует.\nСоздать его?", MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
        }
        if (m_mode == Mode::Save && exists && (m_flags & OFN_OVERWRITEPROMPT) &&
            Ask(path + u" уже существует.\nЗаменить его?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
        m_result = path;
        EndDialog(IDOK);
    }

    Mode m_mode;
    // The folder shown, normalized and with a final backslash; names are appended to it without a
    // check.
    std::u16string m_folder;
    std::u16string m_name;
    std::vector<Filter> m_filters;
    DWORD m_flags;
    // Held without its dot, which ChooseFile adds.
    std::u16string m_defExt;
    std::u16string m_pattern;  // typed by the user; replaces the type's patterns
    // The rows of the list box, in the same order.
    std::vector<Entry> m_entries;
};

// Tries the folder inside name, then initial, then the current directory, and falls back to "\".
// It also shortens name to its last part, even if its folder doesn't exist: "C:\A\b.txt" leaves
// "b.txt" and, if the folder exists, returns "C:\A\".
std::u16string StartFolder(LPCWSTR initial, std::u16string& name) {
    if (!name.empty() && name.find(u'\\') != std::u16string::npos) {
        const std::u16string folder = name.substr(0, name.find_last_of(u'\\') + 1);
        if (IsFolder(folder)) {
            name = NameOf(name);
            return Normalize(folder, true);
        }
        name = NameOf(name);
    }
    if (initial && *initial && IsFolder(initial)) return Normalize(initial, true);
    char16_t current[MAX_PATH] = {};
    if (GetCurrentDirectory(MAX_PATH, current) && IsFolder(current)) return Normalize(current, true);
    return u"\\";
}

BOOL RunFileDialog(LPOPENFILENAMEW ofn, Mode mode) {
    t_lastError = 0;
    if (!ofn) {
        t_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    // Also accepts the shorter structure that ends before pvReserved, as older callers pass it.
    if (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != offsetof(OPENFILENAMEW, pvReserved)) {
        t_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    // lpstrFile both supplies the first name and receives the result, so it is required even when
    // the caller suggests no name.
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        t_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    std::vector<Filter> filters = ParseFilters(ofn->lpstrFilter);
    // Brings the index into 1 to the number of filters: with three filters, 0 becomes 1 and 5
    // becomes 3. With none it is 1.
    const int index = std::clamp(int(ofn->nFilterIndex), 1, std::max(1, int(filters.size())));
    std::u16string name = ofn->lpstrFile;
    const std::u16string folder = StartFolder(ofn->lpstrInitialDir, name);
    const std::u16string caption =
        ofn->lpstrTitle ? std::u16string(ofn->lpstrTitle) : mode == Mode::Open ? u"Открыть" : u"Сохранить как";
    // Registered anew for each call, since caption and rows depend on the caller, and before
    // DoModal, which needs the template.
    RegisterDialogTemplate(MakeFileTemplate(mode, caption, u"", filters));
    CFileChooser dialog(mode, ofn->hwndOwner ? CWnd::FromHandle(ofn->hwndOwner) : nullptr, folder, name, filters,
                        index, ofn->Flags, ofn->lpstrDefExt ? ofn->lpstrDefExt : u"");
    const INT_PTR r = dialog.DoModal();
    // -1 means that the dialog could not run. Another result that isn't IDOK is a cancel and
    // leaves t_lastError at 0.
    if (r == -1) {
        t_lastError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    if (r != IDOK) return FALSE;
    const std::u16string& path = dialog.m_result;
    // The terminator needs a place too. If the path doesn't fit, the first character of the buffer
    // carries the needed length, capped at 0xFFFF to fit one UTF-16 unit.
    if (path.size() + 1 > ofn->nMaxFile) {
        t_lastError = FNERR_BUFFERTOOSMALL;
        if (ofn->nMaxFile >= 1) ofn->lpstrFile[0] = char16_t(std::min<std::size_t>(path.size() + 1, 0xFFFF));
        return FALSE;
    }
    std::copy(path.begin(), path.end(), ofn->lpstrFile);
    ofn->lpstrFile[path.size()] = 0;
    const std::u16string title = NameOf(path);
    // For "C:\A\b.txt" the name starts at 10 - 5 = 5. The dot is at 1 within the name, so the
    // extension starts at 5 + 1 + 1 = 7.
    ofn->nFileOffset = WORD(path.size() - title.size());
    const std::size_t dot = title.find_last_of(u'.');
    // Without a dot the offset points at the terminator, so a reader finds an empty extension.
    ofn->nFileExtension = WORD(dot == std::u16string::npos ? path.size() : ofn->nFileOffset + dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        // A title that doesn't fit is cut without an error, leaving room for the terminator.
        const std::size_t n = std::min<std::size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::copy(title.begin(), title.begin() + std::ptrdiff_t(n), ofn->lpstrFileTitle);
        ofn->lpstrFileTitle[n] = 0;
    }
    ofn->nFilterIndex = DWORD(dialog.m_filterIndex);
    // Cleared first because the caller may reuse the structure. It is set again only if the name
    // has an extension that differs from the default; case is ignored, so "TXT" matches "txt".
    ofn->Flags &= ~OFN_EXTENSIONDIFFERENT;
    if (ofn->lpstrDefExt && *ofn->lpstrDefExt && dot != std::u16string::npos &&
        CString(title.substr(dot + 1).c_str()).CompareNoCase(ofn->lpstrDefExt) != 0)
        ofn->Flags |= OFN_EXTENSIONDIFFERENT;
    return TRUE;
}

} // namespace

} // namespace q5::ui

using q5::ui::commdlg_detail::t_lastError;

DWORD CommDlgExtendedError() { return t_lastError; }

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return q5::ui::RunFileDialog(ofn, q5::ui::Mode::Open); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return q5::ui::RunFileDialog(ofn, q5::ui::Mode::Save); }

// ---- folder choice -------------------------------------------------------------

void* CoTaskMemAlloc(std::size_t size) { return std::malloc(size); }
// Pairs with the malloc in CoTaskMemAlloc; the item list from SHBrowseForFolderW is released with
// it.
void CoTaskMemFree(void* block) { std::free(block); }

// The item list holds one item: the folder's path in UTF-16 with its terminator.
PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW info) {
    using namespace q5::ui;
    t_lastError = 0;
    if (!info) return nullptr;
    std::u16string none;
    // StartFolder needs a name it can change; an empty one makes the search begin at the current
    // directory.
    const std::u16string folder = StartFolder(nullptr, none);
    RegisterDialogTemplate(
        MakeFileTemplate(Mode::Folder, u"Обзор папок", info->lpszTitle ? info->lpszTitle : u"", {}));
    CFileChooser dialog(Mode::Folder, info->hwndOwner ? CWnd::FromHandle(info->hwndOwner) : nullptr, folder, u"", {},
                        0, 0, u"");
    // A cancel and a dialog that could not run both give null here, and t_lastError stays 0.
    if (dialog.DoModal() != IDOK) return nullptr;
    std::u16string path = dialog.m_result;
    if (path.size() > 3 && path.back() == u'\\') path.pop_back();  // "C:\Data", as Windows names folders
    if (info->pszDisplayName) {
        std::u16string name = NameOf(path);
        // A root such as "C:\" has nothing after its last backslash, so the whole path serves as
        // the display name.
        if (name.empty()) name = path;
        // The display buffer has no length field; the caller must provide MAX_PATH characters.
        name.resize(std::min<std::size_t>(name.size(), MAX_PATH - 1));
        std::copy(name.begin(), name.end(), info->pszDisplayName);
        info->pszDisplayName[name.size()] = 0;
    }
    const std::size_t bytes = (path.size() + 1) * sizeof(char16_t);
    // The item's size counts its own two-byte field. "C:\Data" has 7 characters, so bytes is 16
    // with the terminator, cb is 18, and the block takes 20 with the end mark.
    const std::size_t cb = sizeof(USHORT) + bytes;
    // The size field has 16 bits, so a longer path can't be stored.
    if (cb > 0xFFFF) return nullptr;
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(cb + sizeof(USHORT)));
    if (!block) return nullptr;
    const USHORT size = USHORT(cb), end = 0;
    std::memcpy(block, &size, sizeof size);
    std::memcpy(block + sizeof size, path.c_str(), bytes);
    // A zero size after the last item marks the end of an item list.
    std::memcpy(block + cb, &end, sizeof end);
    return reinterpret_cast<PIDLIST_ABSOLUTE>(block);
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path) {
    if (!list || !path) return FALSE;
    USHORT cb = 0;
    std::memcpy(&cb, list, sizeof cb);
    // A size of 4 or less leaves room for no more than a terminator, so an empty list (size 0) and
    // an empty path are both refused.
    if (cb <= sizeof(USHORT) + sizeof(char16_t)) return FALSE;
    // Undoes the layout of SHBrowseForFolderW: (18 - 2) / 2 = 8 characters for "C:\Data",
    // terminator included. That is why exactly MAX_PATH is still allowed below.
    const std::size_t chars = (cb - sizeof(USHORT)) / sizeof(char16_t);
    if (chars > MAX_PATH) return FALSE;
    std::memcpy(path, reinterpret_cast<const BYTE*>(list) + sizeof(USHORT), chars * sizeof(char16_t));
    // Ends the string even if the item's last character was not a null.
    path[chars - 1] = 0;
    return TRUE;
}

// ---- CFileDialog -----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                         CWnd* parent)
    : CCommonDialog(parent), m_bOpenFileDialog(openFileDialog) {
    if (filter) {
        m_strFilter = filter;
        // Turns "Text|*.txt|" into the null-separated form that ParseFilters reads. The null added
        // below, together with the terminator from c_str(), ends the list even when the text lacks
        // its closing bars.
        std::replace(m_strFilter.begin(), m_strFilter.end(), u'|', u'\0');
        m_strFilter.push_back(0);
    }
    if (defExt) m_strDefExt = defExt;
    if (fileName) {
        const std::u16string name = fileName;
        // Cuts a long name to leave one place for the terminator. None is written here, so the
        // rest of m_szFileName must already be zero.
        const std::size_t n = std::min<std::size_t>(name.size(), MAX_PATH - 1);
        std::copy(name.begin(), name.begin() + std::ptrdiff_t(n), m_szFileName);
    }
    m_ofn.lStructSize = sizeof(OPENFILENAME);
    // m_ofn points into this object's own buffers and strings, so they must stay in place while
    // the structure is in use.
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = MAX_PATH;
    m_ofn.Flags = flags | OFN_EXPLORER;
    m_ofn.lpstrFilter = filter ? m_strFilter.c_str() : nullptr;
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrDefExt = defExt ? m_strDefExt.c_str() : nullptr;
}

INT_PTR CFileDialog::DoModal() {
    // An owner set by the caller beforehand is kept.
    if (!m_ofn.hwndOwner && m_pParentWnd) m_ofn.hwndOwner = m_pParentWnd->m_hWnd;
    const BOOL ok = m_bOpenFileDialog ? GetOpenFileName(&m_ofn) : GetSaveFileName(&m_ofn);
    // Failure and cancel both become IDCANCEL; CommDlgExtendedError tells them apart.
    return ok ? IDOK : IDCANCEL;
}

// The limit keeps the start inside the buffer whatever the offset holds.
CString CFileDialog::GetFileName() const { return CString(m_szFileName + std::min<std::size_t>(m_ofn.nFileOffset, MAX_PATH - 1)); }

CString CFileDialog::GetFileExt() const {
    // An offset of 0 means that no extension has been recorded. For a name without a dot the
    // offset points at the terminator, and the result is empty as well.
    if (m_ofn.nFileExtension == 0 || m_ofn.nFileExtension >= MAX_PATH) return CString();
    return CString(m_szFileName + m_ofn.nFileExtension);
}

CString CFileDialog::GetFileTitle() const {
    std::u16string name = GetFileName().GetString();
    const std::size_t dot = name.find_last_of(u'.');
    // Cuts at the last dot only, so "a.tar.gz" gives "a.tar".
    if (dot != std::u16string::npos) name.resize(dot);
    return CString(name.c_str());
}

CString CFileDialog::GetFolderPath() const {
    std::u16string path = m_szFileName;
    path.resize(std::min<std::size_t>(m_ofn.nFileOffset, path.size()));
    // "C:\A\b.txt" gives "C:\A", but "C:\b.txt" keeps "C:\", because a drive without its backslash
    // would no longer name the root.
    if (path.size() > 3 && path.back() == u'\\') path.pop_back();
    return CString(path.c_str());
}
