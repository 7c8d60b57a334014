// The CAS ABCD and Si/Sa bit test windows and the frame view: what they
// send, what they show of monitor frames and captures, what they ignore,
// their logging and help.
#include "BitTestWnd.h"
#include "StopFrame.h"
#include "QentisFixture.h"
#include "TestABCD.h"
#include "TestSISA.h"
#include "ViewCycle.h"

#include <cstring>

namespace {
using namespace qentis_test;

// These ids tie the registered templates to the wrapper constructors below. The tests pass the
// same id to Open, so all three places must agree or Create has no matching template.
constexpr UINT kCasFixture = 9252, kSiSaFixture = 9253, kViewFixture = 9254;

// SetUp calls this before each test, and the static flag turns repeat calls into no-ops, so
// templates and bitmaps are registered once per process. They must exist before a test opens a
// window.
void RegisterBitTestFixtures() {
    static bool done = false;
    if (done)
        return;
    done = true;
    auto make = [](UINT id) {
        q5::ui::DialogTemplate t;
        t.id = id;
        t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        t.fontFace = u"Q5 Test Fixed";
        t.cx = 320;
        t.cy = 230;
        return t;
    };
    // Appends one item with an empty caption. WS_VISIBLE is merged in here, so a caller passes
    // just the extra style, such as BS_AUTOCHECKBOX.
    auto add = [](q5::ui::DialogTemplate& t, const char16_t* cls, UINT id, short x, short y, short cx, short cy,
                  DWORD style = 0) { t.items.push_back({cls, id, u"", x, y, cx, cy, WS_VISIBLE | style, 0}); };
    q5::ui::DialogTemplate cas = make(kCasFixture);
    add(cas, u"STATIC", 1179, 180, 2, 100, 9);
    for (UINT p = 0; p < 2; ++p) {
        const short x = short(4 + 156 * p);
        // The two ports' control ids are not evenly spaced, hence a separate step per base. Port 0
        // gets 1222, 1425, 1423, 1424, 1422, 1511, 1512 and port 1 gets 1223, 1430, 1426, 1427,
        // 1429, 1513, 1515.
        for (UINT id : {1222 + p, 1425 + 5 * p, 1423 + 3 * p, 1424 + 3 * p, 1422 + 7 * p, 1511 + 2 * p, 1512 + 3 * p})
            add(cas, u"STATIC", id, x, 20, 30, 9);
        add(cas, u"STATIC", 1232 + p, x, 34, 50, 9);
        add(cas, u"STATIC", 1421 + 7 * p, x, 140, 50, 9);
        // Button ids run in pairs: 1102 and 1103 for port 0, 1104 and 1105 for port 1. The SiSa
        // template uses the same numbering.
        add(cas, u"BUTTON", 1102 + 2 * p, x, 110, 40, 12);
        add(cas, u"BUTTON", 1103 + 2 * p, short(x + 42), 110, 40, 12);
    }
    q5::ui::RegisterDialogTemplate(cas);
    q5::ui::DialogTemplate sisa = make(kSiSaFixture);
    add(sisa, u"STATIC", 1179, 180, 2, 100, 9);
    for (UINT p = 0; p < 2; ++p) {
        const short x = short(10 + 140 * p);
        add(sisa, u"STATIC", 1221 + p, short(x + 14), 20, 60, 9);
        // Here the labels cross over: port 0 has 1419 and 1420, port 1 has 1422 and 1421. The CAS
        // template uses some of these numbers for other places, so the two layouts cannot be
        // shared.
        add(sisa, u"STATIC", 1419 + 3 * p, x, 32, 60, 9);
        add(sisa, u"STATIC", 1420 + p, x, 140, 60, 9);
        add(sisa, u"BUTTON", 1102 + 2 * p, x, 120, 40, 12);
        add(sisa, u"BUTTON", 1103 + 2 * p, short(x + 41), 120, 40, 12);
    }
    q5::ui::RegisterDialogTemplate(sisa);
    q5::ui::DialogTemplate view = make(kViewFixture);
    add(view, u"BUTTON", 1131, 90, 1, 20, 11, BS_AUTOCHECKBOX);
    add(view, u"BUTTON", 1132, 112, 1, 20, 11, BS_AUTOCHECKBOX);
    add(view, u"COMBOBOX", 1184, 134, 1, 32, 60, CBS_DROPDOWNLIST);
    add(view, u"COMBOBOX", 1679, 168, 1, 28, 40, CBS_DROPDOWNLIST);
    add(view, u"EDIT", 1433, 198, 1, 16, 11);
    add(view, u"BUTTON", 1387, 216, 1, 14, 11);
    add(view, u"BUTTON", 1389, 232, 1, 14, 11);
    add(view, u"STATIC", 1179, 250, 3, 60, 9);
    q5::ui::RegisterDialogTemplate(view);
    // Plain grey rasters stand in for the bitmap resources, so no resource file is needed.
    for (UINT id : {295u, 296u, 298u})
        q5::RegisterBitmapResource(id, q5::Raster(16, 14, 0x808080));
}

// Fixes the constructor arguments other than the globals, so that Open can build any of the three
// windows with the same call.
class Cas : public CTestABCD {
public:
    explicit Cas(CGlobals* g) : CTestABCD(nullptr, kCasFixture, 0, kToolBar, g) {}
};
class SiSa : public CTestSISA {
public:
    explicit SiSa(CGlobals* g) : CTestSISA(nullptr, kSiSaFixture, 0, kToolBar, g) {}
};
class ViewWnd : public CViewCycle {
public:
    explicit ViewWnd(CGlobals* g) : CViewCycle(nullptr, kViewFixture, 0, kToolBar, g) {}
};

// Gives each test both ports present and framed. A test adjusts host, source or the registry
// values first and then calls Open, because the windows are checked against the set-up they were
// opened with.
class BitTestWindows : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterBitTestFixtures();
        // A bit mask: bit 0 is port A and bit 1 is port B, so 3 means both. Host and source are
        // set together to keep the two copies equal.
        host.bCanals = source.m_bCanals = 3;
        for (int p = 0; p < 2; ++p) {
            tagCanalData& cd = source.m_CanalData[p];
            cd.usON = 1;
            cd.usMode = 0;
            cd.usCycleStr = 3;  // "ИКМ30"
        }
    }
    void TearDown() override {
        TakeCommands();
        // Handles tests that closed their window themselves: a reset pointer is null and a
        // destroyed window has no handle, so both are skipped. The rest are destroyed before their
        // C++ objects go, and before the base class tears down the globals they were built on.
        for (CWnd* w : {static_cast<CWnd*>(cas.get()), static_cast<CWnd*>(sisa.get()), static_cast<CWnd*>(view.get())})
            if (w && w->m_hWnd)
                w->DestroyWindow();
        cas.reset();
        sisa.reset();
        view.reset();
        QentisTest::TearDown();
    }
    // Replaces whatever the slot held, so a test that opens the same window again destroys and
    // resets the first one beforehand. Create is checked with EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    template <class W> W& Open(std::unique_ptr<W>& w, UINT id) {
        w = std::make_unique<W>(g.get());
        EXPECT_TRUE(w->Create(id));
        return *w;
    }
    // Empties the whole command queue and keeps the matching messages. Other kinds are dropped, so
    // two message types from one action cannot be read with two calls.
    std::vector<Posted> Of(UINT msg) {
        std::vector<Posted> out;
        for (const Posted& p : TakeCommands())
            if (p.message == msg)
                out.push_back(p);
        return out;
    }
    std::unique_ptr<Cas> cas;
    std::unique_ptr<SiSa> sisa;
    std::unique_ptr<ViewWnd> view;
};

TEST_F(BitTestWindows, CasToAllSendsTheBlockAndTransitKeepsToItsMask) {
    OpenLink();
    source.m_CanalData[1].usMode = 2;
    source.m_CanalData[1].cc.uThroughMask = 0x3E;  // slots 1 to 5
    auto& w = Open(cas, kCasFixture);
    EXPECT_EQ(w.TransmitPorts(), 3);
    w.ToAll(0);  // the default value: A 1, B 0, C 1, D 1
    // A is the highest of the four bits: 1011 is 8 + 2 + 1 = 0x0B. Slot 16 stays 0 below because
    // it carries the signalling itself.
    EXPECT_EQ(source.m_CanalData[0].cc.bABCD[1], 0x0B);
    EXPECT_EQ(source.m_CanalData[0].cc.bABCD[16], 0);
    EXPECT_EQ(source.m_CanalData[0].cc.bABCD[31], 0x0B);
    auto sent = Of(WM_FTDI_CYCLE_CONTROL);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].wParam, 1u);
    // The message carries a pointer, not a copy in the queue, so the 64 bytes are compared through
    // lParam while the block is still alive.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(sent[0].lParam), &source.m_CanalData[0].cc, 64), 0);
    EXPECT_EQ(clock.m_sleeps, std::vector<std::uint32_t>{10});
    w.ToAll(0);  // nothing changed: nothing sent
    EXPECT_TRUE(Of(WM_FTDI_CYCLE_CONTROL).empty());

    w.ToAll(1);
    EXPECT_EQ(Of(WM_FTDI_CYCLE_CONTROL).size(), 1u);
    for (int s = 0; s < 32; ++s)
        EXPECT_EQ(source.m_CanalData[1].cc.bABCD[s], s >= 1 && s <= 5 ? 0x0B : 0) << s;
    // The array is indexed by channel, not by slot. Index 0 is slot 1, inside the mask 0x3E, while
    // index 5 is slot 6, the first one outside it.
    const BYTE* disabled = w.DisabledSlots(1);
    EXPECT_EQ(disabled[0], 0);
    EXPECT_EQ(disabled[5], 1);
}

TEST_F(BitTestWindows, CasReceiveMarksChangesAfterTheFirstReport) {
    source.m_CanalData[1].usCycleStr = 1;  // B: no signalling multiframe
    auto& w = Open(cas, kCasFixture);
    EXPECT_EQ(w.ReceivePorts(), 1);
    EXPECT_EQ(w.AlignText(0), CString(u"----"));
    // Two halves of 24 bytes, port A first and port B from byte 24. In the CAS report byte 0 is
    // the multiframe word and the bytes after it hold the channels' ABCD nibbles.
    BYTE frames[48] = {};
    frames[1] = 0xAA;
    w.SendMessage(WM_FTDI_MONITOR_FRAME, 1, reinterpret_cast<LPARAM>(frames));
    // The first report has nothing to be compared with, so it sets the values without marking any
    // cell as changed.
    for (int c = 0; c < 30; ++c)
        EXPECT_EQ(w.Received(0).Changed()[c], 0);
    EXPECT_EQ(w.Received(0).Values()[0], 0x0A);
    EXPECT_EQ(w.AlignText(0), CString(u"0000"));
    frames[0] = 0x04;  // Y: remote multiframe alarm
    // The high nibble 0001 belongs to slot 2, which is index 1. The low nibble stays 0, so no
    // second channel is marked.
    frames[2] = 0x10;  // slot 2 0001
    w.SendMessage(WM_FTDI_MONITOR_FRAME, 1, reinterpret_cast<LPARAM>(frames));
    for (int c = 0; c < 30; ++c)
        EXPECT_EQ(w.Received(0).Changed()[c], c == 1 ? 1 : 0) << c;
    // The multiframe word 0x04 is shown in two parts: its high nibble 0000 is the alignment text
    // and its low nibble 0100 is the spare text.
    EXPECT_EQ(w.SpareText(0), CString(u"0100"));
    EXPECT_EQ(w.ReceiveGrid(0)->GetSubCheck(1), 1);
    // A report without bytes changes nothing.
    w.SendMessage(WM_FTDI_MONITOR_FRAME, 1, 0);
    EXPECT_EQ(w.Received(0).Values()[1], 0x01);
    EXPECT_EQ(w.Received(0).Changed()[1], 1);
    // No valid signalling: "----" and a disabled grid.
    frames[23] = 1;
    w.SendMessage(WM_FTDI_MONITOR_FRAME, 1, reinterpret_cast<LPARAM>(frames));
    EXPECT_EQ(w.AlignText(0), CString(u"----"));
    EXPECT_EQ(w.Received(0).Values()[0], bittest::kNone);
    EXPECT_EQ(w.ReceiveGrid(0)->IsDisabled(0), 1);
}

TEST_F(BitTestWindows, SiSaWatchesOnlyWhileOpenAndWritesBothHalves) {
    OpenLink();
    source.m_CanalData[0].usCycleStr = 2;  // "ИКМ31С": the Si cells are closed
    auto& w = Open(sisa, kSiSaFixture);
    // Opening the window posts a monitor request with 3, and closing it posts one with 1, checked
    // at the end of the test. Of also clears what else opening posted, so later counts start from
    // an empty queue.
    auto watch = Of(WM_FTDI_MONITOR_FRAME);
    ASSERT_EQ(watch.size(), 1u);
    EXPECT_EQ(watch[0].wParam, 3u);
    EXPECT_TRUE(w.Crc4(0));
    EXPECT_FALSE(w.Crc4(1));
    // The first four cells are the Si bits. With CRC4 on port A they are closed to input, while
    // port B keeps them open; cell 4, the first after them, stays open on A as well.
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(w.TransmitGrid(0)->IsDisabled(c), 1) << c;
        EXPECT_EQ(w.TransmitGrid(1)->IsDisabled(c), 0) << c;
    }
    EXPECT_EQ(w.TransmitGrid(0)->IsDisabled(4), 0);
    // The temporary array lives until the end of this statement, which is long enough for the call
    // to read its four values.
    w.ToAllGrid(0)->SetCheckS(std::array<BYTE, 4>{1, 0, 1, 0}.data(), 0, 4);
    w.ToAll(0);
    // The four chosen bits 1010 are repeated in both halves of the byte, giving 10101010 = 0xAA.
    // Closing the Si cells to single edits does not keep ToAll from writing their words.
    for (auto word : source.m_CanalData[0].cc.usSiSa)
        EXPECT_EQ(word, 0xAA);  // the Si words too
    EXPECT_EQ(Of(WM_FTDI_CYCLE_CONTROL).size(), 1u);

    BYTE frames[48] = {};
    frames[24 + 20] = 0x50;  // B's Sa6
    w.SendMessage(WM_FTDI_MONITOR_FRAME, 2, reinterpret_cast<LPARAM>(frames));
    // The value goes from 0101 to 1001, two bits at once, yet one cell is marked: changes are
    // tracked per cell, and this word is cell 8. The wParam 2 is port B's bit.
    frames[24 + 20] = 0x90;
    w.SendMessage(WM_FTDI_MONITOR_FRAME, 2, reinterpret_cast<LPARAM>(frames));
    for (int c = 0; c < 14; ++c)
        EXPECT_EQ(w.Received(1).Changed()[c], c == 8 ? 1 : 0) << c;

    w.DestroyWindow();
    sisa.reset();
    watch = Of(WM_FTDI_MONITOR_FRAME);
    ASSERT_EQ(watch.size(), 1u);
    EXPECT_EQ(watch[0].wParam, 1u);
}

TEST_F(BitTestWindows, PortsShownPerStructureModeAndUsage) {
    source.m_CanalData[0].usMode = 1;      // receive only
    source.m_CanalData[1].usCycleStr = 0;  // unframed
    auto& w = Open(sisa, kSiSaFixture);
    // Mode 1 takes port A out of transmission and the unframed structure takes port B out of both
    // directions, leaving bit 0 for receiving. The unused grids still exist and are merely hidden.
    EXPECT_EQ(w.TransmitPorts(), 0);
    EXPECT_EQ(w.ReceivePorts(), 1);
    EXPECT_FALSE(w.TransmitGrid(0)->IsWindowVisible());
    EXPECT_TRUE(w.ReceiveGrid(0)->IsWindowVisible());
    EXPECT_FALSE(w.ReceiveGrid(1)->IsWindowVisible());
    w.DestroyWindow();
    sisa.reset();

    // Port B's own structure is still 0 here, which excluded it above. It is now received all the
    // same, so A's set-up decides for both ports.
    host.bCanals = source.m_bCanals = 2;  // B with A's set-up: received only
    source.m_CanalData[0].usMode = 0;
    auto& c = Open(cas, kCasFixture);
    EXPECT_EQ(c.TransmitPorts(), 1);
    EXPECT_EQ(c.ReceivePorts(), 3);
}

TEST_F(BitTestWindows, SettingsFilesKeepTheValuesAndMasks) {
    auto& w = Open(cas, kCasFixture);
    BYTE chosen[30] = {};
    // Slot 16 has no cell, so indexes 0 to 14 are slots 1 to 15 and indexes 15 to 29 are slots 17
    // to 31.
    chosen[15] = 1;  // slot 17
    w.TransmitGrid(0)->SetCheckS(chosen, 0, 30);
    w.ToChosen(0);
    EXPECT_EQ(source.m_CanalData[0].cc.bABCD[17], 0x0B);
    EXPECT_EQ(source.m_CanalData[0].cc.bABCD[1], 0);
    w.DestroyWindow();
    cas.reset();
    // The file is read after the window has been closed, when its choices have been saved. The
    // mask is kept by slot number, bit 17, although the grid uses index 15; bValue[0][0] is the A
    // bit of the default value.
    const bittest::tagBitTestIni ini = bittest::ReadBitTestIni(0, u"TestABCD.ini", bittest::CasIniDefaults());
    EXPECT_EQ(ini.uChosen[0], 1u << 17);
    EXPECT_EQ(ini.bValue[0][0], 1);
    auto& again = Open(cas, kCasFixture);
    EXPECT_EQ(again.TransmitGrid(0)->GetSubCheck(15), 1);
}

TEST_F(BitTestWindows, EventsAndHelp) {
    struct Case {
        int which;
        std::u16string topic;
        std::u16string name;  // the log's name of the window number
    } cases[] = {{0, u"WinCAS", u"CAS"}, {1, u"WinSA", u"SiSa"}, {2, u"WinView", u"Просмотр КИ0"}};
    host.bCycleView = 1;
    host.usCycleCanal = 1;
    for (const Case& c : cases) {
        // Window logging is switched on in both passes and just the link state differs. With the
        // link closed nothing is logged; with it open there are two entries, one for opening and
        // one for closing.
        for (int logged = 0; logged < 2; ++logged) {
            CHelpRecorder help;
            // Log state and entries from the previous pass are cleared before the window opens,
            // since opening already writes the first entry.
            CLF::ResetLogState();
            main->m_log.clear();
            g->m_FTDIOpen = BYTE(logged);
            g->m_LogWindows = 1;
            // The casts give the branches a common type, which the conditional operator needs for
            // three unrelated pointer types.
            CWnd* w = c.which == 0   ? static_cast<CWnd*>(&Open(cas, kCasFixture))
                      : c.which == 1 ? static_cast<CWnd*>(&Open(sisa, kSiSaFixture))
                                     : static_cast<CWnd*>(&Open(view, kViewFixture));
            w->SendMessage(WM_COMMAND, ID_HELP_BUTTON);
            Pump();
            EXPECT_EQ(help.topics, std::vector<std::u16string>{c.topic});
            w->DestroyWindow();
            cas.reset();
            sisa.reset();
            view.reset();
            Pump();
            // ASSERT stops the test here on a wrong count, because the lines below index both
            // entries.
            ASSERT_EQ(main->m_log.size(), logged ? 2u : 0u) << c.which;
            if (logged) {
                EXPECT_NE(main->m_log[0].find(c.name), std::u16string::npos) << c.which;
                EXPECT_NE(main->m_log[1].find(c.name), std::u16string::npos) << c.which;
            }
            TakeCommands();
        }
    }
    // The last pass leaves the link flag at 1, so it is put back before TearDown runs.
    g->m_FTDIOpen = 0;
}

TEST_F(BitTestWindows, FrameViewRowsTakeTheirPortsColourOnTheTablesBackground) {
    // The current colours in their order: A dark, B dark, A light, B light.
    g->m_Colors.crA1 = 0x0000A1;
    g->m_Colors.crA2 = 0x0000B1;
    g->m_Colors.crB1 = 0x0000A2;
    g->m_Colors.crB2 = 0x0000B2;
    struct Case {
        BYTE dark;
        WORD port;
        COLORREF expected;
    };
    // In the colour names the letter stands for the background and the digit for the port: crA is
    // dark, crB is light. A light table with port 2 therefore expects crB2, 0x0000B2.
    for (const Case& c : {Case{1, 1, 0x0000A1}, Case{1, 2, 0x0000B1}, Case{0, 1, 0x0000A2}, Case{0, 2, 0x0000B2}}) {
        SCOPED_TRACE(testing::Message() << "dark " << int(c.dark) << " port " << c.port);
        reg.bDarkTables = c.dark;
        host.usCycleCanal = c.port;
        host.bCycleView = 0;
        auto& w = Open(view, kViewFixture);
        ASSERT_NE(w.Rows(), nullptr);
        EXPECT_EQ(w.Rows()->GetColor(1), c.expected);
        w.DestroyWindow();
        view.reset();
    }
}

TEST_F(BitTestWindows, FrameViewTimeNeverCoversTheRowsControls) {
    auto& w = Open(view, kViewFixture);
    // GetWindowRect gives screen coordinates, so the rectangle is converted to client coordinates
    // to be comparable with the client area and the other controls.
    auto place = [&](UINT id) {
        CRect r;
        w.GetDlgItem(int(id))->GetWindowRect(&r);
        w.ScreenToClient(&r);
        return r;
    };
    // The window is narrowed step by step to squeeze the time field. It must stay inside the right
    // edge and still not overlap the two lists, so moving it out of the window does not pass.
    for (int width : {640, 480, 360}) {
        SCOPED_TRACE(width);
        w.MoveWindow(0, 0, width, 400);
        CRect client;
        w.GetClientRect(&client);
        const CRect time = place(CViewCycle::IDC_DATETIME);
        EXPECT_LE(time.right, client.right);
        for (UINT id : {CViewCycle::IDC_VIEW, CViewCycle::IDC_BASE}) {
            const CRect control = place(id);
            CRect overlap;
            EXPECT_FALSE(overlap.IntersectRect(&time, &control)) << id;
        }
    }
}

TEST_F(BitTestWindows, FrameViewLiveRowsWaitingAndBadCaptures) {
    OpenLink();
    host.usCycleCanal = 1;
    host.bCycleView = 1;
    auto& w = Open(view, kViewFixture);
    ASSERT_NE(w.Rows(), nullptr);
    EXPECT_TRUE(w.Waiting());
    EXPECT_EQ(w.Rows()->GetCount(), 25);
    EXPECT_EQ(std::string(w.Rows()->GetText(1)).substr(0, 16), std::string("0000  --------  "));

    std::vector<BYTE> capture(viewcycle::kBlockBytes, 0x1B);
    // The top byte of wParam is the capture's kind, and it has to equal the chosen view, here 1.
    w.SendMessage(WM_FTDI_CYCLE_DATA, WPARAM(1u << 24), reinterpret_cast<LPARAM>(capture.data()));
    EXPECT_FALSE(w.Waiting());
    EXPECT_EQ(w.Rows()->GetCount(), 25);
    // Rows are counted from 1 and hold two bytes each, so row 25 starts at 24 * 2 = 48. The byte
    // 0x1B is 00011011.
    EXPECT_EQ(std::string(w.Rows()->GetText(25)).substr(0, 14), std::string("0048  00011011"));
    // The window keeps its own copy: the sender's next capture is not read.
    std::fill(capture.begin(), capture.end(), BYTE(0xFF));
    w.SendMessage(WM_FTDI_CYCLE_DATA, WPARAM(3u << 24), reinterpret_cast<LPARAM>(capture.data()));  // kind 3
    w.SendMessage(WM_FTDI_CYCLE_DATA, WPARAM(1u << 24), 0);                                          // no bytes
    // A capture that arrives while the window is busy is dropped, not kept for later: the old bits
    // are still shown after busy is cleared.
    w.SetBusy(true);
    w.SendMessage(WM_FTDI_CYCLE_DATA, WPARAM(1u << 24), reinterpret_cast<LPARAM>(capture.data()));
    w.SetBusy(false);
    EXPECT_EQ(w.View(), 1);
    EXPECT_EQ(std::string(w.Rows()->GetText(1)).substr(6, 8), std::string("00011011"));

    // A view change sends the settings word and waits for its capture.
    TakeCommands();
    CComboBox& list = *static_cast<CComboBox*>(w.GetDlgItem(int(CViewCycle::IDC_VIEW)));
    EXPECT_EQ(list.GetCount(), 3);
    list.SetCurSel(0);
    // SetCurSel does not notify the parent, so the test sends the selection message that a user's
    // choice would cause.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(CViewCycle::IDC_VIEW, CBN_SELCHANGE), LPARAM(list.m_hWnd));
    auto sent = Of(WM_FTDI_UPDATE_CYCLE);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(DWORD(sent[0].lParam) & 0xFFFF, 1u);
    EXPECT_EQ(host.bCycleView, 0);
    EXPECT_TRUE(w.Waiting());
    // Changing the view discards the rows of the old capture. The new layout appears at once with
    // dashes, until a capture of kind 0 fills it.
    EXPECT_EQ(std::string(w.Rows()->GetText(1)).substr(0, 10), std::string("000 -- -- "));

    // Captures of the other kinds leave the chosen view "КИ" as it is: its
    // rows (32 slots a row) stay; only its own kind fills it.
    for (UINT kind : {1u, 2u})
        w.SendMessage(WM_FTDI_CYCLE_DATA, WPARAM(kind << 24), reinterpret_cast<LPARAM>(capture.data()));
    EXPECT_EQ(w.View(), 0);
    EXPECT_TRUE(w.Waiting());
    EXPECT_EQ(std::string(w.Rows()->GetText(1)).substr(0, 10), std::string("000 -- -- "));
    w.SendMessage(WM_FTDI_CYCLE_DATA, WPARAM(0u << 24), reinterpret_cast<LPARAM>(capture.data()));
    EXPECT_FALSE(w.Waiting());
    EXPECT_EQ(std::string(w.Rows()->GetText(1)).substr(0, 10), std::string("000 FF FF "));
}

} // namespace

namespace {
using namespace qentis_test;

TEST_F(BitTestWindows, FrameViewHeldShowsTheWholeCaptureAndSearches) {
    // The frame is a local object that the globals point to for a while. The view is therefore
    // destroyed first and the pointer cleared at the end, before the frame goes out of scope.
    CStopFrame frame;
    frame.Load();
    tagSTOPFRAME_HeaderS header{};
    header.iSec = 5;
    header.bCycleCanal = 1;
    header.cd[0] = source.m_CanalData[0];
    header.cd[1] = source.m_CanalData[1];
    frame.StartStopFrame(&header);
    frame.StartWrite();
    std::vector<BYTE> capture(viewcycle::kBlockBytes);
    // Even bytes carry the frame alignment word, 0x9B with the low seven bits 0011011, and odd
    // bytes have bit 2 set as in frames without it. The search thus has a clean pattern with one
    // error in it.
    for (std::size_t i = 0; i < capture.size(); ++i)
        capture[i] = BYTE(i % 2 ? 0x40 : 0x9B);
    capture[300] = 0x1A;  // a faulty FAS word in row 150
    frame.AddCycleData(7, capture.data(), 0);
    frame.StopWrite(true);
    // Set before Open, so that the view starts on the held capture and shows all its 4000 rows
    // instead of the 25 of the live view.
    g->m_pStopFrame = &frame;
    host.usCycleCanal = 1;
    host.bCycleView = 1;
    auto& w = Open(view, kViewFixture);
    EXPECT_EQ(w.Rows()->GetCount(), 4000);
    CString text;
    // Find returns a byte position and selects its row: 300 / 2 = 150. The text is the seven
    // alignment bits of 0x1A, without the top bit.
    EXPECT_EQ(w.Find(0, text), 300);
    EXPECT_EQ(text, CString(u"0011010"));
    EXPECT_EQ(w.SetPos(), 150);
    // The search starts one byte past the last hit. Finding nothing leaves the earlier position in
    // place, so FoundPosition is still 300.
    EXPECT_EQ(w.Find(301, text), viewcycle::kNotFound);  // next: nothing further
    EXPECT_EQ(w.FoundPosition(), 300);
    // Captures are ignored while the pause is held.
    std::vector<BYTE> live(viewcycle::kBlockBytes, 0);
    // This capture has the right kind and valid bytes, so the held frame is the sole reason for
    // ignoring it. Accepting it would replace the 4000 rows.
    w.SendMessage(WM_FTDI_CYCLE_DATA, WPARAM(1u << 24), reinterpret_cast<LPARAM>(live.data()));
    EXPECT_EQ(w.Rows()->GetCount(), 4000);
    w.DestroyWindow();
    view.reset();
    g->m_pStopFrame = nullptr;
}

} // namespace
