// The P.862 row cells, the header texts and the battery messages of CGlobals.
#include "globals_host.h"

#include "CL.h"
#include "CommonFTDI.h"
#include "EngineMessages.h"
#include "LF.h"
#include "PowerFrame.h"
#include "PowerShare.h"
#include "HalbrikBlock.h"
#include "PM_pesq.h"
#include "StopFrame.h"

#include <platform/clock.h>
#include <platform/codepage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the row into plain strings, so that a whole row can be compared with one expected vector
// in a single check, order included.
std::vector<std::u16string> Cells(const CArray<CString, CString>& row) {
    std::vector<std::u16string> out;
    for (INT_PTR i = 0; i < row.GetSize(); ++i)
        out.emplace_back(LPCTSTR(row[i]));
    return out;
}

// A short P.862 result as bytes: scores, delays, errors, losses, second,
// name, marker codes and length at their offsets.
struct ShortResult {
    // Zero-filled, so a field a test doesn't set reads as 0 and a text shorter than its field is
    // followed by zero bytes.
    BYTE bytes[64] = {};
    // The offset is in bytes and isn't checked: at plus the size of v must stay within 64. The
    // type of v decides how many bytes are written, hence the explicit 4.125f and std::int32_t at
    // the calls.
    template <class T> void Put(std::size_t at, T v) { std::memcpy(bytes + at, &v, sizeof v); }
    const tagP862_SHORTRESULT* Get() const { return reinterpret_cast<const tagP862_SHORTRESULT*>(bytes); }
};

} // namespace

// Get862Record appends to the row it is given and does not empty it. The name cell is 12
// characters wide, and numbers are padded on the left. A value of 999.99 still prints as it is,
// while 1000.0 becomes ">999.99" in the same seven characters.
TEST(P862Rows, SevenCellsOfAShortResult) {
    GlobalsHost h;
    struct Case {
        const char* name;
        const char* ref; // up to 12 bytes
        float range;
        std::vector<std::u16string> cells;
    };
    const Case cases[] = {
        {"a short name right-aligned", "abc", 999.99f,
         {u"         abc", u" 4.125", u" 3.500", u" 999.99", u"  12.50", u"  1.000", u"  0.250"}},
        {"twelve filled bytes as they stand", "ABCDEFGHIJKL", 1000.0f,
         {u"ABCDEFGHIJKL", u" 4.125", u" 3.500", u">999.99", u"  12.50", u"  1.000", u"  0.250"}},
    };
    for (const Case& c : cases) {
        // A new block for each case, so that the twelve-byte name of one case can't remain behind
        // a shorter one.
        ShortResult r;
        r.Put(0, 4.125f);
        r.Put(4, 3.5f);
        r.Put(8, c.range);
        r.Put(12, 12.5f);
        r.Put(20, 1.0f);
        r.Put(24, 0.25f);
        // Copied without a terminator. "abc" is ended by the zero bytes after it, but
        // "ABCDEFGHIJKL" fills bytes 32 to 43 completely, so the reader has to stop at the field's
        // length.
        std::memcpy(r.bytes + 32, c.ref, std::strlen(c.ref));
        CArray<CString, CString> row;
        row.Add(CString(_T("kept")));
        h.g.Get862Record(r.Get(), row);
        auto cells = Cells(row);
        // One cell that was there before plus seven new ones. The first is then dropped, so the
        // comparison covers just what the call added.
        ASSERT_EQ(cells.size(), 8u) << c.name;
        cells.erase(cells.begin());
        EXPECT_EQ(cells, c.cells) << c.name;
    }
    // A null result adds no cells in either method, even with all five flags set.
    CArray<CString, CString> row;
    h.g.Get862Record(nullptr, row);
    h.g.GetAdd862Record(nullptr, row, 0x1F);
    EXPECT_EQ(row.GetSize(), 0);
}

// The flags choose which cells are added, and the chosen ones keep their order. 0x1F gives all
// eight cells; 0x06 leaves the port, the time slot and the time, without the "КИ" label, the date,
// the markers and the length.
TEST(P862Rows, AdditionalCellsByFlags) {
    // Pins the time zone, so the expected date and time don't depend on the machine that runs the
    // test.
    q5::test::ScopedTimeZone utc;
    GlobalsHost h;
    h.g.m_Mode = 1;
    h.source.m_TwoCanalData.snd.sRcCanal = 2;
    h.source.m_TwoCanalData.snd.sRcTS = 5;
    // The date and time cells are this start plus the result's second: 09:00:00 plus 65 s gives
    // 09:01:05.
    h.liveStart = SYSTEMTIME{2026, 3, 0, 14, 9, 0, 0, 0};
    ShortResult r;
    r.Put(28, std::int32_t(65));
    // Two and three characters without a terminator; the zeroed bytes behind them end the text. In
    // the cells both are padded on the left to four characters.
    std::memcpy(r.bytes + 44, "0U", 2);
    std::memcpy(r.bytes + 48, "-5U", 3);
    // The length cell divides by 8000: 64000 becomes 8.0.
    r.Put(52, std::int32_t(64000));
    CArray<CString, CString> row;
    h.g.GetAdd862Record(r.Get(), row, 0x1F);
    const std::vector<std::u16string> want = {u" B ", u"КИ", u" 5 ", u"14/03/26", u"09:01:05", u"  0U", u" -5U", u"  8.0c"};
    EXPECT_EQ(Cells(row), want);
    CArray<CString, CString> some;
    h.g.GetAdd862Record(r.Get(), some, 0x06);
    const std::vector<std::u16string> want2 = {u" B ", u" 5 ", u"09:01:05"};
    EXPECT_EQ(Cells(some), want2);
}

// The header shows the clock, the recording's own time or the held stop frame. With m_LiveSec at
// 60 and a start of 10:00:00 the text is 10:00:59, so the seconds already counted less one are
// added here. GetCurrentSysTime, by contrast, adds the full count.
TEST(HeaderTexts, ClockRecordingOrHeldStopFrame) {
    q5::test::ScopedTimeZone utc;
    // The second argument is the wall time in milliseconds since 1970. It stands still during the
    // test, so the clock cases can expect an exact second.
    q5::ScopedManualClock clock(1000, 1767258000000); // 2026-01-01 09:00:00 UTC
    GlobalsHost h;
    CStopFrame frame;
    frame.Load();
    h.g.m_pStopFrame = &frame;
    h.g.m_Mode = 1;
    h.liveStart = SYSTEMTIME{2026, 1, 0, 1, 10, 0, 0, 0};
    h.g.m_LiveSec = 60;
    struct Case {
        const char* name;
        BYTE recording, kind;
        bool held;
        std::u16string want;
    };
    // The frame is shared by the cases and the loop doesn't release it once held. The held case
    // therefore has to stay last, or those after it would start with a held frame.
    const Case cases[] = {
        {"not recording: the clock", 0, 1, false, u"01/01/26 09:00:00"},
        {"recording: the recording's second", 2, 1, false, u"01/01/26 10:00:59"},
        {"a jitter kind: the clock", 2, 4, false, u"01/01/26 09:00:00"},
        {"held: the stop frame with its mark", 2, 1, true, u"01/01/26 11:22:33 \u25CF"},
    };
    for (const Case& c : cases) {
        h.g.m_Recording = c.recording;
        h.Kind(c.kind);
        // The held text is the header's own time, 11:22:33, with the mark appended; iSec, here 5,
        // is not added to it.
        if (c.held) {
            tagSTOPFRAME_HeaderS head{};
            head.st = SYSTEMTIME{2026, 1, 0, 1, 11, 22, 33, 0};
            head.iSec = 5;
            frame.StartStopFrame(&head);
            frame.StopWrite(true);
        }
        CString out;
        h.g.GetDateTimeForStatic(out);
        EXPECT_EQ(std::u16string(LPCTSTR(out)), c.want) << c.name;
    }
}

// ---- P.862 snapshots -----------------------------------------------------------------------

namespace {

// A P.862 result block with a valid header, the second at bytes 28..31 and
// its name field (bytes 32..43) filled with 0xEE.
struct P862Host : GlobalsHost {
    std::vector<BYTE> result = std::vector<BYTE>(15256, 0);
    // The three counts are what make the header valid. The name field gets 0xEE instead of zeros,
    // so that bytes a snapshot leaves alone can be told from bytes it writes. The global object
    // receives a raw pointer into the vector's storage, so result must not be resized afterwards.
    explicit P862Host(std::int32_t second) {
        liveStart = SYSTEMTIME{2026, 1, 0, 1, 10, 0, 0, 0};
        auto* r = reinterpret_cast<tagP862_RESULT*>(result.data());
        r->iCountC = halbrik::kHistBins;
        r->iCountA = halbrik::kFreqBins;
        r->iCountB = 0;
        Second(second);
        std::memset(result.data() + 32, 0xEE, 12);
        g.m_pP862Result = result.data();
        g.m_P862Files.Add(CString(u"Длинное_имя_эталона")); // 19 characters
        g.m_P862Files.Add(CString(u"abc"));
    }
    void Second(std::int32_t s) { std::memcpy(result.data() + 28, &s, 4); }
    // The byte is the index of the reference in m_P862Files: 0 is the long name, 1 is "abc", and 2
    // has no entry.
    void Chosen(BYTE i) { reinterpret_cast<BYTE*>(&source.m_TwoCanalData)[19] = i; }
    // Takes all 12 raw bytes, since the field has no terminator and its untouched tail is part of
    // what is checked.
    std::string Name() const { return std::string(reinterpret_cast<const char*>(result.data()) + 32, 12); }
};

} // namespace

// The reference name goes in with at most 11 characters of code page 1251,
// no terminator, the rest of the field kept; an unknown number leaves it.
TEST(P862Snapshots, ReferenceNameOfAtMostElevenCharacters) {
    // Eleven characters make eleven bytes in this code page, and the twelfth byte must still be
    // the 0xEE it was filled with.
    const std::string longName = q5::ToCp1251(u"Длинное_имя") + "\xEE";
    // Both snapshot methods must treat the name field alike.
    for (bool small : {true, false}) {
        SCOPED_TRACE(small ? "MakeSmallPhotoP862" : "MakePhotoP862");
        P862Host h(40);
        h.Chosen(0);
        small ? h.g.MakeSmallPhotoP862() : h.g.MakePhotoP862();
        EXPECT_EQ(h.Name(), longName);
        // Refilled before each further call; otherwise the rest of the long name would stand
        // behind "abc", and a name left from the call before could pass for a new one.
        std::memset(h.result.data() + 32, 0xEE, 12);
        h.Chosen(1);
        small ? h.g.MakeSmallPhotoP862() : h.g.MakePhotoP862();
        EXPECT_EQ(h.Name(), std::string("abc") + std::string(9, '\xEE'));
        std::memset(h.result.data() + 32, 0xEE, 12);
        h.Chosen(2);
        small ? h.g.MakeSmallPhotoP862() : h.g.MakePhotoP862();
        EXPECT_EQ(h.Name(), std::string(12, '\xEE'));
    }
}

// The snapshot command applies while recording to a valid result not yet
// kept; keeping it hides the command until a result of another second.
TEST(P862Snapshots, HiddenUntilANewResultArrives) {
    // HidePhotoP862 answers 1 to hide the command and 0 to offer it. MakePhotoP862 notes the
    // result's second in m_P862PhotoSec, and an equal second means already kept: 40 against 40
    // hides, 41 against 40 offers again.
    P862Host h(40);
    h.g.m_Recording = 1;
    EXPECT_EQ(h.g.HidePhotoP862(), 1) << "not recording in the stored-record mode";
    h.g.m_Recording = 2;
    EXPECT_EQ(h.g.HidePhotoP862(), 0);
    h.g.MakePhotoP862();
    EXPECT_EQ(h.g.m_P862PhotoSec, 40);
    EXPECT_EQ(h.g.HidePhotoP862(), 1) << "this result is kept";
    h.Second(41);
    EXPECT_EQ(h.g.HidePhotoP862(), 0);
    h.g.ClearP862Buf();
    EXPECT_EQ(h.g.HidePhotoP862(), 1) << "no valid header";
}

// ClearP862Buf empties the 128-byte header only; a spectrum snapshot needs a
// recording and takes the stop frame's second.
TEST(P862Snapshots, ClearTheHeaderAndSpectrumSnapshotSecond) {
    P862Host h(40);
    // A nonzero fill throughout, so that both the cleared header and the untouched rest after byte
    // 128 can be seen.
    std::fill(h.result.begin(), h.result.end(), BYTE(0xAB));
    h.g.ClearP862Buf();
    EXPECT_TRUE(std::all_of(h.result.begin(), h.result.begin() + 128, [](BYTE b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(h.result.begin() + 128, h.result.end(), [](BYTE b) { return b == 0xAB; }));

    CStopFrame frame;
    frame.Load();
    h.g.m_pStopFrame = &frame;
    tagSTOPFRAME_HeaderS head{};
    head.iSec = 7;
    frame.StartStopFrame(&head);
    frame.StopWrite(true);
    h.g.PhotoSpecrtSgn();
    EXPECT_EQ(h.g.m_PhotoSec, -1) << "nothing without a recording";
    // Setting the live folder is the one change between the two calls, so it is the folder that
    // lets the snapshot through; this test doesn't touch m_Recording.
    h.g.m_LiveFolder = u"\\SD_CARD\\Korvane\\E1\\DATA\\L\\";
    h.g.PhotoSpecrtSgn();
    EXPECT_EQ(h.g.m_PhotoSec, 7);
}

// ---- Battery messages ---------------------------------------------------------------------

namespace {

// A manual clock whose pauses pass at once.
class PassingClock : public q5::ManualClock {
public:
    // Installs itself as the process-wide clock and takes itself out again when destroyed. Tests
    // declare it before the host, so it outlives the objects that may read it.
    PassingClock() { q5::SetClock(this); }
    ~PassingClock() override { q5::SetClock(nullptr); }
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

// A main window that records the boxes and log lines posted to it. The records are static because
// the window procedure is a plain function without an object, so just one such window should exist
// at a time.
struct MainWindow {
    static inline std::vector<std::u16string> s_boxes;
    static inline int s_logLines = 0;
    HWND hwnd = nullptr;
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_MESSAGE_BOX) {
            EXPECT_EQ(w, WPARAM(64));
            s_boxes.emplace_back(reinterpret_cast<const TCHAR*>(l));
        }
        if (m == WM_LOG_LINE)
            ++s_logLines;
        // The text arrives as an array that the receiver owns. It is freed here, after the copy
        // above has been made, and for log lines too, although those are merely counted.
        if (m == WM_MESSAGE_BOX || m == WM_LOG_LINE)
            delete[] reinterpret_cast<TCHAR*>(l);
        return ::DefWindowProc(h, m, w, l);
    }
    // The static records outlive each window, so they are emptied before this one starts to
    // receive.
    MainWindow() {
        s_boxes.clear();
        s_logLines = 0;
        hwnd = q5::CreateWindowHandle(&Proc, u"Main");
        q5::SetMainWindow(hwnd);
    }
    ~MainWindow() {
        // Destroying a window discards the messages still queued for it, and their texts would
        // then not be freed. So the queue is emptied first.
        Pump();
        q5::SetMainWindow(nullptr);
        ::DestroyWindow(hwnd);
    }
    void Pump() {
        MSG msg;
        // Runs until the queue is empty, so messages posted by a handler during the loop are
        // delivered as well.
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessage(&msg);
    }
};

} // namespace

TEST(BatteryMessages, LoggedAlwaysShownWhenSerious) {
    PassingClock clock;
    GlobalsHost h;
    CLF::ResetLogState();
    MainWindow main;
    struct Case {
        DWORD number;
        BYTE kind;
        WORD mcu;
        int value;
        bool logged;
        const char16_t* box; // null: no box
    };
    // 1040 is shown with kind 3 but merely logged with kind 1. The numbers in the texts are
    // hexadecimal: a charge of 42 appears as 2a, and the value 0x1234 as 1234.
    const Case cases[] = {
        {1039, 3, 0x1000, 0, true, nullptr},
        {1040, 1, 0x1000, 0, true, nullptr},
        {1040, 3, 0x1000, 0, true, u"Критичен уровень зарядки батареи (ALARM_(%)=2a). Подключите внешний источник."},
        {1038, 0, 0x1000, 0, true, u"Напряжение питания ИМ ниже нормы. ИМ будет выключен."},
        {1041, 3, 0x2000, 0x1234, true, u"Батарея разряжена(ALARM_=1234). Программа будет выключена."},
        {1038, 0, 0x2000, 0, false, nullptr}, // another microcontroller passes only 1041
    };
    for (const Case& c : cases) {
        // The microcontroller version and the charge are not arguments of BatteryMessageAll; they
        // reach it through the power tank, so the frame has to be added before the call.
        tagPowerFrame f{};
        f.usPresent = 1;
        f.usMCUVers = c.mcu;
        f.usCharge = 42;
        h.g.m_PowerTank.AddPowerFrame(&f);
        // Delivers what is still queued before the records are cleared, so that the counts below
        // belong to this one call.
        main.Pump();
        MainWindow::s_boxes.clear();
        MainWindow::s_logLines = 0;
        CLF::ResetLogState();
        h.g.BatteryMessageAll(c.number, c.kind, c.value);
        main.Pump();
        EXPECT_EQ(MainWindow::s_logLines > 0, c.logged) << c.number;
        if (c.box) {
            ASSERT_EQ(MainWindow::s_boxes.size(), 1u) << c.number;
            EXPECT_EQ(MainWindow::s_boxes[0], c.box);
        } else {
            EXPECT_TRUE(MainWindow::s_boxes.empty()) << c.number;
        }
    }
    CLF::ResetLogState();
}

namespace {
// The window procedure has no object of its own, so the test hands it the global object through
// this pointer.
CGlobals* g_road = nullptr;
std::vector<std::u16string> g_roadBoxes;
LRESULT RoadProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The message number travels in wParam and a plain number in lParam. A nonzero value is passed
    // on as kind 3, the kind with which 1040 is shown. Since this lParam is no pointer, it must
    // stay out of the delete below.
    if (m == WM_FTDI_POWER && g_road)
        g_road->BatteryMessageAll(DWORD(w), l ? 3 : 0, int(l));
    if (m == WM_MESSAGE_BOX)
        g_roadBoxes.emplace_back(reinterpret_cast<const TCHAR*>(l));
    if (m == WM_MESSAGE_BOX || m == WM_LOG_LINE)
        delete[] reinterpret_cast<TCHAR*>(l);
    return ::DefWindowProc(h, m, w, l);
}
} // namespace

// The power manager's state 0 with a reason set: the library posts 1040 to
// a null target, which reaches the acquisition owner, whose handler shows it.
TEST(BatteryMessages, PowerShareAlarmReachesTheOwnerAndIsShown) {
    PassingClock clock;
    GlobalsHost h;
    CLF::ResetLogState();
    HWND owner = q5::CreateWindowHandle(&RoadProc, u"Owner");
    // One window plays both parts: it receives the power message as acquisition owner and the
    // resulting box as main window. It is set before the opening, after which the registry is
    // expected to name it as owner.
    q5::SetMainWindow(owner);
    g_road = &h.g;
    g_roadBoxes.clear();
    // The owner as the registry knows it after an opening, wanting the power messages.
    CommonFTDI::ThreadOps ops;
    // No acquisition thread is started; the registry merely records the opening.
    ops.create = [](tagOpenFTDIStruct&) -> CWinThread* { return nullptr; };
    CommonFTDI::SetThreadOps(ops);
    tagOpenFTDIStruct open{};
    open.bOk = 1;
    CommonFTDI::_OpenThreadM(&open);
    // One wanted message; the remaining entries are zero.
    const std::uint32_t wanted[CommonFTDI::kMessCount] = {WM_FTDI_POWER};
    CommonFTDI::UpdateFromFTDIMessageListM(0, wanted);
    ASSERT_EQ(CommonFTDI::GetOwnerWindow(), owner);

    tagPowerFrame f{};
    f.usPresent = 1;
    f.usMCUVers = 0x1000;
    f.usCharge = 5;
    f.usStatus = 0x0001;
    h.g.m_PowerTank.AddPowerFrame(&f);
    // The test takes the power manager's part: it creates the named block and fills in state and
    // reason before the library's side is opened and checked.
    HANDLE manager =
        ::CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, power_share::kSize, u"PowerControlMap");
    ASSERT_NE(manager, nullptr);
    auto* block = static_cast<BYTE*>(::MapViewOfFile(manager, FILE_MAP_ALL_ACCESS, 0, 0, power_share::kSize));
    ASSERT_NE(block, nullptr);
    block[power_share::kState] = 0;
    block[power_share::kReason] = 7;
    FirstOpenPowerShare();
    EXPECT_TRUE(CheckSharePowerMessages(&f));
    MSG msg;
    // Two steps pass through this one loop: the power message reaches RoadProc, whose call posts
    // the box, and the box is then delivered too.
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessage(&msg);
    ASSERT_EQ(g_roadBoxes.size(), 1u);
    EXPECT_EQ(g_roadBoxes[0], u"Критичен уровень зарядки батареи (ALARM_(%)=5). Подключите внешний источник.");

    // The library's side is closed before the test gives up its own view and handle of the block.
    FinalClosePowerShare(true);
    ::UnmapViewOfFile(block);
    ::CloseHandle(manager);
    // The host is destroyed when the test ends, so the pointer is cleared first and a late power
    // message finds nothing to call. The registry, the thread functions and the main window are
    // shared by the whole process and are put back for the tests that follow.
    g_road = nullptr;
    CommonFTDI::ResetRegistry();
    CommonFTDI::SetThreadOps(CommonFTDI::DefaultThreadOps());
    q5::SetMainWindow(nullptr);
    ::DestroyWindow(owner);
    CLF::ResetLogState();
}
