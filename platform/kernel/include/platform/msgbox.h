// Message boxes. A box is a call into a handler that the window layer
// replaces with real dialogs; headless, the default handler writes caption
// and text (UTF-8) to standard error and answers the default button of the
// box's button set. Tests script answers with q5::test::MessageBoxRecorder.
#pragma once

#include <platform/messages.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

// lpCaption null: "Error", as on Windows.
int MessageBox(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType);
#define MessageBoxW MessageBox
// The caption is the application's title (<platform/app_title.h>), else the
// main window's title, else the program's name.
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The text is the string resource nIDPrompt.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = UINT(-1));
BOOL MessageBeep(UINT uType);

namespace q5 {

struct MessageBoxRequest {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT type;
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
// Installs a handler (empty: the headless default); returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
// The default button's answer for a box style (MB_DEFBUTTONn of its set; the
// first button when the set has fewer).
int DefaultMessageBoxAnswer(UINT type);
// Number of MessageBeep calls (tests).
long MessageBeepCount();

namespace test {

// Records every box while it lives and answers with scripted answers, then
// with the default button.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // Answers for the next boxes, in order.
    void Script(std::initializer_list<int> answers);
    std::vector<MessageBoxRequest> Boxes() const;
    std::vector<std::u16string> Texts() const;
    std::size_t Count() const;

private:
    mutable std::mutex m_lock;
    std::vector<MessageBoxRequest> m_boxes;
    std::deque<int> m_answers;
    MessageBoxHandler m_previous;
};

} // namespace test
} // namespace q5
