/*
 * Turns numbered events and free texts into log lines, posts them to the main window and appends
 * them to files. Numbers are looked up in constant tables, and EventText builds the wording for
 * both live logging and stored records. LFMessage is the path every live event takes: under one
 * lock it updates the repeat state, forms the line, posts it and, unless the event is damped,
 * writes the files that are open. The kinds of file must be chosen through LoadIniData and
 * AddFileKinds before SetLogType opens them, since an open log takes up later choices only when
 * closed and reopened.
 */
#include "LF.h"

#include "Address.h"
#include "CL.h"
#include "CommonD.h"
#include "DataD.h"

#include <platform/kernel.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace {

struct LogMessage {
    short number;
    WORD always; // logged also while repeats are damped
    const TCHAR* text;
};

#include "LF_Tables.inc"

static_assert(std::size(kMessages) == 57);
static_assert(std::size(kSources) == 37);
static_assert(std::size(kWindows) == 30);
static_assert(WM_LOG_LINE == 1062);

// No table text may take more words than this: LFMessage keeps them in an array of this size and
// writes bCount of them from it.
constexpr int kMaxWords = 5;          // words a message text can take
constexpr DWORD kDampWindowMs = 100000;
constexpr int kMemLine = 24001;       // line for the main window
constexpr int kMemTextFile = 24002;   // text file buffer
constexpr int kMemWords = 24003;      // argument copies

// The process-wide state of the log. One lock guards the repeat state, the
// file handles and every append, so events from several threads neither
// race on the state nor interleave their lines and records.
struct LogState {
    // Recursive, so a call that leads back into the log on the thread holding the lock does not
    // deadlock.
    std::recursive_mutex lock;
    int fileKinds = 0;   // "LogFileType": bit 0 binary pair, bit 1 text file
    BYTE logType = 0;    // last SetLogType; bit 1 = files open
    HANDLE indexFile = INVALID_HANDLE_VALUE; // "error.log"
    HANDLE wordsFile = INVALID_HANDLE_VALUE; // "error.dat"
    HANDLE textFile = INVALID_HANDLE_VALUE;  // "error_log.txt"
    // Repeat damping.
    bool started = false;
    DWORD prevTick = 0;
    DWORD windowStart = 0;
    int windowCount = 0;
    // Matches neither free text (-1) nor a number from 0 up, so the first event is not taken for a
    // repeat.
    short prevNumber = -2;
    int prevSum = INT32_MIN;
    int repeat = 0;
};

LogState& State() {
    static LogState state;
    return state;
}

const LogMessage* FindMessage(short number) {
    for (const LogMessage& m : kMessages)
        if (m.number == number)
            return &m;
    return nullptr;
}

int CountOf(const TCHAR* text, std::u16string_view what) {
    const std::u16string_view s(text);
    int count = 0;
    for (std::size_t at = s.find(what); at != std::u16string_view::npos; at = s.find(what, at + what.size()))
        ++count;
    return count;
}

CString LogPath(LPCTSTR name) { return CAddress::KORVANE_FOLDER() + u"\\" + name; }

void CloseLogFile(HANDLE& h) {
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
}

HANDLE OpenLogFile(LPCTSTR name, DWORD share) {
    const HANDLE h = CreateFileW(LogPath(name), GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        SetFilePointer(h, 0, nullptr, FILE_END);
    return h;
}

// Appends at the file's current end (another program may have cut the log).
void Append(HANDLE h, const void* data, DWORD size) {
    if (h == INVALID_HANDLE_VALUE || size == 0)
        return;
    SetFilePointer(h, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(h, data, size, &written, nullptr);
}

// Text of a wave-audio error: "ERROR : <function> returned <reason>."
CString MMErrorText(UINT code, LPCTSTR function) {
    // Indexed by the code itself, so the order is fixed: event 1282 gives code 2, device ID out of
    // range.
    static constexpr const TCHAR* kSystem[] = {
        u"no error",
        u"unspecified error",
        u"device ID out of range",
        u"driver failed enable",
        u"device already allocated",
        u"device handle is invalid",
        u"no device driver present",
        u"memory allocation error",
        u"function isn't supported",
        u"error value out of range",
        u"invalid flag passed",
        u"invalid parameter passed",
        u"handle being used simultaneously on another thread",
        u"specified alias not found",
        u"bad registry database",
        u"registry key not found",
        u"registry read error",
        u"registry write error",
        u"registry delete error",
        u"registry value not found",
        u"driver does not call DriverCallback",
    };
    CString reason;
    if (code < std::size(kSystem))
        reason = kSystem[code];
    else if (code == 32)
        reason = u" : Attempt to open an unsupported waveform-audio format.";
    else if (code == 33)
        reason = u" : There is another waveform resource still playing.";
    else if (code == 34)
        reason = u" : Header is not prepared.";
    else if (code == 35)
        reason = u" : Device is synchronous.";
    else
        reason.Format(u"an unrecognized error code (%d).", code);
    CString text;
    text.Format(u"ERROR : %s returned %s.", function, static_cast<LPCTSTR>(reason));
    return text;
}

// The main window of the process, or null when there is none.
HWND MainWindow() {
    const HWND hwnd = q5::GetMainWindow();
    return (hwnd != nullptr && IsWindow(hwnd)) ? hwnd : nullptr;
}

// Hands a heap copy of the line to the main window, which frees it.
void PostLine(const CString& line) {
    const int length = line.GetLength();
    auto* copy = new (std::nothrow) WCHAR[static_cast<std::size_t>(length) + 1];
    CL::_CHECK_MEM(copy, kMemLine);
    std::memcpy(copy, static_cast<LPCTSTR>(line), sizeof(WCHAR) * static_cast<std::size_t>(length + 1));
    const HWND main = MainWindow();
    // The receiver owns the copy once the post succeeds and may already have freed it, so it is
    // deleted here only when no post took place. Posting also spares the logging thread, which
    // holds the lock, a wait for the window.
    if (main == nullptr || !PostMessage(main, WM_LOG_LINE, LF_LOG_LINE_WPARAM, reinterpret_cast<LPARAM>(copy)))
        delete[] copy;
}

void AppendText(HANDLE h, const CString& line) {
    const CString withEnd = line + u"\r\n";
    // The first call only measures. The length is passed explicitly, so no terminating zero is
    // counted or written to the file.
    const int needed = WideCharToMultiByte(CP_ACP, 0, withEnd, withEnd.GetLength(), nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return;
    auto* buffer = new (std::nothrow) char[static_cast<std::size_t>(needed)];
    CL::_CHECK_MEM(buffer, kMemTextFile);
    const int size = WideCharToMultiByte(CP_ACP, 0, withEnd, withEnd.GetLength(), buffer, needed, nullptr, nullptr);
    Append(h, buffer, static_cast<DWORD>(std::max(size, 0)));
    delete[] buffer;
}

} // namespace

// ---- Tables -------------------------------------------------------------

BYTE CLF::CheckDataCount(short number, BYTE) {
    // Above this base the error code is part of the number itself, so no words go with it.
    if (number > LF_MM_ERROR_BASE)
        return 0;
    if (number == LF_REPEAT)
        return 2;
    // The single word is the window code, read by GetWindowLogText rather than by a placeholder.
    if (number == LF_WINDOW_ENTER || number == LF_WINDOW_EXIT)
        return 1;
    const LogMessage* m = FindMessage(number);
    if (m == nullptr)
        return 0;
    // Only plain %d and %x count. A placeholder with a width, such as %02x, is missed, and its
    // word is then neither copied nor stored.
    return static_cast<BYTE>(CountOf(m->text, u"%d") + CountOf(m->text, u"%x"));
}

void CLF::GetSource(BYTE source, CString& out) {
    out.Empty();
    if (source < std::size(kSources))
        out = CString(kSources[source]) + u":";
}

BYTE CLF::fSourceNumber(LPCTSTR name) {
    if (name == nullptr)
        return LF_NO_SOURCE;
    for (std::size_t i = 0; i < std::size(kSources); ++i)
        if (std::u16string_view(kSources[i]) == std::u16string_view(name))
            return static_cast<BYTE>(i);
    return LF_NO_SOURCE;
}

int CLF::GetLogSourceElements() { return static_cast<int>(std::size(kSources)); }

tagSourceStruct CLF::GetLogSourceElement(int index) {
    tagSourceStruct entry{};
    entry.bNumber = LF_NO_SOURCE;
    if (index < 0 || index >= GetLogSourceElements())
        return entry;
    entry.bNumber = static_cast<BYTE>(index);
    const std::u16string_view name(kSources[index]);
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), std::size(entry.szName) - 1), entry.szName);
    return entry;
}

// The low byte of the code is the window, the next byte its part: 515 is 0x0203, window 3 with
// report group 2. An unknown window leaves out as it was.
void CLF::GetWindowLogText(int code, CString& out) {
    const int kind = code & 0xFF;
    const int sub = (code >> 8) & 0xFF;
    if (kind >= static_cast<int>(std::size(kWindows)))
        return;
    out = kWindows[kind];
    if (kind == 3 && code >= 0 && code <= 2047)
        out += CString(u" ") + kReportGroups[code / 256];
    else if (kind == 4 && sub < 3)
        out += CString(u" ") + CCommonD::thE1strVIEWCICLE_(sub);
}

// ---- Text of an event ---------------------------------------------------

void CLF::EventText(short number, BYTE source, const int* words, bool haveWords, CString& out) {
    out.Empty();
    CString prefix;
    if (source != LF_NO_SOURCE)
        GetSource(source, prefix);

    // The error ranges come before the table lookup because the number carries the code: 2048 is
    // still wave-audio code 768, while 2049 is link status 1.
    if (number > LF_MM_ERROR_BASE && number <= LF_LINK_ERROR_BASE) {
        out = MMErrorText(static_cast<UINT>(number - LF_MM_ERROR_BASE), prefix);
        return;
    }
    if (number > LF_LINK_ERROR_BASE) {
        CString status;
        CDataD::FTDIGetErrorTextStr(static_cast<DWORD>(number - LF_LINK_ERROR_BASE), status);
        out = prefix + status;
        return;
    }
    if (number == LF_WINDOW_ENTER || number == LF_WINDOW_EXIT) {
        out = number == LF_WINDOW_ENTER ? u"Вход в " : u"Выход из ";
        if (haveWords) {
            CString window;
            GetWindowLogText(words[0], window);
            out += window;
        }
        return;
    }
    const LogMessage* m = FindMessage(number);
    if (m == nullptr)
        return;
    if (number == LF_REPEAT && haveWords) {
        // The repeated event's own text, formatted with its number. A repeat
        // of a repeat (only a damaged file holds one) keeps its bare text.
        const short repeated = static_cast<short>(words[0]);
        CString inner;
        if (repeated == LF_REPEAT) {
            inner = m->text;
        } else {
            const int innerWords[kMaxWords] = {words[0], 0, 0, 0, 0};
            EventText(repeated, LF_NO_SOURCE, innerWords, true, inner);
        }
        // This text takes a string first and then two integers, so it must not reach the
        // all-integer Format at the end.
        out.Format(m->text, static_cast<LPCTSTR>(inner), words[1], 100);
        out = prefix + out;
        return;
    }
    // Without words the placeholders stay visible as written, since there is nothing to fill them
    // with.
    if (!haveWords || number == LF_REPEAT) {
        out = prefix + m->text;
        return;
    }
    // All five words are passed whatever the text takes; callers pad the array with zeros, and the
    // format ignores the surplus.
    out.Format(m->text, words[0], words[1], words[2], words[3], words[4]);
    out = prefix + out;
}

void CLF::GetLFMessage(short number, BYTE source, BYTE, int* words, CString& out) {
    int copy[kMaxWords] = {};
    // Only as many words as the message takes are read, so the caller's array must hold at least
    // that many.
    const int n = std::min<int>(CheckDataCount(number), kMaxWords);
    if (words != nullptr)
        std::copy_n(words, n, copy);
    EventText(number, source, copy, words != nullptr, out);
}

void CLF::GetLFMessageList(CString& out, short number, BYTE source, const int* list, int available) {
    int copy[kMaxWords] = {};
    const int n = std::min<int>({CheckDataCount(number), available, kMaxWords});
    std::copy_n(list, std::max(n, 0), copy);
    EventText(number, source, copy, true, out);
}

void CLF::GetLFMessage(const tagLF_StructMessage* record, const int* words, CString& out) {
    int copy[kMaxWords] = {};
    // bCount comes from the record and may disagree with the table, so the smaller count decides.
    const int n = std::min<int>({record->bCount, CheckDataCount(record->sMessage), kMaxWords});
    if (words != nullptr)
        std::copy_n(words, n, copy);
    EventText(record->sMessage, record->bSource, copy, words != nullptr && record->bCount > 0, out);
}

// ---- Files --------------------------------------------------------------

BOOL CLF::LoadIniData() {
    const CString path = CDataD::thDEF_INI_FILENAME(0);
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return FALSE;
    const CString none;
    CString value;
    CL::ReadFileString("LogFileType", &path, &none, value, true);
    if (!value.IsEmpty()) {
        const int v = _ttoi(value);
        LogState& s = State();
        std::lock_guard guard(s.lock);
        // Replaces the kinds chosen so far, so AddFileKinds belongs after this call. A low byte of
        // 4 or more turns all kinds off: 7 gives 0, not 3.
        s.fileKinds = (v & 0xFF) < 4 ? v : 0;
    }
    return TRUE;
}

void CLF::SetLogType(BYTE type) {
    LogState& s = State();
    std::lock_guard guard(s.lock);
    const bool wasOpen = (s.logType & LF_TYPE_FILES_OPEN) != 0;
    const bool open = (type & LF_TYPE_FILES_OPEN) != 0;
    // Files are touched only when the open bit changes, so repeating a call with the same bit
    // keeps the handles in use.
    if (wasOpen && !open) {
        CloseLogFile(s.indexFile);
        CloseLogFile(s.wordsFile);
        CloseLogFile(s.textFile);
    }
    if (open && !wasOpen) {
        CL::MyCreateDirectory(LogPath(u"error.log"));
        if (s.fileKinds & LF_KIND_BINARY) {
            s.indexFile = OpenLogFile(u"error.log", FILE_SHARE_READ | FILE_SHARE_WRITE);
            s.wordsFile = OpenLogFile(u"error.dat", FILE_SHARE_READ | FILE_SHARE_WRITE);
        }
        if (s.fileKinds & LF_KIND_TEXT)
            s.textFile = OpenLogFile(u"error_log.txt", FILE_SHARE_WRITE);
    }
    s.logType = type;
}

void CLF::AddFileKinds(BYTE kinds) {
    LogState& s = State();
    std::lock_guard guard(s.lock);
    s.fileKinds |= kinds & (LF_KIND_BINARY | LF_KIND_TEXT);
}

void CLF::ResetLogState() {
    LogState& s = State();
    std::lock_guard guard(s.lock);
    CloseLogFile(s.indexFile);
    CloseLogFile(s.wordsFile);
    CloseLogFile(s.textFile);
    s.fileKinds = 0;
    s.logType = 0;
    s.started = false;
    s.prevTick = 0;
    s.windowStart = 0;
    s.windowCount = 0;
    s.prevNumber = -2;
    s.prevSum = INT32_MIN;
    s.repeat = 0;
}

// ---- Logging ------------------------------------------------------------

void CLF::LFMessage(LPCTSTR text, short number, BYTE source, BYTE, int* words) {
    LogState& s = State();
    std::lock_guard guard(s.lock);
    const DWORD now = GetTickCount();

    int n = CheckDataCount(number);
    int w[kMaxWords] = {};
    bool haveWords = words != nullptr;
    if (haveWords)
        std::copy_n(words, std::min(n, kMaxWords), w);
    if (!s.started) {
        s.started = true;
        // Without this the first event would be measured from tick 0 and could pass for one after
        // a long silence.
        s.prevTick = now;
    }

    // Unsigned, so that large words wrap instead of overflowing. The sum is only a rough mark of
    // the words: 1, 2 and 2, 1 count as the same event.
    DWORD sum = 0;
    for (int i = 0; i < std::min(n, kMaxWords); ++i)
        sum += static_cast<DWORD>(w[i]);
    const int isum = static_cast<int>(sum);

    // Events in the current 100 s window; the event that opens it counts 0.
    ++s.windowCount;
    // The unsigned difference stays right when the tick count wraps round to 0.
    if (now - s.windowStart > kDampWindowMs) {
        s.windowStart = now;
        s.windowCount = 0;
    }
    // A run of the same event gives repeat 0, 1, 2, 3, so the fourth is the first that can be
    // damped. From the sixth event in a window on, different events count too, which also holds
    // back faults that take turns.
    if ((number == s.prevNumber && isum == s.prevSum) || s.windowCount > 4)
        ++s.repeat;
    else
        s.repeat = 0;

    // After a silence, a damped run is summed up in one repeat event.
    if (now - s.prevTick > kDampWindowMs) {
        // Only an event equal to the previous one gets here with a count, since a different one
        // has just reset it. After ten in a row, an eleventh following the silence makes repeat 10
        // and reports 8: the seven held back and this one, which the summary replaces.
        if (s.repeat > 2) {
            const int repeated[kMaxWords] = {number, s.repeat - 2, 0, 0, 0};
            std::copy_n(repeated, kMaxWords, w);
            number = LF_REPEAT;
            n = CheckDataCount(number);
            text = nullptr;
            haveWords = true;
        }
        s.repeat = 0;
    }
    // Set for damped events too, so a fault firing every second never looks like a silence.
    s.prevTick = now;

    CString body;
    // A given text is used as it stands; the words are not formatted into it but still go to the
    // binary files.
    if (text != nullptr) {
        if (source != LF_NO_SOURCE) {
            GetSource(source, body);
            body += u":";
        }
        body += text;
    } else {
        EventText(number, source, w, haveWords, body);
    }
    // After a summary this holds LF_REPEAT, so the event that was repeated no longer matches and
    // begins a new run.
    if (number >= 0) {
        s.prevNumber = number;
        s.prevSum = isum;
    }

    SYSTEMTIME st{};
    GetLocalTime(&st);
    CString time;
    CL::PMDateTimeFormat(&st, time, 2);
    CString line = body + u" | " + time + u"\n";

    const LogMessage* m = FindMessage(number);
    const bool quiet = s.repeat > 2 && (m == nullptr || m->always == 0);
    if (!quiet)
        OutputDebugStringW(line);

    line.Trim(u'\r');
    line.Trim(u'\n');
    // Damped events still reach the main window; only the debug output and the files are spared.
    PostLine(line);
    if (quiet)
        return;

    const bool filesOpen = (s.logType & LF_TYPE_FILES_OPEN) != 0;
    if (filesOpen && s.textFile != INVALID_HANDLE_VALUE)
        AppendText(s.textFile, line);

    // Both files must be open so that index and words stay in step: each record in one goes with
    // exactly bCount words in the other.
    if (number >= 0 && filesOpen && s.indexFile != INVALID_HANDLE_VALUE && s.wordsFile != INVALID_HANDLE_VALUE) {
        tagLF_StructMessage record{};
        record.bCount = static_cast<BYTE>(haveWords ? n : 0);
        record.bSource = source;
        record.sMessage = number;
        record.iTime = CL::PMSaveTime(st);
        Append(s.indexFile, &record, sizeof record);
        Append(s.wordsFile, w, static_cast<DWORD>(sizeof(int) * record.bCount));
    }
}

void CLF::LFMessageList(LPCTSTR text, short number, BYTE source, BYTE count, const int* list, int available) {
    // At least the words a message can take, so that a short list reads zeros.
    const std::size_t size = std::max<std::size_t>(count, kMaxWords);
    auto* words = new (std::nothrow) int[size]();
    CL::_CHECK_MEM(words, kMemWords);
    std::copy_n(list, std::min<int>(count, available), words);
    LFMessage(text, number, source, count, words);
    delete[] words;
}

// With number -1 the line skips the binary files and leaves the previous event's number and sum
// alone.
void CLF::ViewMessage(LPCTSTR text) { LFMessage(text, LF_FREE_TEXT, LF_NO_SOURCE, 0, nullptr); }
