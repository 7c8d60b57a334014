// The event log: the three files byte for byte, the line to the main window,
// repeat damping on the manual clock, and appends from several threads.
#include "LF.h"
#include "test_bytes.h"

#include <platform/clock.h>
#include <platform/codepage.h>
#include <platform/hwnd.h>
#include <platform/kernel.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using data_test::Bytes;

// The log lines do not have to reach this procedure: Posted() takes them straight from the queue.
LRESULT IgnoreMessages(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Gives each test a reset log, a card folder of its own, a main window and a clock that moves only
// when told. CLF keeps its state in statics, so it is reset both before and after a test;
// otherwise damping and open files would carry over into the next one.
class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        q5::SetClock(&m_clock);
        CLF::ResetLogState();
        m_folder = fs::path(m_roots.CreateCard()) / "Korvane" / "E1";
        m_main = q5::CreateWindowHandle(&IgnoreMessages, u"main");
        q5::SetMainWindow(m_main);
        // The sink runs on whichever thread logs, so the list is filled under a lock. It captures
        // this and must be removed before the fixture goes away.
        q5::SetDebugOutputSink([this](const std::u16string& text) {
            std::lock_guard guard(m_debugLock);
            m_debug.push_back(text);
        });
    }
    // The order matters: the queue is drained while the window still exists, and the sink, the
    // window and the clock are unhooked before the members they point to are destroyed.
    void TearDown() override {
        CLF::ResetLogState();
        Posted(); // frees the copies still queued
        q5::SetDebugOutputSink({});
        q5::SetMainWindow(nullptr);
        DestroyWindow(m_main);
        q5::SetClock(nullptr);
    }

    // Writes "default.txt" and opens the files.
    void Open(const char* logFileType) {
        // The settings must be loaded before the files are opened, because LogFileType decides
        // which files are used. A failed ASSERT here leaves only this helper, and the calling test
        // goes on.
        fs::create_directories(m_folder);
        std::ofstream(m_folder / "default.txt", std::ios::binary) << "; log\r\nLogFileType = " << logFileType << "\r\n";
        ASSERT_TRUE(CLF::LoadIniData());
        CLF::SetLogType(LF_TYPE_FILES_OPEN);
    }

    // Reads the whole file as it is now, even while the log has it open. A missing file gives an
    // empty result, the same as an empty one.
    Bytes File(const char* name) const {
        std::ifstream in(m_folder / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    // The lines posted to the main window since the last call.
    std::vector<std::u16string> Posted() {
        std::vector<std::u16string> lines;
        MSG msg;
        // The filter takes only log lines and leaves other messages in the queue.
        while (PeekMessage(&msg, m_main, WM_LOG_LINE, WM_LOG_LINE, PM_REMOVE)) {
            EXPECT_EQ(msg.wParam, 0x800000u);
            // The message carries ownership of an array made with new[]. Whoever removes it must
            // free it with delete[], so a line that is never fetched is a leak.
            auto* text = reinterpret_cast<WCHAR*>(msg.lParam);
            lines.emplace_back(text);
            delete[] text;
        }
        return lines;
    }

    // "dd/mm/yy hh:mm:ss" and the packed time of the clock's present second.
    static std::u16string Now() {
        // Follows the test clock, so it has to be called before the next Advance to match the line
        // just logged.
        SYSTEMTIME st;
        GetLocalTime(&st);
        char text[64];
        std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", st.wDay, st.wMonth, st.wYear % 100, st.wHour,
                      st.wMinute, st.wSecond);
        return std::u16string(text, text + std::strlen(text));
    }
    // Counts seconds from the start of 2007 with every month taken as 31 days. 2 March 2008,
    // 00:00:10 gives ((12 + 2) x 31 + 1) x 86400 + 10 = 37584010. Short months leave gaps, so
    // order is kept, but a difference across months is not a true number of seconds.
    static std::int32_t PackedNow() {
        SYSTEMTIME st;
        GetLocalTime(&st);
        return ((((st.wYear - 2007) * 12 + (st.wMonth - 1)) * 31 + (st.wDay - 1)) * 86400) + st.wHour * 3600 +
               st.wMinute * 60 + st.wSecond;
    }
    static void Put8(Bytes& b, int v) { b.push_back(static_cast<unsigned char>(v)); }
    // Low byte first, whatever the byte order of the machine; Put32 builds on this with the low
    // half first.
    static void Put16(Bytes& b, int v) { Put8(b, v & 0xFF), Put8(b, (v >> 8) & 0xFF); }
    static void Put32(Bytes& b, std::int64_t v) { Put16(b, int(v & 0xFFFF)), Put16(b, int((v >> 16) & 0xFFFF)); }
    // One record of error.log is 8 bytes: word count, source, 16-bit number, 32-bit packed time.
    // The words themselves go to error.dat, so the count is what ties the two files together.
    static void Record(Bytes& b, int count, int source, int number, std::int32_t time) {
        Put8(b, count), Put8(b, source), Put16(b, number), Put32(b, time);
    }
    static void Text(Bytes& b, const std::u16string& line) {
        // The text file is in code page 1251, one byte for each Cyrillic letter, so the line is
        // converted before its bytes are compared.
        const std::string ansi = q5::ToCp1251(line + u"\r\n");
        b.insert(b.end(), ansi.begin(), ansi.end());
    }

    std::size_t DebugCount() {
        std::lock_guard guard(m_debugLock);
        return m_debug.size();
    }

    q5::ManualClock m_clock{10'000'000};
    // Guards m_debug against the sink being called from several threads. GoldenFiles reads the
    // list without it because it logs from one thread.
    std::mutex m_debugLock;
    std::vector<std::u16string> m_debug;
    q5::test::TempRoots m_roots;
    fs::path m_folder;
    HWND m_main = nullptr;
};

TEST_F(EventLogTest, GoldenFiles) {
    Open("3");
    // The expected contents grow beside the calls: log for the records, dat for their words, txt
    // for the text file and lines for the window and debugger. They are compared only at the end,
    // so a missing or extra byte shows as a difference in the whole file.
    Bytes log, dat, txt;
    std::vector<std::u16string> lines;
    // Must follow its message before the clock moves, since it stamps the line with the present
    // time.
    auto expectLine = [&](const std::u16string& body) {
        const std::u16string line = body + u" | " + Now();
        lines.push_back(line);
        Text(txt, line);
    };

    CLF::LFMessage1(nullptr, 1037, LF_NO_SOURCE, 1, 24003);
    expectLine(u"Memory problem No 24003");
    Record(log, 1, 255, 1037, PackedNow());
    Put32(dat, 24003);

    m_clock.Advance(1500);
    // Five words make 20 bytes in error.dat. The text prints the last three in hexadecimal.
    CLF::LFMessage1(nullptr, 1034, 13, 5, 1, 2, 0xAB, 0xCD, 0xEF);
    expectLine(u"FTDI:ИМ включен Version 1-2-ab-cd-ef");
    Record(log, 5, 13, 1034, PackedNow());
    for (int w : {1, 2, 0xAB, 0xCD, 0xEF})
        Put32(dat, w);

    m_clock.Advance(1000);
    // Free text has no number, so it reaches the text file but adds nothing to the binary pair.
    CLF::ViewMessage(u"Свободный\r\nтекст\r\n"); // CR and LF inside the line stay
    expectLine(u"Свободный\r\nтекст\r\n");

    // The caller's own text is kept only in the line. The record has a word count of 0, so the
    // text cannot be rebuilt from the binary files.
    CLF::LFMessage(u"waveInOpen failed", 1290, 35, 0, nullptr);
    expectLine(u"Состояние батарей::waveInOpen failed");
    Record(log, 0, 35, 1290, PackedNow());

    // One word holds two choices: the low byte 3 picks the window and the next byte 2 the group of
    // graphs within it.
    CLF::LFMessage1(nullptr, 1056, LF_NO_SOURCE, 1, 3 + 2 * 256);
    expectLine(u"Вход в Отчет Ошибки и секунды с ошибками");
    Record(log, 1, 255, 1056, PackedNow());
    Put32(dat, 3 + 2 * 256);

    // Without a word the name of the window is left out, and the line stops after the preposition.
    CLF::LFMessage(nullptr, 1057, LF_NO_SOURCE, 0, nullptr);
    expectLine(u"Выход из ");
    Record(log, 0, 255, 1057, PackedNow());

    CLF::LFMessage1(nullptr, 2048 + 23, 15, 0);
    expectLine(u"FT_Thr: LOW POWER");
    Record(log, 0, 15, 2071, PackedNow());

    // Words the message does not take are not stored.
    CLF::LFMessage1(nullptr, 1035, 14, 2, 8, 9);
    expectLine(u"DataThr:ИМ выключен");
    Record(log, 0, 14, 1035, PackedNow());

    CLF::SetLogType(0); // closes the files
    // With the files closed the event still goes to the window and the debugger. Its line is
    // therefore added to lines directly and not through expectLine, which would also expect it in
    // the text file.
    CLF::LFMessage1(nullptr, 1019, 255, 1, 5);
    lines.push_back(u"Cannot create File 5  | " + Now());

    EXPECT_EQ(File("error.log"), log);
    EXPECT_EQ(File("error.dat"), dat);
    EXPECT_EQ(File("error_log.txt"), txt);

    // The main window gets each line without its final CR LF.
    EXPECT_EQ(Posted(), lines);
    // The debugger output gets each line with its LF.
    ASSERT_EQ(m_debug.size(), lines.size());
    EXPECT_EQ(m_debug[1], lines[1] + u"\n");
}

TEST_F(EventLogTest, AppendsToExistingFilesAndKeepsReadersAbleToRead) {
    fs::create_directories(m_folder);
    // Eight bytes stand for one earlier record, so that opening with truncation would be noticed.
    std::ofstream(m_folder / "error.log", std::ios::binary) << std::string(8, '\x01');
    Open("1"); // binary pair only
    CLF::LFMessage1(nullptr, 1025, LF_NO_SOURCE, 1, 6);
    // 8 old bytes and 8 new ones. The new record starts at byte 8 with its word count of 1.
    const Bytes log = File("error.log");
    ASSERT_EQ(log.size(), 16u);
    EXPECT_EQ(Bytes(log.begin(), log.begin() + 8), Bytes(8, 1));
    EXPECT_EQ(log[8], 1);
    EXPECT_EQ(File("error.dat"), (Bytes{6, 0, 0, 0}));
    EXPECT_FALSE(fs::exists(m_folder / "error_log.txt"));

    // The viewer can open the files while the log holds them.
    HANDLE h = CreateFileW(u"\\SD_CARD\\Korvane\\E1\\error.log", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The reader has to share writing, because the log already has the file open for writing.
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST_F(EventLogTest, LogFileTypeChoosesTheFiles) {
    struct Case {
        // Bit 0 selects the binary pair and bit 1 the text file. 4 has neither bit, and 259 is
        // 0x103, whose low byte is 3.
        const char* value;
        bool binary, text;
    } cases[] = {{"0", false, false}, {"1", true, false}, {"2", false, true}, {"3", true, true}, {"4", false, false},
                 {"259", true, true}}; // only the low byte is tested
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each value starts with a reset log and no folder, so a file from the previous value
        // cannot satisfy the checks.
        CLF::ResetLogState();
        fs::remove_all(m_folder);
        Open(c.value);
        // The event has no words, yet error.dat must still exist: the file depends on the type and
        // not on what is written.
        CLF::LFMessage1(nullptr, 1035, LF_NO_SOURCE, 0);
        EXPECT_EQ(fs::exists(m_folder / "error.log"), c.binary);
        EXPECT_EQ(fs::exists(m_folder / "error.dat"), c.binary);
        EXPECT_EQ(fs::exists(m_folder / "error_log.txt"), c.text);
    }
    CLF::ResetLogState();
    fs::remove_all(m_folder);
    EXPECT_FALSE(CLF::LoadIniData()); // no "default.txt"
}

// The repeat damping as sequences of (pause before, message, word, quiet).
struct Step {
    std::uint64_t pauseMs;
    short number;
    int word;
    // Quiet means nothing new in error.log or at the debugger. The line to the main window is
    // still expected.
    bool quiet;
};

TEST_F(EventLogTest, RepeatDamping) {
    // The pause of a step comes before its event. In the third run 1039 is quiet though it has not
    // occurred before, so damping does not look only for the same number.
    const std::vector<std::vector<Step>> runs = {
        // The same event every second: quiet from the fourth on.
        {{0, 1013, 7, false}, {1000, 1013, 7, false}, {1000, 1013, 7, false}, {1000, 1013, 7, true},
         {1000, 1013, 7, true}},
        // Always-logged events are never quiet.
        {{0, 1025, 1, false}, {10, 1025, 1, false}, {10, 1025, 1, false}, {10, 1025, 1, false}},
        // The opener counts 0; the fifth to seventh events after it repeat.
        {{0, 1002, 1, false}, {1, 1004, 1, false}, {1, 1013, 1, false}, {1, 1017, 1, false},
         {1, 1018, 1, false}, {1, 1023, 1, false}, {1, 1024, 1, false}, {1, 1039, 1, true},
         {1, 1019, 1, false}},
        // A different word is a different event.
        {{0, 1013, 1, false}, {5, 1013, 2, false}, {5, 1013, 3, false}, {5, 1013, 4, false}},
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        SCOPED_TRACE("run " + std::to_string(r));
        // The damping remembers earlier events, so without this reset one run would change the
        // outcome of the next.
        CLF::ResetLogState();
        fs::remove_all(m_folder);
        Open("1");
        for (const Step& s : runs[r]) {
            m_clock.Advance(s.pauseMs);
            const std::size_t before = File("error.log").size();
            const std::size_t debugBefore = DebugCount();
            CLF::LFMessage1(nullptr, s.number, LF_NO_SOURCE, 1, s.word);
            // Comparing two booleans checks both ways: a quiet event that was written fails, and
            // so does a loud one that was not.
            EXPECT_EQ(File("error.log").size() == before, s.quiet) << s.number;
            EXPECT_EQ(DebugCount() == debugBefore, s.quiet) << s.number;
            EXPECT_EQ(Posted().size(), 1u); // posted also when quiet
        }
    }
}

TEST_F(EventLogTest, ARepeatedRunIsSummedUpAfterASilence) {
    Open("3");
    // The first three events are written and the other three damped, which gives the 3 * 8 = 24
    // bytes checked below.
    for (int i = 0; i < 6; ++i) {
        m_clock.Advance(1000);
        CLF::LFMessage1(nullptr, 1013, 14, 1, 7);
    }
    const std::size_t logBefore = File("error.log").size();
    const std::size_t datBefore = File("error.dat").size();
    EXPECT_EQ(logBefore, 3 * 8u);

    // One millisecond past the 100 seconds. The first six lines are then fetched, so that the next
    // Posted() returns only what the seventh event causes.
    m_clock.Advance(100'001);
    Posted();
    // This event brings the summary in place of its own line. The 4 in the text is the three
    // damped events plus this one.
    CLF::LFMessage1(nullptr, 1013, 14, 1, 7);
    const std::u16string line = u"DataThr:Повтор \"Задержка готовности DSP: iPin=1013\" 4 раз за 100 сек | " + Now();
    EXPECT_EQ(Posted(), std::vector<std::u16string>{line});

    Bytes record;
    // The summary is event 1014 with two words, the repeated number and the count. 1013 is 0x03F5,
    // hence the bytes F5 03 00 00.
    Record(record, 2, 14, 1014, PackedNow());
    const Bytes log = File("error.log");
    EXPECT_EQ(Bytes(log.begin() + logBefore, log.end()), record);
    const Bytes dat = File("error.dat");
    EXPECT_EQ(Bytes(dat.begin() + datBefore, dat.end()), (Bytes{0xF5, 0x03, 0, 0, 4, 0, 0, 0}));

    // The viewer rebuilds the same text from the stored record.
    tagLF_StructMessage stored;
    std::memcpy(&stored, record.data(), sizeof stored);
    const int words[2] = {1013, 4};
    CString text;
    CLF::GetLFMessage(&stored, words, text);
    // The time is not part of the rebuilt text: 3 characters for the separator and 17 for the date
    // and time are cut off.
    EXPECT_EQ(std::u16string(static_cast<LPCTSTR>(text)), line.substr(0, line.size() - 20));
}

TEST(EventLogTexts, EventsAndTables) {
    struct Case {
        short number;
        BYTE source;
        // Some words are scaled or looked up before printing: 12 becomes 120 KB, and 4 + 3 * 256
        // names only the window because group 3 has no name there. A repeat record that names 1014
        // itself gets the raw pattern as its text, so the summary does not unfold without end.
        std::vector<int> words;
        const char16_t* expected;
    } cases[] = {
        {1016, 255, {1, 2, 3, 4, 5}, u"PowerErrors I2C: 1  USB: 2 3  REG: 4 5"},
        {1023, 35, {40}, u"Состояние батарей:Батареи ИМ не заряжаются(уровень заряда=40%) "},
        {1040, 255, {0x1F}, u"Критичен уровень зарядки батареи (ALARM_(%)=1f). Подключите внешний источник."},
        {1027, 36, {12, 34}, u"Извне :Объём памяти: Allocated 120 KB, In Use 340 KB."},
        {1056, 255, {4 + 1 * 256}, u"Вход в Просмотр КИ0"},
        {1056, 255, {4 + 3 * 256}, u"Вход в Просмотр"},
        {1056, 255, {3 + 9 * 256}, u"Вход в Отчет"}, // beyond the groups
        {1057, 255, {29}, u"Выход из Г/И"},
        {1057, 255, {30}, u"Выход из "},
        {1285, 10, {}, u"ERROR : waveOutOpen: returned device handle is invalid."},
        // The reason keeps its own full stop before the format's.
        {1280 + 33, 10, {}, u"ERROR : waveOutOpen: returned  : There is another waveform resource still playing.."},
        {1280 + 99, 255, {}, u"ERROR :  returned an unrecognized error code (99).."},
        {2048 + 29, 13, {}, u"FTDI:FTDI ??"},
        {1014, 255, {1037, 2}, u"Повтор \"Memory problem No 1037\" 2 раз за 100 сек"},
        {1014, 255, {1014, 3}, u"Повтор \"Повтор \"%s\" %d раз за %d сек\" 3 раз за 100 сек"},
        {902, 255, {}, u""},
        {1200, 255, {}, u""},      // no table entry
        {-5, 12, {}, u""},         // nor for a negative number
        {1036, 200, {3}, u"Задержка таймера = 3 мсек "}, // unknown source: no prefix
    };
    for (const Case& c : cases) {
        std::vector<int> words = c.words;
        // This form gets a bare pointer and no count. Filling up to five words with zeros keeps
        // formats with more words than the case lists inside the array.
        words.resize(5);
        CString out;
        CLF::GetLFMessage(c.number, c.source, 0, words.data(), out);
        EXPECT_EQ(std::u16string(static_cast<LPCTSTR>(out)), c.expected) << c.number;
    }

    // Unformatted without words; the variadic form reads the words it needs.
    CString out;
    CLF::GetLFMessage(1002, 255, 0, nullptr, out);
    EXPECT_EQ(std::u16string(static_cast<LPCTSTR>(out)), u"FRAME_DATA_OK lParam= %d");
    CLF::GetLFMessage(out, 1001, 16, 1, 99);
    EXPECT_EQ(std::u16string(static_cast<LPCTSTR>(out)),
              u"PrepareOut:Пропуск данных в канале 1 (0-A ;1-B), m_iTimerCounter=99");

    // A stored record reads no more words than it has.
    tagLF_StructMessage record{1, 255, 1016, 0};
    const int one = 8;
    CLF::GetLFMessage(&record, &one, out);
    EXPECT_EQ(std::u16string(static_cast<LPCTSTR>(out)), u"PowerErrors I2C: 8  USB: 0 0  REG: 0 0");
    // With a count of 0 the pointer still leads to an 8, but that value must not show up in the
    // text.
    record = {0, 255, 1056, 0};
    CLF::GetLFMessage(&record, &one, out);
    EXPECT_EQ(std::u16string(static_cast<LPCTSTR>(out)), u"Вход в ");
}

TEST(EventLogTexts, AnyStoredRecordGivesAText) {
    // A damaged "error.log" may hold any number, source and word count.
    const int words[5] = {1014, -1, 0x7FFFFFFF, 1056, 3};
    // Goes through every 16-bit number. The counter is an int because a 16-bit one could never
    // pass 32767 and the loop would not end.
    for (int number = -32768; number <= 32767; ++number) {
        // The count runs from 0 to 7 while only five words are supplied, so the formatter may not
        // take a stored count as the length of the array. The low byte of the number goes through
        // all 256 sources.
        tagLF_StructMessage record{static_cast<BYTE>(number & 7), static_cast<BYTE>(number & 0xFF),
                                   static_cast<SHORT>(number), -1};
        CString out;
        CLF::GetLFMessage(&record, words, out);
        ASSERT_LE(out.GetLength(), 200) << number;
    }
    // The range goes past 16 bits on both sides and includes negative codes. A step of 7 shares no
    // factor with 256, so every low byte still comes up.
    for (int code = -70000; code < 70000; code += 7) {
        tagLF_StructMessage record{1, 255, LF_WINDOW_ENTER, 0};
        CString out;
        CLF::GetLFMessage(&record, &code, out);
        ASSERT_EQ(out.Left(7), CString(u"Вход в ")) << code;
    }
}

TEST(EventLogTexts, Sources) {
    EXPECT_EQ(CLF::GetLogSourceElements(), 37);
    const tagSourceStruct e = CLF::GetLogSourceElement(30);
    EXPECT_EQ(e.bNumber, 30);
    EXPECT_EQ(e.bZero, 0);
    EXPECT_EQ(std::u16string(e.szName), u"FT_SetupMPSSE  -Write");
    // The valid indexes are 0 to 36. One past the end and -1 both give a stand-by entry, with
    // number 255 or an empty name, and not a read outside the table.
    EXPECT_EQ(CLF::GetLogSourceElement(37).bNumber, 255);
    EXPECT_EQ(CLF::GetLogSourceElement(-1).szName[0], 0);

    EXPECT_EQ(CLF::fSourceNumber(u"waveOutOpen"), 10);
    // The search is exact: case matters, and the trailing space in the next name belongs to it. No
    // match and a null name both give 255.
    EXPECT_EQ(CLF::fSourceNumber(u"waveoutopen"), 255);
    EXPECT_EQ(CLF::fSourceNumber(u"Извне "), 36);
    EXPECT_EQ(CLF::fSourceNumber(nullptr), 255);

    CString name(u"x");
    CLF::GetSource(12, name);
    // The name is used as it stands, with its %d unformatted, and a colon is added. Source 255
    // must clear the old string, not keep it.
    EXPECT_EQ(std::u16string(static_cast<LPCTSTR>(name)), u"waveOutWrite nBl==%d:");
    CLF::GetSource(255, name);
    EXPECT_TRUE(name.IsEmpty());
}

// Events from several threads: every record keeps its own words and every
// text line stays whole.
TEST_F(EventLogTest, ThreadsKeepRecordsAndLinesWhole) {
    Open("3");
    constexpr int kThreads = 4, kEvents = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // The thread number is both the source and words 0, 2 and 4, and the event index is
            // words 1 and 3. Words mixed from two events would then disagree within a record.
            for (int i = 0; i < kEvents; ++i)
                CLF::LFMessage1(nullptr, 1016, static_cast<BYTE>(t), 5, t, i, t, i, t);
        });
    for (std::thread& t : threads)
        t.join();

    // Always-0 events damp each other; whatever was written must be whole.
    const Bytes log = File("error.log");
    const Bytes dat = File("error.dat");
    ASSERT_EQ(log.size() % 8, 0u);
    // Each record has five words of 4 bytes, so record r owns the 20 bytes from r * 20. If one
    // thread's record and words were parted by another's, the checks in the loop would fail.
    ASSERT_EQ(dat.size(), log.size() / 8 * 20);
    for (std::size_t r = 0; r < log.size() / 8; ++r) {
        const unsigned char* w = dat.data() + r * 20;
        EXPECT_EQ(log[r * 8], 5);
        EXPECT_EQ(log[r * 8 + 1], w[0]);                   // source = first word
        EXPECT_EQ(std::memcmp(w, w + 8, 4), 0);            // t
        EXPECT_EQ(std::memcmp(w + 4, w + 12, 4), 0);       // i
    }
    const Bytes txt = File("error_log.txt");
    const std::string text(txt.begin(), txt.end());
    std::size_t lines = 0;
    // The search moves on by 2 to pass the CR LF just found. This text has no line break of its
    // own, so the breaks must equal the records; damping leaves both files short by the same
    // events.
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2)
        ++lines;
    EXPECT_EQ(lines, log.size() / 8);
    // Frees the text copies still waiting in the queue.
    Posted();
}

} // namespace
