// The stand-in with its event log on (--log): it logs the recording's start
// and stop, the windows log their entry and exit, and a windowed run ends
// after its seconds even with a window in its modal run.
#include "../HostWindowedRun.h"

#include "Address.h"
#include "LF.h"

#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Runs the host program for five stepped seconds with logging on, once without windows and once
// with the tables window opened, then checks the log it left on disk. ReadLog joins the fixed-size
// records of one file with the words of the other, and the test compares the order of message
// codes and the word counts. The log is read after the host is destroyed but while the temporary
// roots still exist.
struct LogRecord {
    tagLF_StructMessage record;
    std::vector<int> words;
};

// A file that cannot be opened gives an empty vector, so a missing log shows up as zero records.
std::vector<char> ReadFile(const char16_t* name) {
    const CString path = CAddress::KORVANE_FOLDER() + u"\\" + name;
    std::ifstream in(q5::MapPath(std::u16string_view(path)), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The records of "error.log" with their words from "error.dat".
std::vector<LogRecord> ReadLog() {
    const std::vector<char> log = ReadFile(u"error.log"), dat = ReadFile(u"error.dat");
    std::vector<LogRecord> records;
    // Runs on across records, because the position of a record's words follows only from the
    // bCount of those before it: after a START with 2 words, the next record's words begin at
    // index 2.
    std::size_t word = 0;
    // An incomplete record at the end of the file is dropped.
    for (std::size_t at = 0; at + sizeof(tagLF_StructMessage) <= log.size(); at += sizeof(tagLF_StructMessage)) {
        LogRecord r;
        std::memcpy(&r.record, log.data() + at, sizeof r.record);
        // When the data file is too short the record keeps fewer words than bCount, which the size
        // checks in the test then reveal.
        for (int i = 0; i < r.record.bCount && (word + 1) * sizeof(int) <= dat.size(); ++i, ++word) {
            int w = 0;
            std::memcpy(&w, dat.data() + word * sizeof(int), sizeof w);
            r.words.push_back(w);
        }
        records.push_back(r);
    }
    return records;
}

TEST(HostLog, RecordingLogsItsStartAndStopAndTheOpenWindowEndsWithIt) {
    struct Case {
        const char* what;
        bool windowed;
        std::vector<short> logged;
    };
    const Case cases[] = {
        {"without windows", false, {1008, 1011}},
        {"the result tables open to the end", true, {1008, LF_WINDOW_ENTER, LF_WINDOW_EXIT, 1011}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        q5::test::TempRoots roots;
        roots.CreateCard();
        q5::SetScreenSize(640, 480);
        q5host::CHostFonts fonts;
        fonts.Create(q5host::OneFace(u"Q5 Test Fixed"));
        std::unique_ptr<q5host::CHostMainScreen> screen;
        UINT openAtLastSecond = 0;
        q5host::HostOptions options = q5host::SteppedOptions(5);
        options.log = true;
        options.onSecond = [&](int second) {
            // Sampled during the run, since the window is expected to be gone once Run returns.
            if (second == 4 && screen)
                openAtLastSecond = screen->OpenCommand();
            // A run that went on past its seconds: the test closes the window.
            if (second >= 7 && screen && screen->OpenWindow())
                ::PostMessage(screen->OpenWindow()->m_hWnd, WM_CLOSE, 0, 0);
        };
        if (c.windowed)
            options.mainWindow = [&](q5::WindowHandler& host, CGlobals& g) {
                fonts.Install(g);
                screen = std::make_unique<q5host::CHostMainScreen>(&g, &host);
                // The command is posted, not sent, so this callback can return the main window
                // before the tables window starts its modal run.
                const HWND main = screen->CreateScreen();
                ::PostMessage(main, WM_COMMAND, q5host::WindowCommandOf("tables"), 0);
                return main;
            };
        q5host::HostResult result;
        {
            q5host::CHostProgram host(options);
            result = host.Run();
        }
        const std::vector<LogRecord> records = ReadLog();
        // The log state is static and outlives the host, so it is reset before the next case.
        CLF::ResetLogState();

        EXPECT_TRUE(result.ok) << q5host::Utf8(result.error);
        EXPECT_EQ(result.secondsStored, 5);
        if (c.windowed) {
            EXPECT_EQ(openAtLastSecond, UINT(ID_TABLES_WND)) << "the window was open when the seconds ended";
            ASSERT_TRUE(screen);
            EXPECT_EQ(screen->OpenWindow(), nullptr);
        }
        std::vector<short> logged;
        for (const LogRecord& r : records)
            logged.push_back(r.record.sMessage);
        EXPECT_EQ(logged, c.logged);
        // Stops here on a mismatch, which keeps front() and back() off an empty vector.
        ASSERT_EQ(records.size(), c.logged.size());
        // START carries the program's version, STOP the seconds stored.
        EXPECT_EQ(records.front().words.size(), 2u);
        ASSERT_EQ(records.back().words.size(), 4u);
        EXPECT_EQ(records.back().words[0], 5);
        screen.reset();
    }
}

} // namespace
