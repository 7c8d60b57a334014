// Input scripts (Q5_INPUT_SCRIPT): steps read from a text file and run on the
// program's main thread while it idles, one acting step per idle turn, so
// that the program has handled each step's input (and repainted) before the
// next step looks at the windows. Steps act as a user would: a click on a
// button is BM_CLICK, a menu command comes as WM_COMMAND after the menu's
// WM_INITMENUPOPUP, a list, combo or tree item is chosen with the
// notifications of a click. Input is posted or sent from the idle turn; a
// modal loop that it starts runs the following steps in its own idle turns.
#include <platform/input_script.h>

#include "ctl_common.h"
#include "display.h"
#include "idle.h"
#include "wm.h"

#include <platform/clock.h>
#include <platform/codepage.h>
#include <platform/hwnd.h>
#include <platform/msgbox.h>
#include <platform/process.h>
#include <platform/program.h>
#include <platform/screen.h>
#include <platform/timers.h>
#include <platform/toolbar.h>
#include <platform/treectrl.h>
#include <platform/ui.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace q5::ui {
namespace {

// A bound that only ends a script gone wrong: generous, since a loaded machine
// shows a window late.
constexpr std::uint64_t kDefaultWaitMs = 60000;

// A text to find: whole, or its beginning when written with a final '*'.
struct Pattern {
    std::u16string text;
    bool prefix = false;

    bool Matches(std::u16string_view s) const {
        return prefix ? s.substr(0, text.size()) == text : s == text;
    }
    std::string Quoted() const { return "\"" + ToUtf8(text) + (prefix ? "*" : "") + "\""; }
};

enum class Kind { Wait, Sleep, Hold, Press, Check, Uncheck, Menu, Choose, Change, Key, Type, Answer, Shot, Caption, Click };

struct ScriptStep {
    Kind kind = Kind::Wait;
    int line = 0;
    int id = 0;                 // press, check, uncheck, choose, key, type
    UINT vk = 0;                // key
    std::vector<Pattern> texts; // wait: the caption; menu, choose: the path
    std::uint64_t waitMs = kDefaultWaitMs; // wait, hold: at most; sleep: exactly
    int answer = 0;   // answer
    std::string file; // shot, hold
    std::u16string typed; // type
    int button = 0;   // caption: 0 OK, 1 close box, 2 help
    POINT at{};       // click: in the window's client area
};

// ---- reading ---------------------------------------------------------------------

struct Token {
    bool quoted = false;
    std::string utf8; // the word, or the quoted text with escapes resolved
    Pattern pattern;  // a quoted text
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// Bare words and "quoted texts" (\" \\ and \* inside; a final unescaped '*'
// asks for the text's beginning); '#' outside quotes starts a comment.
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        if (IsSpace(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        Token token;
        if (line[i] != '"') {
            const std::size_t start = i;
            while (i < line.size() && !IsSpace(line[i]))
                ++i;
            token.utf8 = std::string(line.substr(start, i - start));
            out.push_back(std::move(token));
            continue;
        }
        token.quoted = true;
        bool closed = false;
        bool finalStar = false;
        for (++i; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"') {
                closed = true;
                ++i;
                break;
            }
            finalStar = false;
            if (c == '\\') {
                const char next = i + 1 < line.size() ? line[i + 1] : '\0';
                if (next != '"' && next != '\\' && next != '*') {
                    error = "unknown escape in a quoted text (only \\\" \\\\ and \\* are known)";
                    return false;
                }
                token.utf8 += next;
                ++i;
                continue;
            }
            token.utf8 += c;
            finalStar = c == '*';
        }
        if (!closed) {
            error = "a quoted text is not closed";
            return false;
        }
        if (i < line.size() && !IsSpace(line[i])) {
            error = "a quoted text runs into the next word";
            return false;
        }
        const std::u16string text = FromUtf8(token.utf8);
        if (ToUtf8(text) != token.utf8) {
            error = "a quoted text is not UTF-8";
            return false;
        }
        token.pattern.text = text;
        if (finalStar) {
            token.pattern.text.pop_back();
            token.pattern.prefix = true;
        }
        out.push_back(std::move(token));
    }
    return true;
}

std::optional<std::uint64_t> Number(const Token& t, std::uint64_t max) {
    if (t.quoted || t.utf8.empty()) return std::nullopt;
    const bool hex = t.utf8.size() > 2 && t.utf8[0] == '0' && (t.utf8[1] == 'x' || t.utf8[1] == 'X');
    const std::string digits = hex ? t.utf8.substr(2) : t.utf8;
    if (digits.empty() || digits.size() > 12) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + std::uint64_t(d);
    }
    if (value > max) return std::nullopt;
    return value;
}

struct AnswerWord {
    const char* word;
    int id;
};
constexpr AnswerWord kAnswers[] = {{"ok", IDOK},       {"cancel", IDCANCEL},     {"abort", IDABORT},
                                   {"retry", IDRETRY}, {"ignore", IDIGNORE},     {"yes", IDYES},
                                   {"no", IDNO},       {"tryagain", IDTRYAGAIN}, {"continue", IDCONTINUE}};

// The keys a step names; others by their virtual-key code.
struct KeyWord {
    const char* word;
    UINT vk;
};
constexpr KeyWord kKeys[] = {{"left", VK_LEFT},   {"right", VK_RIGHT}, {"up", VK_UP},         {"down", VK_DOWN},
                             {"home", VK_HOME},   {"end", VK_END},     {"pageup", VK_PRIOR},  {"pagedown", VK_NEXT},
                             {"return", VK_RETURN}, {"escape", VK_ESCAPE}, {"tab", VK_TAB},   {"space", VK_SPACE},
                             {"back", VK_BACK},   {"delete", VK_DELETE}, {"add", 0x6B},      {"subtract", 0x6D}};

const char* AnswerName(int id) {
    for (const AnswerWord& a : kAnswers)
        if (a.id == id) return a.word;
    return "?";
}

// One line into a step; false with a message for a malformed one; an empty
// or comment line gives no step.
bool ParseLine(std::string_view line, int number, std::optional<ScriptStep>& step, std::string& error) {
    std::vector<Token> tokens;
    if (!Tokenize(line, tokens, error)) return false;
    step.reset();
    if (tokens.empty()) return true;
    if (tokens[0].quoted) {
        error = "a line starts with its step's name";
        return false;
    }
    const std::string& name = tokens[0].utf8;
    const std::size_t args = tokens.size() - 1;
    ScriptStep s;
    s.line = number;
    auto id = [&](const Token& t) {
        const auto v = Number(t, 0xFFFF);
        if (!v)
            error = "\"" + t.utf8 + "\" is no control id (0 to 65535, or 0x hexadecimal)";
        else
            s.id = int(*v);
        return v.has_value();
    };
    auto texts = [&](std::size_t from) {
        for (std::size_t i = from; i < tokens.size(); ++i) {
            if (!tokens[i].quoted) {
                error = "texts are written in double quotes: " + tokens[i].utf8;
                return false;
            }
            s.texts.push_back(tokens[i].pattern);
        }
        return true;
    };
    // An optional bound of a wait or a hold, after its text.
    auto bound = [&] {
        if (args < 2) return true;
        const auto ms = Number(tokens[2], 24ull * 3600 * 1000);
        if (!ms) {
            error = "\"" + tokens[2].utf8 + "\" is no time in milliseconds (at most a day)";
            return false;
        }
        s.waitMs = *ms;
        return true;
    };
    if (name == "wait") {
        s.kind = Kind::Wait;
        if (args < 1 || args > 2 || !tokens[1].quoted) {
            error = "wait \"CAPTION\" [MILLISECONDS]";
            return false;
        }
        s.texts.push_back(tokens[1].pattern);
        if (!bound()) return false;
    } else if (name == "sleep") {
        // Lets the program run on (a live window fill) for that much of its clock.
        s.kind = Kind::Sleep;
        const auto ms = args == 1 ? Number(tokens[1], 24ull * 3600 * 1000) : std::nullopt;
        if (!ms) {
            error = "sleep MILLISECONDS (at most a day)";
            return false;
        }
        s.waitMs = *ms;
    } else if (name == "press" || name == "check" || name == "uncheck") {
        s.kind = name == "press" ? Kind::Press : name == "check" ? Kind::Check : Kind::Uncheck;
        if (args != 1) {
            error = name + " ID";
            return false;
        }
        if (!id(tokens[1])) return false;
    } else if (name == "menu") {
        s.kind = Kind::Menu;
        if (args < 1) {
            error = "menu \"TEXT\" ... (a command, or the path to it from the menu bar)";
            return false;
        }
        if (!texts(1)) return false;
    } else if (name == "choose") {
        s.kind = Kind::Choose;
        if (args < 2) {
            error = "choose ID \"TEXT\" ... (an item, or a tree item's path from its root)";
            return false;
        }
        if (!id(tokens[1]) || !texts(2)) return false;
    } else if (name == "change") {
        // Another item than the chosen one: the next, after the last the first.
        s.kind = Kind::Change;
        if (args != 1) {
            error = "change ID";
            return false;
        }
        if (!id(tokens[1])) return false;
    } else if (name == "key") {
        s.kind = Kind::Key;
        if (args != 2 || tokens[2].quoted) {
            error = "key ID NAME (left, right, up, down, add, subtract, return ... or a key code)";
            return false;
        }
        if (!id(tokens[1])) return false;
        for (const KeyWord& k : kKeys)
            if (tokens[2].utf8 == k.word) s.vk = k.vk;
        if (!s.vk) {
            const auto code = Number(tokens[2], 0xFE);
            if (!code || *code == 0) {
                error = "\"" + tokens[2].utf8 + "\" is no key (left, right, up, down, add, subtract, return ... or 1 to 254)";
                return false;
            }
            s.vk = UINT(*code);
        }
    } else if (name == "type") {
        s.kind = Kind::Type;
        if (args != 2 || !tokens[2].quoted) {
            error = "type ID \"TEXT\"";
            return false;
        }
        if (!id(tokens[1])) return false;
        // The text as written, a final star too; keys that type no
        // character are the key step's.
        s.typed = FromUtf8(tokens[2].utf8);
        for (const char16_t c : s.typed)
            if (c < 0x20 || c == 0x7F) {
                error = "type types characters; a control key is a key step";
                return false;
            }
    } else if (name == "answer") {
        s.kind = Kind::Answer;
        const AnswerWord* found = nullptr;
        if (args == 1 && !tokens[1].quoted)
            for (const AnswerWord& a : kAnswers)
                if (tokens[1].utf8 == a.word) found = &a;
        if (!found) {
            error = "answer ok|cancel|yes|no|abort|retry|ignore|tryagain|continue";
            return false;
        }
        s.answer = found->id;
    } else if (name == "hold") {
        // Waits for a watcher outside the program (a test that reads the
        // desktop) to say it saw what is shown: the file appears.
        s.kind = Kind::Hold;
        if (args < 1 || args > 2 || !tokens[1].quoted || tokens[1].utf8.empty()) {
            error = "hold \"FILE\" [MILLISECONDS]";
            return false;
        }
        s.file = tokens[1].utf8;
        if (!bound()) return false;
    } else if (name == "shot") {
        s.kind = Kind::Shot;
        if (args != 1 || tokens[1].utf8.empty()) {
            error = "shot FILE.png";
            return false;
        }
        s.file = tokens[1].utf8;
    } else if (name == "caption") {
        // A click on a button of the window's caption.
        s.kind = Kind::Caption;
        const char* const words[] = {"ok", "close", "help"};
        s.button = -1;
        for (int i = 0; i < 3; ++i)
            if (args == 1 && !tokens[1].quoted && tokens[1].utf8 == words[i]) s.button = i;
        if (s.button < 0) {
            error = "caption ok|close|help";
            return false;
        }
    } else if (name == "click") {
        // A click at a point of the window, for what no control or menu
        // offers (rows a window paints itself).
        s.kind = Kind::Click;
        const auto x = args == 2 ? Number(tokens[1], 0x7FFF) : std::nullopt;
        const auto y = args == 2 ? Number(tokens[2], 0x7FFF) : std::nullopt;
        if (!x || !y) {
            error = "click X Y (a point of the window's client area, 0 to 32767)";
            return false;
        }
        s.at = POINT{LONG(*x), LONG(*y)};
    } else {
        error = "unknown step \"" + name +
                "\" (wait, sleep, press, check, uncheck, menu, choose, key, type, answer, shot, caption, click)";
        return false;
    }
    step = std::move(s);
    return true;
}

// ---- windows -----------------------------------------------------------------------

std::string PathText(const std::vector<Pattern>& texts) {
    std::string out;
    for (const Pattern& p : texts)
        out += (out.empty() ? "" : " > ") + p.Quoted();
    return out;
}

std::u16string ControlText(HWND h) {
    return q5::GetWindowTitle(h);
}
// Appended, not joined with operator+: gcc 12 warns (-Wrestrict) on that
// form once inlined in an optimised build.
std::string Named(HWND h) {
    std::string out(1, '"');
    out += ToUtf8(ControlText(h));
    out += '"';
    return out;
}

std::u16string ClassOf(HWND h) {
    std::u16string name = q5::GetWindowClassName(h);
    for (char16_t& c : name)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return name;
}

HWND TopLevelOf(HWND h) {
    while (h && (GetWindowLong(h, GWL_STYLE) & WS_CHILD))
        h = GetParent(h);
    return h;
}

// The visible top-level window with this caption, the latest made first.
HWND FindShownWindow(const Pattern& caption) {
    const std::vector<HWND> windows = q5::GetWindows(true);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (!q5::IsRemoteWindow(*it) && IsWindowVisible(*it) && caption.Matches(ControlText(*it))) return *it;
    return nullptr;
}

HWND FindControl(HWND root, int id) {
    if (HWND direct = GetDlgItem(root, id)) return direct;
    for (HWND c = GetWindow(root, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (HWND found = FindControl(c, id)) return found;
    return nullptr;
}

// A tool-bar button with this command id (no separator) below root.
struct ToolButton {
    HWND bar = nullptr;
    int index = -1;
};

ToolButton FindToolButton(HWND root, int id) {
    for (HWND c = GetWindow(root, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (ClassOf(c) == u"TOOLBARWINDOW32") {
            const int index = int(SendMessage(c, TB_COMMANDTOINDEX, WPARAM(id), 0));
            TBBUTTON b{};
            if (index >= 0 && SendMessage(c, TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&b)) &&
                !(b.fsStyle & TBSTYLE_SEP))
                return {c, index};
        }
        if (const ToolButton found = FindToolButton(c, id); found.bar) return found;
    }
    return {};
}

// Menu texts without their '&' marks and accelerator column.
std::u16string Plain(std::u16string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\t') break;
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') out += u'&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::u16string MenuText(HMENU menu, int position) {
    char16_t buffer[512] = {};
    GetMenuString(menu, UINT(position), buffer, 512, MF_BYPOSITION);
    return Plain(buffer);
}

// Positions from the bar to the item: a path of texts, or one text
// searched through every popup.
bool FindMenuPath(HMENU menu, const std::vector<Pattern>& texts, std::size_t level, std::vector<int>& path) {
    Pattern wanted = texts[std::min(level, texts.size() - 1)];
    wanted.text = Plain(wanted.text);
    const bool search = texts.size() == 1;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR) continue;
        HMENU sub = GetSubMenu(menu, i);
        path.push_back(i);
        // A command ends the path; a popup leads on.
        const bool last = search || level + 1 == texts.size();
        if (wanted.Matches(MenuText(menu, i)) && (last ? sub == nullptr : sub != nullptr)) {
            if (last || FindMenuPath(sub, texts, level + 1, path)) return true;
        } else if (search && sub && FindMenuPath(sub, texts, level, path)) {
            return true;
        }
        path.pop_back();
    }
    return false;
}

std::u16string TreeText(HWND tree, HTREEITEM item) {
    char16_t buffer[512] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = buffer;
    tv.cchTextMax = 512;
    SendMessage(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    return buffer;
}

HTREEITEM TreeNext(HWND tree, UINT how, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(
        SendMessage(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

// From a first sibling: a path of texts level by level, or one text anywhere below.
HTREEITEM FindTreeItem(HWND tree, HTREEITEM first, const std::vector<Pattern>& texts, std::size_t level) {
    const bool search = texts.size() == 1;
    for (HTREEITEM item = first; item; item = TreeNext(tree, TVGN_NEXT, item)) {
        if (texts[level].Matches(TreeText(tree, item))) {
            if (search || level + 1 == texts.size()) return item;
            // Opened on the way as the user opens it: a tree that lists a
            // folder's items only when it opens fills it now.
            SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
            if (HTREEITEM found = FindTreeItem(tree, TreeNext(tree, TVGN_CHILD, item), texts, level + 1))
                return found;
        }
        if (search)
            if (HTREEITEM found = FindTreeItem(tree, TreeNext(tree, TVGN_CHILD, item), texts, level))
                return found;
    }
    return nullptr;
}

int FindListItem(HWND h, UINT countMsg, UINT lengthMsg, UINT textMsg, const Pattern& text) {
    const int count = int(SendMessage(h, countMsg, 0, 0));
    for (int i = 0; i < count; ++i) {
        const LRESULT length = SendMessage(h, lengthMsg, WPARAM(i), 0);
        if (length < 0) continue;
        std::u16string item(std::size_t(length) + 1, u'\0');
        SendMessage(h, textMsg, WPARAM(i), reinterpret_cast<LPARAM>(item.data()));
        item.resize(std::char_traits<char16_t>::length(item.c_str()));
        if (text.Matches(item)) return i;
    }
    return -1;
}

HWND DroppedListOf(HWND combo) {
    for (HWND h : q5::GetWindows(true))
        if (GetWindow(h, GW_OWNER) == combo && ClassOf(h) == u"COMBOLBOX") return h;
    return nullptr;
}

void CALLBACK WakeTimer(HWND, UINT, UINT_PTR, DWORD) {}

// The script's last move, for the screenshot's time-out (steady clock, ns).
std::atomic<std::chrono::steady_clock::rep> g_busyUntil{0};

// A step begins that may take up to waitMs, or the script ends (0).
void NoteScriptMove(std::uint64_t waitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    g_busyUntil.store(until.time_since_epoch().count());
}

std::string Where(const std::string& path, int line) {
    return "Q5_INPUT_SCRIPT: " + path + ":" + std::to_string(line) + ": ";
}

void ReportTo(const InputScriptReport& report, const std::string& message) {
    if (report) {
        report(message);
        return;
    }
    const std::string line = message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// ---- message boxes -------------------------------------------------------------------

class Script;

// Ends the program from inside a message box that its script could not
// answer (defined with the program's end below).
[[noreturn]] void EndWithoutAnswer(const std::shared_ptr<Script>& script);

struct ArmedAnswer {
    int answer;
    int line;
    std::weak_ptr<Script> script;
};

// Answers armed by "answer" steps, for the next message boxes in order: the
// layer's (through the message box handler, installed while one is armed)
// and a program's own (AnswerMessageBoxFromScript).
class Answers {
public:
    void Arm(ArmedAnswer a) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_armed.push_back(std::move(a));
        if (!m_installed) {
            m_installed = true;
            m_previous = SetMessageBoxHandler([this](const MessageBoxRequest& box) { return Answer(box); });
        }
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_armed.clear();
        Uninstall();
    }
    // The next armed answer, taken.
    std::optional<ArmedAnswer> Take();
    // The box's answer when it has the armed button; otherwise the box is
    // not answered and the program ends (no return).
    static int Give(const MessageBoxRequest& box, const std::vector<int>& buttons, const ArmedAnswer& armed);
    // Drops the answers that script armed and no box took; the first of them.
    std::optional<ArmedAnswer> Drop(const Script* script) {
        std::lock_guard<std::mutex> guard(m_lock);
        std::optional<ArmedAnswer> first;
        for (auto it = m_armed.begin(); it != m_armed.end();) {
            if (it->script.lock().get() != script) {
                ++it;
                continue;
            }
            if (!first) first = *it;
            it = m_armed.erase(it);
        }
        if (m_armed.empty()) Uninstall();
        return first;
    }

private:
    int Answer(const MessageBoxRequest& box);
    void Uninstall() {
        if (!m_installed) return;
        m_installed = false;
        SetMessageBoxHandler(std::move(m_previous));
        m_previous = nullptr;
    }

    std::mutex m_lock;
    std::deque<ArmedAnswer> m_armed;
    bool m_installed = false;
    MessageBoxHandler m_previous;
};

Answers& TheAnswers() {
    static auto* answers = new Answers;
    return *answers;
}

// ---- the script ----------------------------------------------------------------------

class Script : public std::enable_shared_from_this<Script> {
public:
    Script(std::string path, std::vector<ScriptStep> steps, InputScriptReport report, bool malformed)
        : m_path(std::move(path)), m_steps(std::move(steps)), m_report(std::move(report)),
          m_thread(GetCurrentThreadId()), m_malformed(malformed) {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) m_cwd = cwd;
        if (!m_steps.empty() && m_steps[0].kind == Kind::Wait) m_pendingWait = 0;
    }

    DWORD Thread() const { return m_thread; }
    bool Running() const { return m_running.load(); }
    // A step could not be done, or the script ended before a malformed line.
    bool Failed() const { return m_failed.load(); }

    void Report(const std::string& message) const { ReportTo(m_report, message); }

    // Any thread: the step of this line cannot be done; the script ends.
    void Fail(int line, const std::string& what) {
        if (!m_running.exchange(false)) return;
        m_failed = true;
        Report(Where(m_path, line) + what + "; the rest of the script is skipped");
        Ended();
    }

    // Another thread (the screenshot's time-out): the wait under way, if
    // any, ends as its bound ends it. Its step fails and the script ends, so
    // that the program ends with the script's failure whichever thread got
    // there first; the main thread, woken by the wait's timer, ends the
    // program as after any failure. Returns the failure's line for the
    // caller to say (empty: no wait was under way). Takes no lock of the
    // layer and registers no thread with it.
    std::string EndWait() {
        std::ptrdiff_t index = m_pendingWait.load();
        if (index < 0 || !m_pendingWait.compare_exchange_strong(index, -1)) return {};
        if (!m_running.exchange(false)) return {};
        m_failed = true;
        NoteScriptMove(0);
        const ScriptStep& step = m_steps[std::size_t(index)];
        return Where(m_path, step.line) + NotShown(step) + "; the rest of the script is skipped";
    }

    // An answer armed by the script could not be given: a failure also when
    // the box comes after the script's last step.
    void FailAnswer(int line, const std::string& what) {
        if (m_running) return Fail(line, what);
        m_failed = true;
        Report(Where(m_path, line) + what);
        Ended();
    }

    void Stop() {
        if (m_running.exchange(false)) Ended();
    }

    // An idle turn of the main thread.
    void Idle() {
        while (m_running) {
            if (m_verify && !Verify()) break;
            if (m_next >= m_steps.size()) {
                Finish();
                break;
            }
            const std::size_t index = m_next;
            const ScriptStep& step = m_steps[index];
            if (step.kind == Kind::Wait || step.kind == Kind::Sleep || step.kind == Kind::Hold) {
                if (!WaitFor(step)) break;
                continue;
            }
            NoteScriptMove(0);
            m_next = index + 1;
            if (step.kind == Kind::Answer) {
                TheAnswers().Arm({step.answer, step.line, weak_from_this()});
                continue;
            }
            if (step.kind == Kind::Shot) {
                Shot(step);
                continue;
            }
            // An acting step: the next one waits for an idle turn after its
            // input was handled. The thread message makes sure one comes.
            const Outcome outcome = Act(step);
            if (outcome == Outcome::Acted) {
                PostThreadMessage(m_thread, WM_NULL, 0, 0);
                return;
            }
        }
        if (!m_running || !m_waitLine) StopWaitTimer();
    }

    // The program ends: a script whose steps have all been done ends too.
    void EndIfDone() {
        if (m_running && m_next >= m_steps.size() && GetCurrentThreadId() == m_thread) Finish();
    }

private:
    // After the last step.
    void Finish() {
        // The malformed line was reported at the start.
        if (m_malformed) m_failed = true;
        // An answer that no box took was meant for a box that never came.
        if (const std::optional<ArmedAnswer> left = TheAnswers().Drop(this)) {
            m_failed = true;
            Report(Where(m_path, left->line) + "no message box came for the answer \"" +
                   AnswerName(left->answer) + "\" before the script's end");
        }
        if (m_running.exchange(false)) Ended();
    }

    // A loop that waits for the script's end hears of it.
    void Ended() {
        NoteScriptMove(0);
        if (GetCurrentThreadId() == m_thread) StopWaitTimer();
        PostThreadMessage(m_thread, WM_NULL, 0, 0);
    }

    // What an acting step did: gave input, found nothing to do, or failed.
    enum class Outcome { Acted, Nothing, Failed };

    bool WaitFor(const ScriptStep& step) {
        Clock& clock = GetClock();
        const std::uint64_t now = clock.TickMs();
        if (m_waitLine != step.line) {
            m_waitLine = step.line;
            m_waitClock = &clock;
            m_waitStart = now;
            m_waited = 0;
            m_shownAt.reset();
            if (step.kind != Kind::Sleep) m_pendingWait = std::ptrdiff_t(m_next);
            NoteScriptMove(step.waitMs);
        } else if (m_waitClock != &clock || now < m_waitStart) {
            // A clock installed meanwhile counts on from what was waited.
            m_waitClock = &clock;
            m_waitStart = now - std::min(now, m_waited);
        }
        m_waited = now - m_waitStart;
        if (step.kind == Kind::Sleep && m_waited >= step.waitMs) {
            m_waitLine = 0;
            m_next = m_next + 1;
            StopWaitTimer();
            return true;
        }
        if (step.kind == Kind::Hold && ::access(Resolved(step.file).c_str(), F_OK) == 0) {
            if (!TakeWait()) return false;
            m_waitLine = 0;
            m_next = m_next + 1;
            StopWaitTimer();
            return true;
        }
        if (HWND found = step.kind == Kind::Wait ? FindShownWindow(step.texts[0]) : nullptr) {
            // Shown where the user looks: once a display has sent it there.
            if (!m_shownAt) m_shownAt = DisplayChangesAnnounced();
            if (DisplaySentChanges(*m_shownAt, m_thread)) {
                // The time-out may have ended the wait meanwhile.
                if (!TakeWait()) return false;
                m_target = found;
                m_waitLine = 0;
                m_next = m_next + 1;
                StopWaitTimer();
                return true;
            }
        } else {
            m_shownAt.reset();
        }
        if (m_waited >= step.waitMs) {
            m_waitLine = 0;
            if (TakeWait()) Fail(step.line, NotShown(step));
            return false;
        }
        // Wakes the thread when the wait is over; anything else the program
        // does meanwhile gives idle turns of its own.
        StopWaitTimer();
        // A file is looked for again every few milliseconds.
        const std::uint64_t left = std::min<std::uint64_t>(step.waitMs - m_waited, 0x7FFFFFFF);
        m_waitTimer = SetTimer(nullptr, 0, UINT(step.kind == Kind::Hold ? std::min<std::uint64_t>(left, 10) : left),
                               &WakeTimer);
        return false;
    }

    // The main thread decides the wait under way; false when the time-out
    // decided it already (EndWait).
    bool TakeWait() { return m_pendingWait.exchange(-1) >= 0; }

    std::string NotShown(const ScriptStep& step) const {
        if (step.kind == Kind::Hold)
            return "no " + Resolved(step.file) + " appeared within " + std::to_string(step.waitMs) + " ms";
        return "no window " + step.texts[0].Quoted() + " was shown within " + std::to_string(step.waitMs) + " ms";
    }

    void StopWaitTimer() {
        if (m_waitTimer) KillTimer(nullptr, m_waitTimer);
        m_waitTimer = 0;
    }

    // A file of a step, relative to the folder the program started in.
    std::string Resolved(const std::string& file) const {
        return file[0] == '/' || m_cwd.empty() ? file : m_cwd + "/" + file;
    }

    void Shot(const ScriptStep& step) {
        const std::string path = Resolved(step.file);
        if (!SaveScreenPng(path)) Fail(step.line, "cannot write the screen to " + path);
    }

    // The window the step acts on: the one waited for last while it is shown,
    // else the active window.
    HWND Target(const ScriptStep& step) {
        if (m_target && (!IsWindow(m_target) || !IsWindowVisible(m_target))) m_target = nullptr;
        if (m_target) return m_target;
        if (HWND active = GetActiveWindow()) return active;
        Fail(step.line, "no window to act on (none waited for, none active)");
        return nullptr;
    }

    // The control of a step, one a user could reach.
    HWND Control(const ScriptStep& step, HWND window) {
        HWND control = FindControl(window, step.id);
        if (!control) {
            Fail(step.line, "window " + Named(window) + " has no control " + std::to_string(step.id));
            return nullptr;
        }
        std::string problem;
        if (!IsWindowVisible(control))
            problem = "is hidden";
        else if (!IsWindowEnabled(control))
            problem = "is disabled";
        else if (!IsWindowEnabled(TopLevelOf(control)))
            problem = "is in a disabled window (a modal window over it?)";
        if (!problem.empty()) {
            Fail(step.line, "control " + std::to_string(step.id) + " of " + Named(window) + " " + problem);
            return nullptr;
        }
        return control;
    }

    Outcome Act(const ScriptStep& step) {
        HWND window = Target(step);
        if (!window) return Outcome::Failed;
        if (step.kind == Kind::Menu) return ChooseMenu(step, window);
        if (step.kind == Kind::Caption) return ClickCaption(step, window);
        if (step.kind == Kind::Click) return ClickAt(step, window);
        if (step.kind == Kind::Press && !FindControl(window, step.id))
            if (const ToolButton button = FindToolButton(window, step.id); button.bar)
                return PressToolButton(step, window, button);
        HWND control = Control(step, window);
        if (!control) return Outcome::Failed;
        switch (step.kind) {
        case Kind::Press:
            return Press(step, control);
        case Kind::Check:
        case Kind::Uncheck:
            return SetCheck(step, control);
        case Kind::Choose:
            return Choose(step, control);
        case Kind::Change:
            return Change(step, control);
        case Kind::Key:
            // As a user: the control takes the focus, the key goes down and up.
            if (GetFocus() != control) SetFocus(control);
            InjectKey(step.vk, true);
            InjectKey(step.vk, false);
            return Outcome::Acted;
        case Kind::Type:
            if (GetFocus() != control) SetFocus(control);
            TypeText(step.typed);
            return Outcome::Acted;
        default:
            return Outcome::Failed;
        }
    }

    // Each character as the keyboard brings it: its key down, the character,
    // its key up; a character without a key of its own (a stop, a Cyrillic
    // letter) only as the character, as the display gives typed text.
    static void TypeText(const std::u16string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size();
            UINT vk = 0;
            if (c >= u'a' && c <= u'z') vk = UINT(c - u'a' + 'A');
            if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) vk = UINT(c);
            if (c == u' ') vk = VK_SPACE;
            if (vk) InjectKey(vk, true);
            InjectChars(text.substr(i, pair ? 2 : 1));
            if (vk) InjectKey(vk, false);
            if (pair) ++i;
        }
    }

    // A touch at the centre of a caption button, where the caption shows it.
    Outcome ClickCaption(const ScriptStep& step, HWND window) {
        RECT box{}, wr{};
        {
            Guard g(Lock());
            Window* w = Find(window);
            if (!w) return Failed(step.line, "window " + Named(window) + " is gone");
            RECT ok, help, close;
            CaptionButtons(*w, &ok, &help, &close);
            box = step.button == 0 ? ok : step.button == 1 ? close : help;
            wr = ScreenRect(*w);
        }
        static const char* const kNames[] = {"OK button", "close box", "help button"};
        const std::string what = kNames[step.button];
        if (box.right <= box.left) return Failed(step.line, "the caption of " + Named(window) + " has no " + what);
        const POINT centre{wr.left + (box.left + box.right) / 2, wr.top + (box.top + box.bottom) / 2};
        if (WindowFromPoint(centre) != window)
            return Failed(step.line, "the " + what + " of " + Named(window) + " is covered");
        InjectClick(centre.x, centre.y);
        return Outcome::Acted;
    }

    // A click where the window shows that point, as the mouse clicks it:
    // on the window or a control of it, not on another window over it.
    Outcome ClickAt(const ScriptStep& step, HWND window) {
        RECT client{};
        GetClientRect(window, &client);
        const std::string where = "the point " + std::to_string(step.at.x) + " " + std::to_string(step.at.y);
        if (!PtInRect(&client, step.at))
            return Failed(step.line, where + " is outside the client area of " + Named(window));
        POINT p = step.at;
        ClientToScreen(window, &p);
        if (TopLevelOf(WindowFromPoint(p)) != window)
            return Failed(step.line, where + " of " + Named(window) + " is covered");
        InjectClick(p.x, p.y);
        return Outcome::Acted;
    }

    Outcome Failed(int line, const std::string& what) {
        Fail(line, what);
        return Outcome::Failed;
    }

    Outcome Press(const ScriptStep& step, HWND control) {
        if (ClassOf(control) == u"BUTTON") {
            PostMessage(control, BM_CLICK, 0, 0);
            return Outcome::Acted;
        }
        // Any other control: a click at its centre, when nothing covers it
        // and it does not let clicks through (a plain static).
        RECT r{};
        GetWindowRect(control, &r);
        const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        HWND under = WindowFromPoint(centre);
        while (under && under != control)
            under = (GetWindowLong(under, GWL_STYLE) & WS_CHILD) ? GetParent(under) : nullptr;
        const LPARAM at = MAKELPARAM(unsigned(centre.x) & 0xFFFF, unsigned(centre.y) & 0xFFFF);
        if (!under || SendMessage(control, WM_NCHITTEST, 0, at) == HTTRANSPARENT)
            return Failed(step.line, "control " + std::to_string(step.id) + " takes no click at its centre");
        InjectClick(centre.x, centre.y);
        return Outcome::Acted;
    }

    // A tool-bar button: a click at its centre, as the user's, so that the
    // bar checks it and tells its owner as it does for the mouse.
    Outcome PressToolButton(const ScriptStep& step, HWND window, const ToolButton& button) {
        const std::string what = "the tool-bar button " + std::to_string(step.id) + " of " + Named(window);
        const LRESULT state = SendMessage(button.bar, TB_GETSTATE, WPARAM(step.id), 0);
        if (!IsWindowVisible(button.bar) || (state & TBSTATE_HIDDEN))
            return Failed(step.line, what + " is hidden");
        if (!IsWindowEnabled(button.bar) || !(state & TBSTATE_ENABLED))
            return Failed(step.line, what + " is disabled");
        if (!IsWindowEnabled(TopLevelOf(button.bar)))
            return Failed(step.line, what + " is in a disabled window (a modal window over it?)");
        RECT r{};
        SendMessage(button.bar, TB_GETITEMRECT, WPARAM(button.index), reinterpret_cast<LPARAM>(&r));
        POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(button.bar, &centre);
        if (r.right <= r.left || r.bottom <= r.top || WindowFromPoint(centre) != button.bar)
            return Failed(step.line, what + " takes no click at its centre (covered or outside the bar)");
        InjectClick(centre.x, centre.y);
        return Outcome::Acted;
    }

    Outcome SetCheck(const ScriptStep& step, HWND control) {
        const bool on = step.kind == Kind::Check;
        const DWORD type = DWORD(GetWindowLong(control, GWL_STYLE)) & BS_TYPEMASK;
        const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
        const bool three = type == BS_3STATE || type == BS_AUTO3STATE;
        if (ClassOf(control) != u"BUTTON" ||
            !(radio || three || type == BS_CHECKBOX || type == BS_AUTOCHECKBOX))
            return Failed(step.line,
                          "control " + std::to_string(step.id) + " is no check box or radio button");
        if (radio && !on)
            return Failed(step.line,
                          "radio button " + std::to_string(step.id) + " is cleared by checking another one");
        const int state = int(SendMessage(control, BM_GETCHECK, 0, 0));
        const int wanted = on ? BST_CHECKED : BST_UNCHECKED;
        if (state == wanted) return Outcome::Nothing; // no input: the script goes on at once
        // Clicks as a user gives them: a three-state box passes through its third state.
        const int clicks = type == BS_AUTO3STATE ? (wanted - state + 3) % 3 : 1;
        for (int i = 0; i < clicks; ++i)
            PostMessage(control, BM_CLICK, 0, 0);
        m_verify = Verification{step.line, control, step.id, wanted, Verification::Checked};
        return Outcome::Acted;
    }

    // After the clicks were handled: the box shows what the step asked.
    bool Verify() {
        const Verification v = *m_verify;
        m_verify.reset();
        if (!IsWindow(v.control)) return true;
        if (v.what == Verification::Choice) {
            // A parent that puts another choice back has not taken the change.
            const bool combo = ClassOf(v.control) == u"COMBOBOX";
            const int now = int(SendMessage(v.control, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
            if (now == v.wanted) return true;
            Fail(v.line, "control " + std::to_string(v.id) + " did not take item " + std::to_string(v.wanted) +
                             " (it shows item " + std::to_string(now) + ")");
            return false;
        }
        if (int(SendMessage(v.control, BM_GETCHECK, 0, 0)) == v.wanted) return true;
        Fail(v.line, "control " + std::to_string(v.id) + " stayed " +
                         (v.wanted == BST_CHECKED ? "unchecked" : "checked") + " after its click");
        return false;
    }

    Outcome ChooseMenu(const ScriptStep& step, HWND window) {
        HWND popupWindow = nullptr;
        if (HMENU popup = TrackedPopupMenu(&popupWindow)) return ChoosePopupItem(step, popup, popupWindow);
        HMENU bar = GetMenu(window);
        if (!bar) return Failed(step.line, "window " + Named(window) + " has no menu");
        if (!IsWindowEnabled(window))
            return Failed(step.line, "window " + Named(window) + " is disabled (a modal window over it?)");
        std::vector<int> path;
        const std::string wanted = PathText(step.texts);
        if (!FindMenuPath(bar, step.texts, 0, path))
            return Failed(step.line, "the menu of " + Named(window) + " has no command " + wanted);
        // Opened as from the bar: each popup hears WM_INITMENUPOPUP (its
        // items are greyed or checked there) before its item is looked at.
        SendMessage(window, WM_ENTERMENULOOP, FALSE, 0);
        HMENU menu = bar;
        HMENU first = nullptr;
        UINT flags = 0;
        UINT id = 0;
        for (std::size_t level = 0; level < path.size(); ++level) {
            flags = GetMenuState(menu, UINT(path[level]), MF_BYPOSITION);
            if (flags & (MF_GRAYED | MF_DISABLED)) break;
            HMENU sub = GetSubMenu(menu, path[level]);
            if (!sub) {
                id = GetMenuItemID(menu, path[level]);
                break;
            }
            if (!first) first = sub;
            SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(level, 0));
            menu = sub;
        }
        if (first) SendMessage(window, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(first), 0);
        SendMessage(window, WM_EXITMENULOOP, FALSE, 0);
        if (flags & (MF_GRAYED | MF_DISABLED))
            return Failed(step.line, "the menu item " + wanted + " of " + Named(window) + " is greyed");
        PostMessage(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        return Outcome::Acted;
    }

    // A popup menu that is up (a window's own menu button opened it): its
    // command is clicked at its centre as the mouse clicks it. A step that
    // cannot be done closes the menu, so that the program goes on.
    Outcome ChoosePopupItem(const ScriptStep& step, HMENU popup, HWND popupWindow) {
        const std::string wanted = PathText(step.texts);
        auto refuse = [&](const std::string& why) {
            EndMenu();
            return Failed(step.line, why);
        };
        if (step.texts.size() != 1) return refuse("the popup menu that is up takes one command's text, not a path");
        Pattern text = step.texts[0];
        text.text = Plain(text.text);
        const int count = GetMenuItemCount(popup);
        for (int i = 0; i < count; ++i) {
            const UINT flags = GetMenuState(popup, UINT(i), MF_BYPOSITION);
            if ((flags & MF_SEPARATOR) || !text.Matches(MenuText(popup, i))) continue;
            if (flags & (MF_GRAYED | MF_DISABLED)) return refuse("the item " + wanted + " of the popup menu is greyed");
            RECT r{};
            if (!GetMenuItemRect(popupWindow, popup, UINT(i), &r))
                return refuse("the item " + wanted + " of the popup menu is not shown");
            InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            return Outcome::Acted;
        }
        return refuse("the popup menu that is up has no command " + wanted);
    }

    // As a click: focus, the selection, and the parent hears of a change.
    static void ClickListItem(HWND control, int index) {
        if (GetFocus() != control) SetFocus(control);
        if (int(SendMessage(control, LB_GETCURSEL, 0, 0)) != index) {
            SendMessage(control, LB_SETCURSEL, WPARAM(index), 0);
            if (ctl::Style(control) & LBS_NOTIFY) ctl::Notify(control, LBN_SELCHANGE);
        }
    }

    // As a user: the list drops (its parent may fill it now), then an item is clicked.
    static HWND DropCombo(HWND control) {
        if (GetFocus() != control) SetFocus(control);
        SendMessage(control, CB_SHOWDROPDOWN, TRUE, 0);
        return DroppedListOf(control);
    }

    static void ClickComboItem(HWND control, HWND list, int index) {
        SendMessage(list, LB_SETCURSEL, WPARAM(index), 0);
        ctl::ComboListDone(control, true);
    }

    // The item after the chosen one (after the last, the first) clicked; once
    // the click was handled, the list must show it.
    Outcome Change(const ScriptStep& step, HWND control) {
        const std::u16string cls = ClassOf(control);
        const std::string what = "control " + std::to_string(step.id);
        const bool combo = cls == u"COMBOBOX";
        if (!combo && cls != u"LISTBOX")
            return Failed(step.line, what + " is a " + ToUtf8(cls) + ", not a list or combo box");
        HWND list = combo ? DropCombo(control) : control;
        const int count = int(SendMessage(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
        const int before = int(SendMessage(control, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
        if (!list || count == 0 || (count == 1 && before == 0)) {
            if (combo) SendMessage(control, CB_SHOWDROPDOWN, FALSE, 0);
            return Failed(step.line, what + " has " + std::to_string(count) +
                                         (count == 1 ? " item" : " items") + ": its choice cannot change");
        }
        const int index = before < 0 ? 0 : (before + 1) % count;
        if (combo)
            ClickComboItem(control, list, index);
        else
            ClickListItem(control, index);
        m_verify = Verification{step.line, control, step.id, index, Verification::Choice};
        return Outcome::Acted;
    }

    Outcome Choose(const ScriptStep& step, HWND control) {
        const std::u16string cls = ClassOf(control);
        const std::string what = "control " + std::to_string(step.id);
        const bool tree = cls == u"SYSTREEVIEW32";
        if (!tree && step.texts.size() > 1) {
            return Failed(step.line, "a path of texts is for tree items; " + what + " is a " + ToUtf8(cls));
        }
        if (cls == u"LISTBOX") {
            const int index = FindListItem(control, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, step.texts[0]);
            if (index < 0) return Failed(step.line, what + " has no item " + step.texts[0].Quoted());
            ClickListItem(control, index);
            return Outcome::Acted;
        }
        if (cls == u"COMBOBOX") {
            HWND list = DropCombo(control);
            const int index =
                FindListItem(control, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, step.texts[0]);
            if (!list || index < 0) {
                SendMessage(control, CB_SHOWDROPDOWN, FALSE, 0);
                return Failed(step.line, what + " has no item " + step.texts[0].Quoted());
            }
            ClickComboItem(control, list, index);
            return Outcome::Acted;
        }
        if (tree) {
            HTREEITEM item = FindTreeItem(control, TreeNext(control, TVGN_ROOT, nullptr), step.texts, 0);
            const std::string wanted = PathText(step.texts);
            if (!item) return Failed(step.line, what + " has no item " + wanted);
            if (GetFocus() != control) SetFocus(control);
            if (!SendMessage(control, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)))
                return Failed(step.line,
                              "the tree " + std::to_string(step.id) + " refused to select " + wanted);
            return Outcome::Acted;
        }
        if (cls == u"SYSTABCONTROL32") {
            // A tab is clicked at its centre, as the user clicks it: the
            // control and its owner change the page as they do for the mouse.
            const int count = int(SendMessage(control, TCM_GETITEMCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                char16_t buffer[256] = {};
                TCITEMW item{};
                item.mask = TCIF_TEXT;
                item.pszText = buffer;
                item.cchTextMax = 256;
                if (!SendMessage(control, TCM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item)) ||
                    !step.texts[0].Matches(buffer))
                    continue;
                RECT r{};
                SendMessage(control, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
                POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                ClientToScreen(control, &centre);
                if (WindowFromPoint(centre) != control)
                    return Failed(step.line, what + ": the tab " + step.texts[0].Quoted() + " is covered");
                InjectClick(centre.x, centre.y);
                return Outcome::Acted;
            }
            return Failed(step.line, what + " has no tab " + step.texts[0].Quoted());
        }
        return Failed(step.line, what + " is a " + ToUtf8(cls) + ", not a list, combo, tree or tab control");
    }

    // What an acted step must show once its input was handled: a check box
    // its state, a list the item clicked (wanted).
    struct Verification {
        enum What { Checked, Choice };
        int line;
        HWND control;
        int id;
        int wanted;
        What what;
    };

    const std::string m_path;
    const std::vector<ScriptStep> m_steps;
    const InputScriptReport m_report;
    const DWORD m_thread;
    const bool m_malformed;
    std::string m_cwd;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_failed{false};
    std::size_t m_next = 0;
    HWND m_target = nullptr;
    std::optional<Verification> m_verify;
    int m_waitLine = 0;
    std::atomic<std::ptrdiff_t> m_pendingWait{-1}; // the wait step under way, for EndWait
    Clock* m_waitClock = nullptr;
    std::uint64_t m_waitStart = 0;
    std::uint64_t m_waited = 0;
    UINT_PTR m_waitTimer = 0;
    std::optional<std::uint64_t> m_shownAt;  // the display's changes when the waited window was found
};

std::optional<ArmedAnswer> Answers::Take() {
    std::lock_guard<std::mutex> guard(m_lock);
    // A failed script gives no answers any more, however it failed: those
    // it left armed are dropped, so that a later box of the program (a
    // "save?" at its end) is not answered by them.
    while (!m_armed.empty()) {
        const std::shared_ptr<Script> script = m_armed.front().script.lock();
        if (!script || !script->Failed()) break;
        m_armed.pop_front();
    }
    if (m_armed.empty()) {
        Uninstall();
        return std::nullopt;
    }
    ArmedAnswer armed = m_armed.front();
    m_armed.pop_front();
    if (m_armed.empty()) Uninstall();
    return armed;
}

int Answers::Answer(const MessageBoxRequest& box) {
    // The handler before ours, read before Take may put it back.
    MessageBoxHandler previous;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        previous = m_previous;
    }
    const std::optional<ArmedAnswer> armed = Take();
    if (armed) return Give(box, MessageBoxButtons(box.type), *armed);
    return previous ? previous(box) : DefaultMessageBoxAnswer(box.type);
}

int Answers::Give(const MessageBoxRequest& box, const std::vector<int>& buttons, const ArmedAnswer& armed) {
    const std::string shown = ToUtf8(box.caption) + ": " + ToUtf8(box.text) + "\n";
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    if (std::find(buttons.begin(), buttons.end(), armed.answer) != buttons.end()) return armed.answer;
    // Not answered for the user: no button comes back to the box's caller,
    // which would act on it; the program ends here instead.
    const std::shared_ptr<Script> script = armed.script.lock();
    if (script)
        script->FailAnswer(armed.line, "the message box \"" + ToUtf8(box.text) + "\" has no button \"" +
                                           AnswerName(armed.answer) + "\"; it is not answered and the program ends");
    EndWithoutAnswer(script);
}

// ---- the running script --------------------------------------------------------------

std::mutex g_lock;
std::shared_ptr<Script> g_script;

std::shared_ptr<Script> Current() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_script;
}

// The script of Q5_INPUT_SCRIPT: when it fails, the program ends with
// kExitInputScriptFailed rather than wait for input that cannot come.
struct EnvironmentScript {
    std::atomic<bool> started{false};
    std::atomic<bool> failed{false};  // unreadable, or failed as it ran
    std::atomic<bool> endWhenDone{false}; // EndProgramAfterInputScript
    bool endAsked = false;           // main thread only
    DWORD thread = 0;
};

EnvironmentScript& TheEnvironmentScript() {
    static auto* script = new EnvironmentScript;
    return *script;
}

// Real time that a program has to end by its own close after its script
// failed; then it is ended.
constexpr int kEndAfterFailureS = 30;

// On the main thread, once the environment's script has failed (or ended,
// in a program that nothing else can drive): the main window is closed as
// the screenshot closes it (which, when Q5_SCREENSHOT is set, does that
// itself after its picture).
void EndAfterScript(bool failed) {
    EnvironmentScript& env = TheEnvironmentScript();
    if (env.endAsked || GetCurrentThreadId() != env.thread) return;
    env.endAsked = true;
    if (const char* shot = std::getenv("Q5_SCREENSHOT"); !shot || !*shot) {
        if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) main->PostMessage(WM_CLOSE);
        PostQuitMessage(0);
    }
    std::thread([failed] {
        std::this_thread::sleep_for(std::chrono::seconds(kEndAfterFailureS));
        std::fprintf(stderr, "Q5_INPUT_SCRIPT: the program did not end within %d s after its script %s; "
                             "it is ended\n", kEndAfterFailureS, failed ? "failed" : "ended");
        std::fflush(stderr);
        std::_Exit(failed ? kExitInputScriptFailed : 0);
    }).detach();
}

void RunScriptIdle() {
    const std::shared_ptr<Script> script = Current();
    if (script && script->Thread() == GetCurrentThreadId()) script->Idle();
    EnvironmentScript& env = TheEnvironmentScript();
    if (!env.started || env.endAsked) return;
    const bool ended = script && !script->Running();
    if (env.failed || (ended && script->Failed()))
        EndAfterScript(true);
    else if (ended && env.endWhenDone)
        EndAfterScript(false);
}

// The box's thread never returns to the box's caller. The program's main
// thread runs its messages until the end that the failed script brings
// (the screenshot, the main window's close) asks it to quit, then the
// process ends with kExitInputScriptFailed; another thread waits for that
// end. A script a test started has no such end: the process ends at once.
void EndWithoutAnswer(const std::shared_ptr<Script>& script) {
    EnvironmentScript& env = TheEnvironmentScript();
    const bool environment = env.started && script && script == Current();
    if (environment && GetCurrentThreadId() == env.thread) {
        // A program already on its way out (its quit asked before) ends now.
        const bool endingAlready = env.endAsked;
        RunScriptIdle();
        MSG m;
        while (!endingAlready && env.endAsked && GetMessage(&m, nullptr, 0, 0) > 0) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    } else if (environment) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    std::fflush(nullptr);
    ExitProcess(kExitInputScriptFailed);
}

bool StartScript(const std::string& linuxPath, InputScriptReport report, bool fromEnvironment);

[[maybe_unused]] const bool g_fromEnvironment = [] {
    if (const char* file = std::getenv("Q5_INPUT_SCRIPT"); file && *file) {
        EnvironmentScript& env = TheEnvironmentScript();
        env.thread = GetCurrentThreadId();
        env.started = true;
        if (!StartScript(file, {}, true)) {
            env.failed = true;
            SetIdleWork(IdleWork::InputScript, &RunScriptIdle);
        }
    }
    return true;
}();

bool StartScript(const std::string& linuxPath, InputScriptReport report, bool fromEnvironment) {
    StopInputScript();
    std::ifstream in(linuxPath, std::ios::binary);
    if (!in) {
        ReportTo(report, "Q5_INPUT_SCRIPT: cannot read " + linuxPath +
                             (fromEnvironment ? "; no script runs and the program ends" : "; no script runs"));
        return false;
    }
    std::vector<ScriptStep> steps;
    std::string line;
    int number = 0;
    int firstBad = 0;
    while (std::getline(in, line)) {
        ++number;
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::optional<ScriptStep> step;
        std::string error;
        if (!ParseLine(line, number, step, error)) {
            ReportTo(report, Where(linuxPath, number) + error +
                                 (firstBad ? "" : "; the script ends before this line"));
            if (!firstBad) firstBad = number;
            continue;
        }
        if (step && !firstBad) steps.push_back(std::move(*step));
    }
    // The first step is under way from the start: a wait or sleep there
    // holds the screenshot back with its bound while the program starts.
    const bool waitsFirst = !steps.empty() && (steps[0].kind == Kind::Wait || steps[0].kind == Kind::Sleep);
    NoteScriptMove(waitsFirst ? steps[0].waitMs : 0);
    auto script = std::make_shared<Script>(linuxPath, std::move(steps), std::move(report), firstBad != 0);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_script = script;
    }
    SetIdleWork(IdleWork::InputScript, &RunScriptIdle);
    return true;
}

} // namespace

bool StartInputScript(const std::string& linuxPath, InputScriptReport report) {
    return StartScript(linuxPath, std::move(report), false);
}

void EndProgramAfterInputScript() {
    EnvironmentScript& env = TheEnvironmentScript();
    env.endWhenDone = true;
    // A script that ended already ends the program at the next idle turn.
    if (env.started) SetIdleWork(IdleWork::InputScript, &RunScriptIdle);
}

bool EnvironmentScriptFailed() {
    const EnvironmentScript& env = TheEnvironmentScript();
    if (!env.started) return false;
    if (env.failed) return true;
    const std::shared_ptr<Script> script = Current();
    if (script) script->EndIfDone();
    return script && script->Failed();
}

std::string EndInputScriptWait() {
    const EnvironmentScript& env = TheEnvironmentScript();
    if (!env.started) return {};
    const std::shared_ptr<Script> script = Current();
    return script ? script->EndWait() : std::string();
}

std::chrono::steady_clock::time_point InputScriptBusyUntil() {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(g_busyUntil.load()));
}

bool InputScriptRunning() {
    const std::shared_ptr<Script> script = Current();
    return script && script->Running();
}

std::optional<int> AnswerMessageBoxFromScript(const MessageBoxRequest& box, const std::vector<int>& buttons) {
    const std::optional<ArmedAnswer> armed = TheAnswers().Take();
    if (!armed) return std::nullopt;
    return Answers::Give(box, buttons, *armed);
}

void StopInputScript() {
    std::shared_ptr<Script> script;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        script.swap(g_script);
    }
    if (script) script->Stop();
    TheAnswers().Clear();
}

} // namespace q5::ui
