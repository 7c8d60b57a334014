// The diagram view over a stored session of crafted voice-channel records:
// what each diagram shows, the pair selector, the record chooser, the keys,
// the state kept between openings, its commands, and pictures of it drawn
// with the fixed-metric test face.
#include "p862test_records.h"
#include "DiagramShot.h"

#include "P862Test.h"
#include "P862TestResources.h"

#include "CL.h"
#include "CanalData.h"
#include "ColorText.h"
#include "GeneralReg.h"
#include "Globals.h"
#include "HorzGraphVert.h"
#include "MainSource.h"
#include "ObjectStore.h"
#include "PaintKinds.h"
#include "VoiceStore.h"

#include <platform/clock.h>
#include <platform/gdiobj.h>
#include <platform/hwnd.h>
#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/reference_image.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace p862test;

namespace {

// Drives the real diagram window over a session written to temporary folders and checks what it
// displays. The fixture builds the globals, Store writes records and set-up history as files and
// loads them back, and Open creates the window on the record that g->m_SelRecord names, so that
// index has to be set first. Posted messages reach the window when this loop runs, which is why
// the helpers call it after posting keys or moving the window. The fixture owns one view at a
// time, and a reference from Open ends with Close.
void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        bool taken = false;
        // PreTranslateMessage is offered to the target window and then up through its parents. The
        // first to take the message ends its way, and it is neither translated nor dispatched.
        // Handles without a permanent CWnd are stepped over.
        for (HWND h = m.hwnd; h && !taken; h = GetParent(h))
            if (CWnd* wnd = CWnd::FromHandlePermanent(h)) taken = wnd->PreTranslateMessage(&m);
        if (!taken) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
}

// The frames' button pictures, as the instrument's programs have them.
void RegisterButtonPictures() {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(Q5_TEST_DATA_DIR) / "../../../../../instrument/host/resources/bitmaps";
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        // The leading digits of the file name are the resource id. The digit test has to come
        // before std::stoi, which throws on a name that starts with none.
        if (e.path().extension() == ".bmp" && !name.empty() &&
            std::isdigit(static_cast<unsigned char>(name[0])))
            q5::RegisterBitmapResourceFile(UINT(std::stoi(name)), e.path().string());
    }
}

// The set-up in force from a second on: receive port (1 A, 2 B), slot, signal.
struct SoundSetup {
    // A record falls under the latest entry that is not after it: with entries at 0, 25 and 55, a
    // record at second 30 takes the one from 25.
    int second;
    // Signal 6 is the speech-quality test; the sessions here use 3 for the sine.
    int port, slot, signal;
};

// A manual clock on which every sleep passes at once (the graph frames
// pause after each notification).
class InstantSleepClock : public q5::ManualClock {
public:
    // Installs itself as the global clock for as long as it lives. The fixture holds one per test,
    // so no test depends on real time.
    InstantSleepClock() { q5::SetClock(this); }
    ~InstantSleepClock() override { q5::SetClock(nullptr); }
    // A sleep counts as elapsed time, so a pause inside a frame uses up part of the 150 ms key
    // interval.
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

// Members are destroyed in reverse order of declaration, so g, which points to source, reg and the
// fonts, goes before them. TearDown frees the view and the store earlier still, since both were
// given pointers from g.
class P862View : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed screen size keeps window placement and column counts the same on every run.
        q5::SetScreenSize(1280, 1024);
        RegisterP862TestResources();
        RegisterButtonPictures();
        // These three states belong to classes, not objects, and would otherwise carry over from
        // one test to the next in the same process.
        CP862Test::ResetSharedState();
        CHorzGraphVert::ResetScrollGate();
        CPaintBase::ResetMoveStamp();
        g = std::make_unique<CGlobals>(&source);
        g->m_pGeneralReg = &reg;
        g->m_Mode = 4;
        // The source reads the mode through this pointer and the store gets the same one, so both
        // follow g->m_Mode.
        source.m_pMode = &g->m_Mode;
        g->m_Colors = {RGB(255, 255, 0), RGB(0, 255, 0), RGB(0, 0, 160), RGB(160, 0, 0)};
        g->m_BackColors[0] = RGB(0, 0, 64);
        g->m_BackColors[1] = RGB(255, 255, 255);
        // The five fonts share one test face and size, so text widths and pictures do not depend
        // on installed fonts.
        for (CFont* f : {&plot, &value, &main, &report, &row})
            f->CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Q5 Test Fixed");
        g->m_pFontPlot = &plot;
        g->m_pFontValue = &value;
        g->m_pFontMain = &main;
        g->m_pFontReport = &report;
        g->m_pFontRow = &row;
    }
    void TearDown() override {
        // The window goes before its object, and the global pointer is cleared before the store it
        // names is freed. Pump then empties the queue while g still exists.
        if (view && view->m_hWnd) view->DestroyWindow();
        view.reset();
        g->m_pSpectrSgn = nullptr;
        store.reset();
        Pump();
        g.reset();
    }
    void WriteBytes(const CString& path, const std::vector<BYTE>& bytes) {
        // MapPath turns the Windows-style path into one on the host. Binary mode keeps the bytes
        // from being translated.
        std::ofstream out(q5::MapPath(std::u16string_view(LPCTSTR(path))), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The session: the records and the set-up history.
    void Store(const std::vector<std::vector<BYTE>>& records, const std::vector<SoundSetup>& setups) {
        CL::MyCreateDirectory(folder);
        // SpectrSgn.dat begins with a 4-byte record count; the records follow end to end.
        std::vector<BYTE> file(4, 0);
        const std::uint32_t count = std::uint32_t(records.size());
        std::memcpy(file.data(), &count, 4);
        for (const auto& r : records)
            file.insert(file.end(), r.begin(), r.end());
        WriteBytes(folder + u"SpectrSgn.dat", file);
        std::vector<BYTE> history;
        for (const SoundSetup& s : setups) {
            tagTwoCanalData t{};
            t.iSec = s.second;
            t.bChange = 16;
            t.snd.sRcCanal = std::int16_t(s.port);
            t.snd.sRcTS = std::int16_t(s.slot);
            t.snd.cSignal = std::int8_t(s.signal);
            // The structure is written byte for byte as it lies in memory, so the loader has to
            // share its layout.
            const BYTE* b = reinterpret_cast<const BYTE*>(&t);
            history.insert(history.end(), b, b + sizeof t);
        }
        WriteBytes(folder + u"TwoCanalData.dat", history);
        // A failed ASSERT leaves this function alone; the calling test goes on.
        ASSERT_TRUE(source.LoadTwoCanalData(folder + u"TwoCanalData.dat", 4));
        store = std::make_unique<CSpectrSgn>();
        store->m_pMode = &g->m_Mode;
        store->LoadSavedSpectr(folder);
        ASSERT_EQ(store->GetRecordsCount(), int(records.size()));
        g->m_SessionFolder = folder;
        g->m_pSpectrSgn = store.get();
    }
    // A sine record at second 10, then two tests: at 30 on port A slot 5,
    // at 60 on port B slot 17.
    void StoreTypical() {
        // The bytes are those of an ordinary test. What makes this record a sine is signal 3 in
        // the set-up in force at second 10.
        TestSpec sine = TypicalSpec();
        sine.second = 10;
        TestSpec a = TypicalSpec(1200);
        a.second = 30;
        TestSpec b = TypicalSpec(300);
        b.second = 60;
        b.lq = 2.25f;
        b.mos = 2.5f;
        // The delays become -100 to -345 ms, so the largest magnitude is a negative one. Frames
        // without a value are passed over, as scaling would turn the marker into an ordinary
        // number.
        for (float& d : b.delay)
            if (d != P862_NO_VALUE) d = -d * 10.0f;
        Store({BuildRecord(sine), BuildRecord(a), BuildRecord(b)},
              {{0, 1, 1, 3}, {25, 1, 5, 6}, {55, 2, 17, 6}});
    }
    // The reference lasts until the view is closed or another one is opened, since both destroy
    // the object.
    CP862Test& Open() {
        view = std::make_unique<CP862Test>(nullptr, kP862TestTemplate, 0, 0, g.get());
        EXPECT_TRUE(view->Create(kP862TestTemplate));
        view->ShowWindow(SW_SHOW);
        Pump();
        return *view;
    }
    void Close() {
        // WM_CLOSE sends the window down its own closing path, which the test of kept state goes
        // through. The explicit destroy covers a window that is still there afterwards.
        view->SendMessage(WM_CLOSE);
        Pump();
        if (view->m_hWnd) view->DestroyWindow();
        view.reset();
    }
    CString Text(UINT id) {
        CString s;
        view->GetDlgItem(int(id))->GetWindowText(s);
        return s;
    }
    // Header rows are counted too, so element 0 is the header and frame i of the delay table is
    // element i + 1. A diagram without a table gives an empty vector.
    std::vector<CString> Rows(int diagram) {
        std::vector<CString> out;
        CTableList* list = view->Rows(diagram);
        for (long i = 0; list && i < list->GetCount() + list->HeaderRowCount(); ++i) {
            CString s;
            list->GetText(i, s);
            out.push_back(s);
        }
        return out;
    }
    void Key(UINT vk) {
        // Posted, not sent: a sent message goes straight to the window procedure and would bypass
        // PreTranslateMessage in Pump.
        view->PostMessage(WM_KEYDOWN, vk, 0);
        Pump();
    }
    // The client area at a fixed size, whatever the window base puts around it.
    void SetClientSize(int cx, int cy) {
        // Window size minus client size is what the border and title take. If that is 16 pixels
        // across, a client width of 1264 needs a window of 1280.
        CRect window, client;
        view->GetWindowRect(&window);
        view->GetClientRect(&client);
        view->MoveWindow(0, 0, cx + window.Width() - client.Width(), cy + window.Height() - client.Height());
        Pump();
    }
    // The two diagrams shown, as the screen has them.
    void ExpectPicture(const char* name) {
        // Waiting messages are handled first so that the layout is settled. RDW_UPDATENOW then
        // paints at once, children included, before the shot is taken.
        Pump();
        view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
        q5::test::ExpectLikeReference(ShownDiagramsShot(*view), name);
    }

    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    InstantSleepClock clock;
    CMainSource source;
    GeneralReg reg{};
    CFont plot, value, main, report, row;
    std::unique_ptr<CGlobals> g;
    std::unique_ptr<CSpectrSgn> store;
    std::unique_ptr<CP862Test> view;
    CString folder = u"C:\\Q5Archive\\S1\\";
};

TEST_F(P862View, ATestShowsItsDiagramsTablesAndCaptions) {
    StoreTypical();
    // The index counts from 0, so 1 is the test at second 30.
    g->m_SelRecord = 1;
    CP862Test& w = Open();
    CString caption;
    w.GetWindowText(caption);
    EXPECT_EQ(caption, CString(u"Оценка качества речи"));
    ASSERT_TRUE(w.Parts().valid);
    EXPECT_EQ(w.Channel(), 0);
    EXPECT_EQ(Text(CP862Test::IDC_CHANNEL), CString(u" КИ5   "));
    // The first pair: frequency response above, delay below; the others hidden.
    EXPECT_EQ(w.Pair(), 0);
    EXPECT_TRUE(w.Frame(P862_FREQ)->IsWindowVisible());
    EXPECT_TRUE(w.Frame(P862_DELAY)->IsWindowVisible());
    for (int d : {P862_HIST, P862_LOSSES, P862_RECEIVED, P862_SAMPLE})
        EXPECT_FALSE(w.Frame(d)->IsWindowVisible()) << d;
    CRect up, down;
    w.Frame(P862_FREQ)->GetWindowRect(&up);
    w.Frame(P862_DELAY)->GetWindowRect(&down);
    EXPECT_LT(up.top, down.top);

    // The tables: a header row, then the rows of the test.
    const std::vector<CString> freq = Rows(P862_FREQ);
    ASSERT_EQ(freq.size(), 123u);
    EXPECT_EQ(freq[0], CString(u"   Гц     АЧХ,дБ"));
    EXPECT_EQ(freq[1], CString(u"     0     5.000"));
    const std::vector<CString> delay = Rows(P862_DELAY);
    ASSERT_EQ(delay.size(), 1201u);
    EXPECT_EQ(delay[0], CString(u"      с   Задержка,мс"));
    // Element 6 is frame 5 behind the header: 5 x 0.016 = 0.080 s, the frame without a value.
    EXPECT_EQ(delay[6], CString(u"    0.080         __"));
    EXPECT_EQ(Rows(P862_HIST).size(), 52u);
    // Frames 10, 11 and 300 carry marks; with the header that makes four rows.
    EXPECT_EQ(Rows(P862_LOSSES).size(), 4u);
    EXPECT_EQ(w.Rows(P862_RECEIVED), nullptr);

    // The delay range follows the largest delay (34.5 ms: 2 x 35.5 = 70 -> 80).
    EXPECT_EQ(w.DelayRange(), 80);
    short span = 0, step = 0, shift = 0, start = 0;
    static_cast<CHorzGraphVert*>(w.Frame(P862_DELAY))->GetVertRangeT(&span, &step, &shift, &start);
    EXPECT_EQ(span, 80);
    // The scores head the upper diagram.
    EXPECT_NE(w.Frame(P862_FREQ)->m_pMainPaint->m_strCapture.Find(u"LQ,балл=3.500  MOS,балл=3.750"), -1);
    EXPECT_EQ(w.Frame(P862_DELAY)->m_pMainPaint->m_strCapture.Find(u"LQ"), -1);
    // The cursor text of the frequency response goes to channel A's line.
    EXPECT_FALSE(w.CursorText(P862_FREQ).IsEmpty());
    EXPECT_EQ(w.Frame(P862_FREQ)->m_pMainPaint->m_strCursor[0], w.CursorText(P862_FREQ));
    EXPECT_TRUE(w.Frame(P862_FREQ)->m_pMainPaint->m_strCursor[1].IsEmpty());
    // Every diagram has room below its plot for its X axis labels and
    // caption, and no stray value line.
    for (int d = 0; d < P862_DIAGRAMS; ++d) {
        EXPECT_GT(w.Frame(d)->m_pMainPaint->m_nAxisShiftY, 1) << d;
        CString value;
        // A frame may have no value text; the string then stays empty and the check passes.
        if (w.Frame(d)->m_pValueText)
            w.Frame(d)->m_pValueText->GetText(value);
        EXPECT_TRUE(value.IsEmpty()) << d << " " << q5::ToUtf8(value.GetString());
    }
}

TEST_F(P862View, HistogramBarsAndChronologyColumnsOnScreen) {
    StoreTypical();
    g->m_SelRecord = 1;
    CP862Test& w = Open();
    w.ChoosePair(12); // "ЗдГис,П_0ш"
    const int h = w.Frame(P862_HIST)->m_pPaintTwo->GetGraphHeight();
    ASSERT_GT(h, 100);
    const std::vector<UINT>& bars = w.HistBars();
    // 25 margin columns, 251 bins and 25 margin columns, so bin k stands at 25 + k.
    ASSERT_EQ(bars.size(), 301u);
    EXPECT_EQ(bars[0], 0u);   // the margin
    EXPECT_EQ(bars[300], 0u); // the margin
    // A bin without a value still draws one pixel, which sets it apart from the margin's 0.
    EXPECT_EQ(bars[25], 1u);  // a bin without a value
    EXPECT_EQ(bars[25 + 125], UINT(50 * h / 100));
    // Bin 110 is 15 bins off the peak: 50 - 2 x 15 = 20 percent.
    EXPECT_EQ(bars[25 + 110], UINT(20 * h / 100));
    // 1200 frames on fewer columns: each column ORs the marks of its frames.
    const CHorzGraph& f = *w.Frame(P862_LOSSES);
    const std::vector<WORD>& marks = w.MarkColumns();
    const double perColumn = f.GetPointsG();
    // Below one frame per column, neighbouring columns would repeat a frame and the counts below
    // would not hold.
    ASSERT_GE(perColumn, 1.0);
    // Frames 10 (error), 11 (loss) and 300 (both): frame 300 alone in its
    // column, 10 and 11 in one column or two.
    int withError = 0, withLoss = 0, marked = 0;
    for (WORD m : marks) {
        withError += (m & 1) != 0;
        withLoss += (m & 2) != 0;
        marked += m != 0;
    }
    // Frames 10 and 300 carry the error bit, 11 and 300 the loss bit. The two counts hold even if
    // 10 and 11 share a column, because marks are ORed.
    EXPECT_EQ(withError, 2);
    EXPECT_EQ(withLoss, 2);
    EXPECT_EQ(marked, std::floor(10 / perColumn) == std::floor(11 / perColumn) ? 2 : 3);
    // A column ends at its number times perColumn, so rounding up finds the frame's column: at 2
    // frames per column, column 150 covers frames 299 and 300.
    EXPECT_EQ(marks[std::size_t(std::ceil(300 / perColumn))], 3);
}

TEST_F(P862View, ThePairSelectorAndTheRecordChooser) {
    StoreTypical();
    g->m_SelRecord = 1;
    CP862Test& w = Open();
    CComboBox* pairs = static_cast<CComboBox*>(w.GetDlgItem(CP862Test::IDC_PAIRS));
    ASSERT_EQ(pairs->GetCount(), 22);
    CString text;
    pairs->GetLBText(20, text);
    EXPECT_EQ(text, CString(u"Обр,Прин"));
    pairs->SetCurSel(20);
    // SetCurSel sends no notification, so the message that a user's choice would cause is sent by
    // hand.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(CP862Test::IDC_PAIRS, CBN_SELCHANGE), LPARAM(pairs->m_hWnd));
    Pump();
    EXPECT_EQ(w.Pair(), 20);
    EXPECT_TRUE(w.Frame(P862_SAMPLE)->IsWindowVisible());
    EXPECT_TRUE(w.Frame(P862_RECEIVED)->IsWindowVisible());
    EXPECT_FALSE(w.Frame(P862_FREQ)->IsWindowVisible());
    CRect up, down;
    w.Frame(P862_SAMPLE)->GetWindowRect(&up);
    w.Frame(P862_RECEIVED)->GetWindowRect(&down);
    EXPECT_LT(up.top, down.top);

    // Only the two tests are offered, as their numbers.
    CComboBox* records = static_cast<CComboBox*>(w.GetDlgItem(CP862Test::IDC_RECORDS));
    ASSERT_EQ(records->GetCount(), 2);
    records->GetLBText(0, text);
    // The sine at index 0 is not offered, so list position and record index differ: entry 0 is the
    // record at index 1, shown as number 2.
    EXPECT_EQ(text, CString(u"2"));
    EXPECT_EQ(records->GetCurSel(), 0);
    records->SetCurSel(1);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(CP862Test::IDC_RECORDS, CBN_SELCHANGE), LPARAM(records->m_hWnd));
    Pump();
    // Entry 1 leads to record index 2, so the choice is mapped through the list and not used as an
    // index itself.
    EXPECT_EQ(g->m_SelRecord, 2);
    EXPECT_EQ(w.Channel(), 1);
    EXPECT_EQ(Text(CP862Test::IDC_CHANNEL), CString(u" КИ17   "));
    EXPECT_FLOAT_EQ(w.Parts().head.fLQ, 2.25f);
    // Delays to -345 ms: 2 x 345.99 = 691 -> 800.
    EXPECT_EQ(w.DelayRange(), 800);
    EXPECT_EQ(w.Frame(P862_SAMPLE)->m_pMainPaint->m_strCursor[0], CString());
    EXPECT_EQ(w.Frame(P862_SAMPLE)->m_pMainPaint->m_strCursor[1], w.CursorText(P862_SAMPLE));
}

TEST_F(P862View, RecordsThatShowNothing) {
    // A sine record, a test with a corrupt head, and an index from another session.
    TestSpec bad = TypicalSpec();
    // Second 30 falls under signal 6, so this record is refused for its 250 histogram bins and not
    // for its signal.
    bad.second = 30;
    bad.countC = 250;
    TestSpec sine = TypicalSpec();
    sine.second = 10;
    Store({BuildRecord(sine), BuildRecord(bad)}, {{0, 1, 1, 3}, {25, 1, 5, 6}});
    // 7 and -3 lie outside the two records. Opening has to bring the index back into 0 to 1, as
    // checked below.
    for (int sel : {0, 1, 7, -3}) {
        g->m_SelRecord = sel;
        CP862Test& w = Open();
        EXPECT_FALSE(w.Parts().valid) << sel;
        EXPECT_GE(g->m_SelRecord, 0);
        EXPECT_LT(g->m_SelRecord, 2);
        EXPECT_EQ(Rows(P862_FREQ).size(), 1u) << sel;
        EXPECT_EQ(Rows(P862_DELAY).size(), 1u) << sel;
        EXPECT_EQ(Rows(P862_HIST).size(), 1u) << sel;
        // No marks to show: the one "none" row.
        ASSERT_EQ(Rows(P862_LOSSES).size(), 2u) << sel;
        EXPECT_EQ(Rows(P862_LOSSES)[1], CString(u"            HET     HET"));
        EXPECT_EQ(w.Frame(P862_FREQ)->m_pMainPaint->m_strCapture.Find(u"LQ"), -1);
        // With no delays to scale by the range is 40, and with no curve the verdict is 255.
        EXPECT_EQ(w.DelayRange(), 40);
        EXPECT_EQ(w.Verdict(), 255);
        Close();
    }
    // The refusals are silent: none of the four openings raised a message box.
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(P862View, KeysMoveTheActiveDiagramAtMostOnceIn150Ms) {
    StoreTypical();
    g->m_SelRecord = 1;
    CP862Test& w = Open();
    EXPECT_EQ(w.ActiveDiagram(), P862_FREQ); // the upper one
    Key(VK_DOWN);
    EXPECT_EQ(w.ActiveDiagram(), P862_DELAY);
    Key(VK_UP); // within 150 ms of Down
    EXPECT_EQ(w.ActiveDiagram(), P862_DELAY);
    clock.Advance(150);
    Key(VK_UP);
    EXPECT_EQ(w.ActiveDiagram(), P862_FREQ);
    clock.Advance(150);
    Key(VK_DOWN);
    EXPECT_EQ(w.ActiveDiagram(), P862_DELAY);

    CHorzGraph& f = *w.Frame(P862_DELAY);
    Key(VK_HOME);
    // Steps are measured from where Home puts the cursor, so its column number need not be known.
    const short home = f.Cursor(0);
    Key(VK_RIGHT); // the frame pauses 50 ms after the step
    Key(VK_RIGHT); // too soon
    EXPECT_EQ(f.Cursor(0), home + 1);
    clock.Advance(99);
    Key(VK_RIGHT);
    EXPECT_EQ(f.Cursor(0), home + 1);
    // The 50 ms pause and 99 ms make 149, one short of the interval. It runs from the last
    // accepted step: had the refused keys restarted it, at most 100 ms would have passed now and
    // the next key would fail.
    clock.Advance(1);
    Key(VK_RIGHT);
    EXPECT_EQ(f.Cursor(0), home + 2);
    clock.Advance(150);
    Key(VK_LEFT);
    EXPECT_EQ(f.Cursor(0), home + 1);
}

TEST_F(P862View, PairZoomAndWindowAreKeptForTheNextOpening) {
    StoreTypical();
    g->m_SelRecord = 1;
    CP862Test& w = Open();
    w.ChoosePair(12); // "ЗдГис,П_0ш"
    CRect placed(40, 30, 1040, 830);
    w.MoveWindow(&placed);
    Pump();
    // The 1 after 2.0 and the 7 are what is read back below as scale and beg.
    w.Frame(P862_LOSSES)->SetStartDataValues0(40, -1, 2.0, 1, 7, 1, 0);
    // From here on w refers to a destroyed object. What the next view shows has to come from state
    // that outlives it.
    Close();

    CP862Test& again = Open();
    EXPECT_EQ(again.Pair(), 12);
    CComboBox* pairs = static_cast<CComboBox*>(again.GetDlgItem(CP862Test::IDC_PAIRS));
    EXPECT_EQ(pairs->GetCurSel(), 12);
    CRect now;
    again.GetWindowRect(&now);
    EXPECT_EQ(now, placed);
    short c0 = 0, c1 = 0, beg = 0;
    double pointsG = 0;
    unsigned char scale = 0;
    again.Frame(P862_LOSSES)->GetStartDataValues0(c0, c1, pointsG, scale, beg);
    EXPECT_EQ(scale, 1);
    EXPECT_EQ(beg, 7);
    EXPECT_TRUE(again.Frame(P862_HIST)->IsWindowVisible());
    EXPECT_TRUE(again.Frame(P862_LOSSES)->IsWindowVisible());
}

TEST_F(P862View, CommandsAndTheResultByte) {
    StoreTypical();
    g->m_SelRecord = 1;
    {
        CP862Test& w = Open();
        // Enter in a dialog sends IDOK, and the view has to stay open on it.
        w.SendMessage(WM_COMMAND, IDOK);
        EXPECT_TRUE(w.m_hWnd && w.IsWindowVisible());
        w.SendMessage(WM_COMMAND, CP862Test::ID_TABLE_VIEW);
        Pump();
        EXPECT_EQ(w.m_bResultCode, 2);
        // Frees the first view, so that it is gone before the reporting one is created.
        view.reset();
    }
    // The report commands reach the view's report routine.
    struct Reporting : CP862Test {
        using CP862Test::CP862Test;
        std::vector<UINT> asked;
        // The override keeps the real report routine from running and notes the order of the ids.
        void OnReport(UINT id) override { asked.push_back(id); }
    };
    auto r = std::make_unique<Reporting>(nullptr, kP862TestTemplate, 0, 0, g.get());
    ASSERT_TRUE(r->Create(kP862TestTemplate));
    for (UINT id : {1610u, 32785u, 1615u, 1616u})
        r->SendMessage(WM_COMMAND, id);
    EXPECT_EQ(r->asked, std::vector<UINT>({1610, 32785, 1615, 1616}));
    // The fixture does not hold this view, so TearDown would not destroy its window.
    r->DestroyWindow();
}

TEST_F(P862View, NoMaskDisablesTheCheckAndMaskNotificationsGiveNoVerdict) {
    StoreTypical();
    g->m_SelRecord = 1;
    // MaskCheck returns a reference to state shared between views. It is set to 1 first to show
    // that opening without mask points clears it.
    CP862Test::MaskCheck() = 1;
    CP862Test& w = Open();
    auto* f = static_cast<CHorzGraphVert*>(w.Frame(P862_FREQ));
    EXPECT_EQ(CP862Test::MaskCheck(), 0);
    EXPECT_EQ(f->m_nGaugeEnabled, 0);
    // The first parameter is the frame's id; 31 switches the check on and 30 off. Switching on is
    // accepted even without a mask.
    w.SendMessage(WM_GRAPH_NOTIFY, 1189, 31);
    EXPECT_EQ(CP862Test::MaskCheck(), 1);
    EXPECT_EQ(w.Verdict(), 255); // no mask points to judge by
    EXPECT_EQ(w.ActiveDiagram(), P862_FREQ);
    w.SendMessage(WM_GRAPH_NOTIFY, 1189, 30);
    EXPECT_EQ(CP862Test::MaskCheck(), 0);
}

// The stand-in records a voice-channel session (its test signal, then two
// speech-quality tests); the view shows the tests as stored.
TEST_F(P862View, TheStandInsVoiceSessionShowsItsTests) {
    namespace fs = std::filesystem;
    const fs::path program = fs::path(Q5_BIN_DIR) / "zentor-q5";
    // Where the program was not built the test is skipped, not failed.
    if (!fs::exists(program)) GTEST_SKIP() << "the stand-in is not built";
    roots.CreateCard();
    // The single quotes keep a path with spaces in one piece. Output is thrown away, so the exit
    // status alone tells whether the run succeeded.
    const std::string command =
        "Q5_AUDIO=null '" + program.string() + "' --voice --seconds 70 --clock fast --quiet >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    fs::path session;
    // The session folder is found by the file it holds, not by its name. If several match, the
    // last one met is taken.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(roots.Instrument()))
        if (e.path().filename() == "SpectrSgn.dat") session = e.path().parent_path();
    ASSERT_FALSE(session.empty());
    // Placed in the local archive as the import would.
    const fs::path local = q5::MapPath(std::u16string_view(LPCTSTR(folder)));
    fs::create_directories(local);
    for (const char* name : {"SpectrSgn.dat", "P862.dat", "TwoCanalSetup.ini"})
        fs::copy_file(session / name, local / name);
    ASSERT_TRUE(source.LoadTwoCanalData(folder + u"TwoCanalSetup.ini", 4));
    store = std::make_unique<CSpectrSgn>();
    store->m_pMode = &g->m_Mode;
    store->LoadSavedSpectr(folder);
    g->m_SessionFolder = folder;
    g->m_pSpectrSgn = store.get();
    const int results = store->GetRecords862Count();
    ASSERT_GE(results, 2);
    // The short results name their stored full tests.
    const int first = store->GetRecord862(0)->iSpectrRecord - 1;
    ASSERT_GE(first, 0);
    g->m_SelRecord = first;
    CP862Test& w = Open();
    SetClientSize(1264, 940); // wider than the test has frames
    ASSERT_TRUE(w.Parts().valid);
    // The scores are held twice, in the short result and in the head of the full record, and the
    // two have to agree.
    EXPECT_FLOAT_EQ(w.Parts().head.fLQ, store->GetRecord862(0)->fLQ);
    EXPECT_FLOAT_EQ(w.Parts().head.fMOS, store->GetRecord862(0)->fMOS);
    EXPECT_EQ(w.Parts().freqCount, 122);
    EXPECT_EQ(Rows(P862_FREQ).size(), 123u);
    EXPECT_GT(w.Parts().delayCount, 0);
    EXPECT_EQ(Rows(P862_DELAY).size(), std::size_t(w.Parts().delayCount) + 1);
    EXPECT_GT(Rows(P862_HIST).size(), 1u);
    EXPECT_GT(w.Parts().receivedCount, 0);
    EXPECT_GT(w.Parts().referenceCount, 0);
    CString scores;
    scores.Format(u"LQ,балл=%.3f  MOS,балл=%.3f", double(w.Parts().head.fLQ), double(w.Parts().head.fMOS));
    EXPECT_NE(w.Frame(P862_FREQ)->m_pMainPaint->m_strCapture.Find(scores), -1);
    // The chooser offers the records taken under the speech-quality set-up:
    // both tests, and a snapshot of the test signal taken after the switch,
    // whose head fails the check and shows nothing.
    CComboBox* records = static_cast<CComboBox*>(w.GetDlgItem(CP862Test::IDC_RECORDS));
    // The numbers are copied out first, because the loop below closes the window that owns the
    // combo box.
    std::vector<int> offered;
    for (int i = 0; i < records->GetCount(); ++i) {
        CString text;
        records->GetLBText(i, text);
        offered.push_back(std::stoi(std::string(CStringA(text).GetString())));
    }
    for (int i = 0; i < results; ++i)
        EXPECT_NE(std::find(offered.begin(), offered.end(), store->GetRecord862(i)->iSpectrRecord),
                  offered.end());
    for (int number : offered) {
        bool test = false;
        for (int i = 0; i < results; ++i)
            test = test || store->GetRecord862(i)->iSpectrRecord == number;
        Close();
        g->m_SelRecord = number - 1;
        // Each offered record is opened by itself, and its parts have to be valid exactly when a
        // short result names it.
        EXPECT_EQ(Open().Parts().valid, test) << number;
    }
    // The test signal's snapshots are no tests.
    Close();
    g->m_SelRecord = 0;
    EXPECT_FALSE(Open().Parts().valid);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(P862View, Pictures) {
    StoreTypical();
    g->m_SelRecord = 1;
    CP862Test& w = Open();
    // The plots follow the client area, so the pictures are taken at one fixed size.
    SetClientSize(1264, 940);
    ExpectPicture("p862test_freq_delay");
    w.ChoosePair(12);
    ExpectPicture("p862test_hist_losses");
    // Pair 21 has the sample levels below. The record is then switched to the second test, on
    // channel B, before the picture is taken.
    w.ChoosePair(21);
    CComboBox* records = static_cast<CComboBox*>(w.GetDlgItem(CP862Test::IDC_RECORDS));
    records->SetCurSel(1);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(CP862Test::IDC_RECORDS, CBN_SELCHANGE), LPARAM(records->m_hWnd));
    ExpectPicture("p862test_levels_b");
}

} // namespace
