// CLF: the instrument's event log. An event is a message number, a source
// number and up to five 32-bit words, or a free text. Each event becomes a
// text line for the main window and is appended to the binary index
// "error.log", its words to "error.dat", and its line to "error_log.txt".
// Repeats are damped so that a fault firing every second cannot fill the
// card. Safe to call from any thread.
#pragma once

#include <platform/base.h>
#include <platform/messages.h>

#include <cstddef>
#include <type_traits>

// The line of each event to the main window: wParam LF_LOG_LINE_WPARAM,
// lParam a new[]'ed UTF-16 line that the receiver shows and delete[]s.
#ifndef WM_LOG_LINE
#define WM_LOG_LINE (WM_USER + 38)
#endif

#pragma pack(push, 1)
// One record of "error.log".
struct tagLF_StructMessage {
    BYTE bCount;    // argument words of this record in "error.dat"
    BYTE bSource;   // source number, 255 = none
    SHORT sMessage; // message number, never negative in the file
    INT iTime;      // packed local time (CL::PMSaveTime)
};

// One entry of the source table.
struct tagSourceStruct {
    BYTE bNumber;
    BYTE bZero;
    WCHAR szName[40];
};
#pragma pack(pop)
static_assert(sizeof(tagLF_StructMessage) == 8);
static_assert(offsetof(tagLF_StructMessage, bSource) == 1);
static_assert(offsetof(tagLF_StructMessage, sMessage) == 2);
static_assert(offsetof(tagLF_StructMessage, iTime) == 4);
static_assert(sizeof(tagSourceStruct) == 82);
static_assert(offsetof(tagSourceStruct, szName) == 2);

// Message numbers with a meaning of their own.
constexpr short LF_FREE_TEXT = -1;
constexpr short LF_REPEAT = 1014;
constexpr short LF_MEMORY_PROBLEM = 1037;
constexpr short LF_WINDOW_ENTER = 1056;
constexpr short LF_WINDOW_EXIT = 1057;
constexpr short LF_MM_ERROR_BASE = 1280;   // 1281..2048: wave-audio error + 1280
constexpr short LF_LINK_ERROR_BASE = 2048; // above: link status + 2048
constexpr BYTE LF_NO_SOURCE = 255;

// SetLogType / "LogFileType" bits.
constexpr BYTE LF_TYPE_FILES_OPEN = 0x02; // SetLogType: files open
constexpr BYTE LF_KIND_BINARY = 0x01;     // "error.log" and "error.dat"
constexpr BYTE LF_KIND_TEXT = 0x02;       // "error_log.txt"

constexpr WPARAM LF_LOG_LINE_WPARAM = 0x800000;

class CLF {
public:
    CLF& operator=(const CLF&) { return *this; }

    // Reads "LogFileType" from "default.txt"; true when that file exists.
    static BOOL LoadIniData();
    // Opens (bit 1 set) or closes (bit 1 clear) the log files.
    static void SetLogType(BYTE type);
    // Adds file kinds (LF_KIND_*) to those "default.txt" chose, for this
    // process only; takes effect at the next opening of the files.
    static void AddFileKinds(BYTE kinds);
    // Closes the files and returns the log to its state at process start
    // (no file kinds, no repeat history), as before the host's set-up.
    static void ResetLogState();

    // Logs one event. The words read are as many as the message's own text
    // takes; count is not used.
    static void LFMessage(LPCTSTR text, short number, BYTE source, BYTE count, int* words);
    // The same with count words as arguments.
    template <class... A>
    static void LFMessage1(LPCTSTR text, short number, BYTE source, BYTE count, A... words) {
        const int list[] = {ToWord(words)..., 0};
        LFMessageList(text, number, source, count, list, static_cast<int>(sizeof...(A)));
    }
    // A free text line without number: main window and text file only.
    static void ViewMessage(LPCTSTR text);

    // The text of an event as the text file shows it before the time.
    template <class... A>
    static void GetLFMessage(CString& out, short number, BYTE source, A... words) {
        const int list[] = {ToWord(words)..., 0};
        GetLFMessageList(out, number, source, list, static_cast<int>(sizeof...(A)));
    }
    static void GetLFMessage(short number, BYTE source, BYTE count, int* words, CString& out);
    // The same for a stored record and its words (at most record->bCount
    // of them are read; missing ones count as 0).
    static void GetLFMessage(const tagLF_StructMessage* record, const int* words, CString& out);

    // The source's name and ":"; empty for 255 or an unknown number.
    static void GetSource(BYTE source, CString& out);
    // Number of the first source named exactly so; 255 when none.
    static BYTE fSourceNumber(LPCTSTR name);
    static int GetLogSourceElements();
    // A copy of a source entry; an index outside the table gives an entry
    // with number 255 and no name.
    static tagSourceStruct GetLogSourceElement(int index);

protected:
    // Argument words that an event takes.
    static BYTE CheckDataCount(short number, BYTE unused = 0);
    // Name of the window of a window code (events 1056 and 1057).
    static void GetWindowLogText(int code, CString& out);

private:
    template <class T>
    static int ToWord(T value) {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "event words are 32-bit integers");
        return static_cast<int>(value);
    }
    // LFMessage1 and GetLFMessage with the words given as a list of
    // available words.
    static void LFMessageList(LPCTSTR text, short number, BYTE source, BYTE count, const int* list, int available);
    static void GetLFMessageList(CString& out, short number, BYTE source, const int* list, int available);
    static void EventText(short number, BYTE source, const int* words, bool haveWords, CString& out);
};
