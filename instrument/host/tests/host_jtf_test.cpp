// The stand-in's JTF registration: the run starts from the set-up record,
// takes the jitter shots of its port from the main screen, ends with its
// file written, and its window shows it live, after the run, and from a
// stored session in the older layout; WM_JT_DATA without a JTF window, or
// without a run, changes nothing.
#include "JitterRunFixture.h"

#include "Address.h"
#include "CommonFTDI.h"
#include "HostResources.h"
#include "LF.h"
#include "MainSource.h"
#include "PMListCtrl.h"

#include <platform/clock.h>
#include <platform/msgbox.h>
#include <platform/screen.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using q5test::Pump;

class HostJTF : public q5test::JitterRunHost {
protected:
    HostJTF() : JitterRunHost(u"S3") {}

    // A shot of the acquisition side, as the main screen hears it.
    void Shot(int port, double hz, double ui = 1.5) {
        auto shot = std::make_unique<tagJitterResult>();
        shot->iCanal = port;
        shot->iPoints = 364;
        shot->dJitter = ui;
        shot->dMaxHz = hz;
        screen->SendMessage(WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(shot.get()));
    }
    // Runs the JTF window with a script run inside its modal loop.
    void InWindow(std::function<void(CJTFDlg&)> script) {
        q5::ui::SetModalHook([script](HWND dialog, UINT) {
            if (auto* w = dynamic_cast<CJTFDlg*>(CWnd::FromHandlePermanent(dialog))) {
                script(*w);
                w->PostMessage(WM_CLOSE);
            }
        });
        screen->SendMessage(WM_COMMAND, q5host::CHostMainScreen::kJTFWindow, 0);
        q5::ui::SetModalHook(nullptr);
    }
    static CString Gain(CJTFDlg& w, int row) { return CString(w.List(0)->GetCellText(row, 2)).Trim(); }
    // A JTF session written before data version 70 (12-byte header with the
    // marker): three points, 125 seconds from 10:00:00.
    void WriteOlderSession() {
        BYTE two[88] = {};
        two[4] = 5;
        two[6] = 0x45;
        ASSERT_TRUE(CL::SaveIniFileFullFN(folder + u"TwoCanalSetup.ini", two, sizeof two));
        SYSTEMTIME start{2024, 3, 0, 5, 10, 0, 0, 0};
        ASSERT_TRUE(CBDialog::SaveSysTimeAndVers(g.get(), folder + u"SysTime.ini", start));
        std::vector<BYTE> file(12 + 3 * 16);
        const tagJTFHeaderOld h{125, 3, 0x7FFF, 0};
        std::memcpy(file.data(), &h, sizeof h);
        const tagDATA_JTF p[3] = {{100, 0.25, 150}, {1000, -1.0, 150}, {10000, -45.0, 36}};
        std::memcpy(file.data() + 12, p, sizeof p);
        ASSERT_TRUE(CL::SaveIniFileFullFN(jtf::FileName(folder, 0), file.data(), UINT(file.size())));
    }

};

TEST_F(HostJTF, LiveRunFedByShotsOfItsPort) {
    OpenLink();
    q5host::CHostJTF& jtf = *screen->JTF();
    // The set-up record may hold anything: a list beyond 2 reads as list 0.
    setup.iArray = 9;
    setup.iFirst = 37;
    jtf.Start(1);
    EXPECT_EQ(jtf.Run().JTFMaxPointCountDn(), 2u);
    setup = tagJTSetup{2, 3, 0, 0, 10, 0, 0};
    jtf.Start(1);  // a second start ends the first run
    ASSERT_EQ(jtf.Run().JTFMaxPointCountDn(), 2u);  // 10000 and 100000 Hz
    EXPECT_EQ(jtf.Run().JTFCanal(), 1);
    // The generator of port B steps to the first frequency.
    const std::vector<UINT> sent = Commands();
    EXPECT_NE(std::find(sent.begin(), sent.end(), UINT(WM_FTDI_DISTORTION)), sent.end());
    InWindow([&](CJTFDlg& w) {
        EXPECT_EQ(Gain(w, 0), CString(u"?"));
        clock.Advance(1500);
        Shot(0, 10000);        // another port
        Shot(1, 9999);         // another frequency
        screen->SendMessage(WM_FTDI_JITTER_SHOT, 0, 0);
        EXPECT_EQ(Gain(w, 0), CString(u"?"));
        for (int i = 0; i < 10; ++i)
            Shot(1, 10000.3, 0.36);
        const tagDATA_JTF* live = jtf.Run().GetDATA_JTF();
        ASSERT_NE(live, nullptr);
        EXPECT_EQ(Gain(w, 0), jtfview::GainText(live[0].dGain).Trim());
        EXPECT_NEAR(double(live[0].dGain), 0.0, 0.5);
        EXPECT_EQ(Gain(w, 1), CString(u"?"));
        clock.Advance(1500);
        g->m_Recording = 1;
        for (int i = 0; i < 10; ++i)
            Shot(1, 100000, 0.02);
        // The last point: the run stopped and 1101 told the window to show it.
        EXPECT_FALSE(jtf.Run().Running());
        ASSERT_EQ(jtf.Run().JTFFinishedCount(), 2u);
        EXPECT_EQ(Gain(w, 1), jtfview::GainText(jtf.Run().GetFinishedJTF()[1].dGain).Trim());
        EXPECT_EQ(w.ShownPoints(), 2u);
        // The end restored the impairments and the insertion parts.
        const std::vector<UINT> end = Commands();
        ASSERT_GE(end.size(), 2u);
        EXPECT_EQ(end[end.size() - 2], UINT(WM_FTDI_DISTORTION));
        EXPECT_EQ(end.back(), UINT(WM_FTDI_SEND_ERRORS));
    });
    EXPECT_EQ(CL::FileExists(jtf::FileName(folder, 1)), 16u + 2 * 16);
    jtf.End();  // the registration's end: the run is already idle
    EXPECT_EQ(CL::FileExists(jtf::FileName(folder, 1)), 16u + 2 * 16);
}

TEST_F(HostJTF, StoredSessionInTheOlderLayout) {
    WriteOlderSession();
    g->m_Mode = 4;
    g->m_SessionFolder = folder;
    q5host::CHostJTF& jtf = *screen->JTF();
    ASSERT_TRUE(jtf.LoadStored(folder));
    EXPECT_EQ(jtf.Run().m_bDataVers, 0x45);
    EXPECT_EQ(g->m_JTSecCount, 125);
    EXPECT_EQ(jtf.StoredTime().wMinute, 2);
    EXPECT_EQ(jtf.StoredTime().wSecond, 5);
    InWindow([&](CJTFDlg& w) {
        EXPECT_EQ(w.m_pJTF, &jtf.Run());
        EXPECT_EQ(w.m_stTime.wMinute, 2);
        EXPECT_EQ(w.ShownPoints(), 3u);
        EXPECT_EQ(Gain(w, 2), CString(u"<-40"));
        CString date;
        w.GetDlgItem(CJTFDlg::IDC_DATETIME)->GetWindowText(date);
        EXPECT_NE(date.Find(u"10:02:05"), -1) << q5::ToUtf8(std::u16string(date.GetString()));
    });
    // The same folder read as a current session: the older file is refused.
    BYTE two70[88] = {};
    two70[4] = 5;
    two70[6] = 70;
    ASSERT_TRUE(CL::SaveIniFileFullFN(folder + u"TwoCanalSetup.ini", two70, sizeof two70));
    EXPECT_FALSE(jtf.LoadStored(folder));
}

// Opened on a stored session as "--session" does, the window reads the
// session's own file and time: nobody loads it beforehand.
TEST_F(HostJTF, StoredSessionOpensTheWindowOnItsFile) {
    WriteOlderSession();
    g->m_Mode = 4;
    g->m_SessionFolder = folder;
    std::unique_ptr<CBDialog> w(screen->JTF()->MakeWindow(g.get()));
    auto* dlg = dynamic_cast<CJTFDlg*>(w.get());
    ASSERT_NE(dlg, nullptr);
    ASSERT_NE(dlg->m_pJTF->GetDATA_JTF(), nullptr);
    EXPECT_EQ(dlg->m_pJTF->JTFPointCount(), 3u);
    EXPECT_EQ(dlg->m_stTime.wYear, 2024);
    EXPECT_EQ(dlg->m_stTime.wHour, 10);
    EXPECT_EQ(dlg->m_stTime.wMinute, 2);
    EXPECT_EQ(dlg->m_stTime.wSecond, 5);
}

// The date and time beside the port mark is whole in the main font it is
// shown in (it was measured in the template's font and wrapped to the date).
TEST_F(HostJTF, DateAndTimeFitTheirTextInBothOrientations) {
    q5host::CHostFonts shown;
    shown.Create(q5host::HostFaces{});
    shown.Install(*g);
    for (SIZE size : {SIZE{640, 480}, SIZE{480, 640}}) {
        q5::SetScreenSize(size.cx, size.cy);
        InWindow([&](CJTFDlg& w) {
            CWnd* time = w.GetDlgItem(CJTFDlg::IDC_DATETIME);
            CString text;
            time->GetWindowText(text);
            EXPECT_EQ(text.GetLength(), 17) << q5::ToUtf8(std::u16string(text.GetString()));
            CClientDC dc(time);
            CFont* old = dc.SelectObject(time->GetFont());
            const int needed = int(dc.GetTextExtent(text).cx);
            dc.SelectObject(old);
            CRect r;
            time->GetClientRect(&r);
            EXPECT_LE(needed, r.Width()) << size.cx << " x " << size.cy;
        });
    }
    q5::SetScreenSize(640, 480);
    fonts.Install(*g);
}

TEST_F(HostJTF, JTDataReachesOnlyTheJTFWindow) {
    // No window open, no run: nothing happens.
    screen->SendMessage(WM_JT_DATA);
    screen->SendMessage(WM_JT_FINISHED);
    EXPECT_FALSE(screen->JTF()->Run().Running());
    // The window without any run shows nothing, and 1084 changes that not.
    InWindow([&](CJTFDlg& w) {
        screen->SendMessage(WM_JT_DATA);
        EXPECT_EQ(w.ShownPoints(), 0u);
    });
}

TEST_F(HostJTF, TableOpensTheImpairmentWindowAndTheSetupDialog) {
    ASSERT_NE(screen->Find(ID_DISTORTION_WND), nullptr);
    EXPECT_TRUE(screen->Find(ID_DISTORTION_WND)->window);
    ASSERT_NE(screen->Find(q5host::CHostMainScreen::kJTSetup), nullptr);
    bool seen = false;
    q5::ui::SetModalHook([&](HWND dialog, UINT) {
        if (auto* d = dynamic_cast<CJTSetup*>(CWnd::FromHandlePermanent(dialog))) {
            seen = d->m_pGlobals == g.get() && d->m_pJTF == &screen->JTF()->Run() && d->m_pMTJ == &screen->JTF()->MTJ();
            // The longest list (39 frequencies up to 100000) shows whole in its text.
            auto* lists = static_cast<CComboBox*>(d->GetDlgItem(1603));
            ASSERT_TRUE(lists);
            lists->SetCurSel(0);
            d->SendMessage(WM_COMMAND, MAKEWPARAM(1603, CBN_SELCHANGE), LPARAM(lists->m_hWnd));
            CWnd* text = d->GetDlgItem(1604);
            ASSERT_TRUE(text);
            CString s;
            text->GetWindowText(s);
            EXPECT_NE(s.Find(u"80000, 100000"), -1) << q5::ToUtf8(s.GetString());
            CRect client;
            text->GetClientRect(&client);
            CRect need = client;
            CClientDC dc(text);
            CFont* old = text->GetFont() ? dc.SelectObject(text->GetFont()) : nullptr;
            dc.DrawText(s, &need, DT_CALCRECT | DT_WORDBREAK);
            if (old)
                dc.SelectObject(old);
            EXPECT_LE(need.Height(), client.Height()) << "the frequency list is cut";
            d->PostMessage(WM_CLOSE);
        }
    });
    screen->SendMessage(WM_COMMAND, q5host::CHostMainScreen::kJTSetup, 0);
    EXPECT_TRUE(seen);
}

} // namespace
