// Message boxes through a replaceable handler.
#include <platform/kernel_threads.h>

#include <platform/app_title.h>

#include <platform/codepage.h>
#include <platform/cstring.h>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {

std::mutex g_msgBoxLock;
q5::MessageBoxHandler g_handler;
std::atomic<long> g_beeps{0};
std::atomic<q5::AppTitleSource> g_appTitle{nullptr};

std::u16string ProgramName() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return u"";
    // One byte was held back in the readlink call, so there is room for this terminator.
    path[n] = 0;
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/')
            base = p + 1;
    return q5::FromUtf8(base);
}

// Stands in when no handler is set: the text goes to stderr and the default button is returned at
// once, so nothing waits for a user.
int HeadlessBox(const q5::MessageBoxRequest& box) {
    const std::string text = q5::ToUtf8(box.caption) + ": " + q5::ToUtf8(box.text) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    return q5::DefaultMessageBoxAnswer(box.type);
}

} // namespace

int MessageBox(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType) {
    q5::MessageBoxRequest box{hWnd, lpText ? lpText : u"", lpCaption ? lpCaption : u"Error", uType};
    // The handler is copied under the lock and called outside it, so it may itself show a box or
    // replace the handler without a deadlock.
    q5::MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_msgBoxLock);
        handler = g_handler;
    }
    return handler ? handler(box) : HeadlessBox(box);
}

// The caption comes from the first source that gives a non-empty text: the registered title
// source, the title of the main window, then the file name of the program.
int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
    (void)nIDHelp;
    HWND owner = q5::GetMainWindow();
    std::u16string caption;
    if (const q5::AppTitleSource source = g_appTitle.load())
        if (const char16_t* title = source())
            caption = title;
    if (caption.empty() && owner)
        caption = q5::GetWindowTitle(owner);
    if (caption.empty())
        caption = ProgramName();
    return MessageBox(owner, lpszText, caption.c_str(), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    // An id without a string still shows a box, with empty text.
    const char16_t* text = q5::FindString(nIDPrompt);
    return AfxMessageBox(text ? text : u"", nType, nIDHelp);
}

BOOL MessageBeep(UINT uType) {
    (void)uType;
    ++g_beeps;
    return TRUE;
}

namespace q5 {

// Returns the old handler so that the caller can put it back later.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> guard(g_msgBoxLock);
    MessageBoxHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

// Picks the button that the type flags mark as default. MB_YESNO with MB_DEFBUTTON2 selects row 4,
// index 1, and gives IDNO. A default that points at a button the set lacks falls back to the first
// one, and an unknown set answers IDOK.
int DefaultMessageBoxAnswer(UINT type) {
    // Rows are indexed by the value of the button set, so their order must not change; 0 marks a
    // button that is not there.
    static const int kButtons[7][3] = {
        {IDOK, 0, 0},                      // MB_OK
        {IDOK, IDCANCEL, 0},               // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},      // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},           // MB_YESNOCANCEL
        {IDYES, IDNO, 0},                  // MB_YESNO
        {IDRETRY, IDCANCEL, 0},            // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE} // MB_CANCELTRYCONTINUE
    };
    const UINT set = type & MB_TYPEMASK;
    if (set > 6)
        return IDOK;
    const UINT index = (type & MB_DEFMASK) >> 8;
    if (index < 3 && kButtons[set][index] != 0)
        return kButtons[set][index];
    return kButtons[set][0];
}

long MessageBeepCount() { return g_beeps.load(); }

void SetAppTitleSource(AppTitleSource source) { g_appTitle.store(source); }

namespace test {

MessageBoxRecorder::MessageBoxRecorder() {
    // The handler captures this, so the recorder must stay in place until its destructor restores
    // the previous one. Nested recorders have to end in reverse order.
    m_previous = SetMessageBoxHandler([this](const MessageBoxRequest& box) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_boxes.push_back(box);
        // Scripted answers are used up in order, one per box; after that each box gets its default
        // answer.
        if (m_answers.empty())
            return DefaultMessageBoxAnswer(box.type);
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxHandler(std::move(m_previous)); }

void MessageBoxRecorder::Script(std::initializer_list<int> answers) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

// Returns a copy, since another thread may add a box once the lock is released.
std::vector<MessageBoxRequest> MessageBoxRecorder::Boxes() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_boxes;
}

std::vector<std::u16string> MessageBoxRecorder::Texts() const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::u16string> out;
    for (const auto& box : m_boxes)
        out.push_back(box.text);
    return out;
}

std::size_t MessageBoxRecorder::Count() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_boxes.size();
}

} // namespace test
} // namespace q5
