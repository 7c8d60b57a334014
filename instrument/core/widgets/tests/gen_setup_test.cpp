// The general settings dialog: its five pages, OK storing every page into
// the copies, the remembered tab, a run without fonts on a stored session.
#include "WidgetsFixture.h"

#include "EditFloat.h"
#include "GenSetup.h"
#include "GeneralSetup0.h"
#include "GeneralSetup2.h"
#include "LF.h"
#include "WidgetMessages.h"

#include <platform/clock.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts the WM_SAVE_PAGE a window receives, then hands every message on.
class SaveSpy : public q5::WindowHandler {
public:
    SaveSpy(HWND h, int& count) : m_h(h), m_inner(q5::GetWindowHandler(h)), m_count(count) {
        q5::SetWindowHandler(h, this);
    }
    ~SaveSpy() override {
        if (::IsWindow(m_h))
            q5::SetWindowHandler(m_h, m_inner);
    }
    LRESULT HandleWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_SAVE_PAGE)
            ++m_count;
        return m_inner->HandleWindowMessage(h, msg, w, l);
    }

private:
    HWND m_h;
    q5::WindowHandler* m_inner;
    int& m_count;
};

class GenSetupTest : public WidgetsFixture {
protected:
    // The screen's pixels of the dialog's page area, row by row, but for the
    // session page's free-space text: the card's free space is the machine's
    // and moves between two looks.
    static std::vector<std::uint32_t> PagePixels(CGenSetup& d) {
        const auto screen = q5::ui::GetScreen();
        CRect r, freeSpace;
        d.m_pPages[0]->GetWindowRect(&r);
        if (CWnd* text = d.m_pPages[1]->GetDlgItem(1154); text && text->IsWindowVisible())
            text->GetWindowRect(&freeSpace);
        std::vector<std::uint32_t> out;
        for (int y = std::max(0, int(r.top)); y < r.bottom && y < screen->Height(); ++y)
            for (int x = std::max(0, int(r.left)); x < r.right && x < screen->Width(); ++x)
                out.push_back(freeSpace.PtInRect(CPoint(x, y)) ? 0 : screen->Get(x, y));
        return out;
    }
    // Opens the dialog on a page, the focus on the tabs, runs `inside` on it
    // drawn, and cancels.
    void RunOnTabs(BYTE first, const std::function<void(CGenSetup&)>& inside) {
        m_GeneralReg.bTabGenSetup = first;
        CGenSetup dlg;
        dlg.m_pGlobals = &G();
        OnModal(CGenSetup::IDD, [&](CWnd& wnd) {
            auto& d = static_cast<CGenSetup&>(wnd);
            d.m_tab.SetFocus();
            PaintAll();
            inside(d);
            return IDCANCEL;
        });
        dlg.DoModal();
    }
    // A key pressed and let go on the focus window, then everything drawn.
    static void PressKey(UINT vk) {
        q5::ui::InjectKey(vk, true);
        q5::ui::InjectKey(vk, false);
        PaintAll();
    }
};

TEST_F(GenSetupTest, OkStoresEveryPageIntoTheCopies) {
    m_GeneralReg.bTabGenSetup = 0;
    m_GeneralData.dwStartSec = 600;
    m_GeneralData.iPlannedMinutes = 90;
    const tagGeneralData host = m_GeneralData;
    CGenSetup dlg;
    dlg.m_pGlobals = &G();
    int saves = 0;
    OnModal(CGenSetup::IDD, [&](CWnd& wnd) {
        auto& d = static_cast<CGenSetup&>(wnd);
        EXPECT_EQ(d.m_tab.GetItemCount(), 5);
        const char16_t* texts[5] = {u"Экран", u"Сеанс", u"A", u"B", u"Общие"};
        for (int i = 0; i < 5; ++i) {
            TCHAR buf[32] = {};
            TCITEM item{};
            item.mask = TCIF_TEXT;
            item.pszText = buf;
            item.cchTextMax = 32;
            d.m_tab.GetItem(i, &item);
            EXPECT_EQ(std::u16string(buf), std::u16string(texts[i]));
        }
        EXPECT_EQ(d.m_tab.m_nCurrent, 0);
        EXPECT_TRUE(d.m_pPages[0]->IsWindowVisible());
        EXPECT_FALSE(d.m_pPages[1]->IsWindowVisible());
        EXPECT_NE(d.GetExStyle() & WS_EX_CAPTIONOKBTN, 0u);
        auto* session = static_cast<CGeneralSetup2*>(d.m_pPages[1]);
        EXPECT_EQ(session->m_pDays->GetData(), 0);
        EXPECT_EQ(session->m_pHours->GetData(), 1);
        EXPECT_EQ(session->m_pMinutes->GetData(), 30);
        session->m_pMinutes->SetData(45);
        auto* screen = static_cast<CGeneralSetup0*>(d.m_pPages[0]);
        screen->m_slider[0].SetPos(5);
        PaintAll();
        std::vector<std::unique_ptr<SaveSpy>> spies;
        for (CDialog* page : d.m_pPages)
            spies.push_back(std::make_unique<SaveSpy>(page->m_hWnd, saves));
        d.SendMessage(WM_COMMAND, IDOK);
        return IDOK;
    });
    dlg.DoModal();
    EXPECT_EQ(saves, 5);
    EXPECT_EQ(dlg.m_nResult, 1);
    EXPECT_EQ(int(dlg.GetGeneralDataPtr()->iPlannedMinutes), 105);
    EXPECT_EQ(std::uint32_t(dlg.GetGeneralDataPtr()->dwStartSec), 600u);
    EXPECT_EQ(dlg.GetGeneralRegPtr()->bColorA_Dark, 5);
    // Only the copies changed.
    EXPECT_EQ(std::memcmp(&host, &m_GeneralData, sizeof host), 0);
    EXPECT_EQ(m_GeneralReg.bColorA_Dark, 0);
}

TEST_F(GenSetupTest, TheTabByteIsWrittenOnDestructionAndABadOneOpensTheFirstPage) {
    struct Case {
        BYTE stored;
        int shown;
        int answer;
    };
    for (const Case& c : {Case{7, 0, IDCANCEL}, Case{3, 3, IDCANCEL}, Case{255, 0, IDOK}}) {
        m_GeneralReg.bTabGenSetup = c.stored;
        {
            CGenSetup dlg;
            dlg.m_pGlobals = &G();
            OnModal(CGenSetup::IDD, [&](CWnd& wnd) {
                auto& d = static_cast<CGenSetup&>(wnd);
                EXPECT_EQ(d.m_tab.m_nCurrent, c.shown) << int(c.stored);
                // The user picks the "B" tab.
                ClickTab(d.m_tab, 3);
                EXPECT_EQ(d.m_tab.m_nCurrent, 3);
                if (c.answer == IDOK)
                    d.SendMessage(WM_COMMAND, IDOK);
                return c.answer;
            });
            dlg.DoModal();
            EXPECT_EQ(dlg.m_nResult, c.answer == IDOK ? 1 : 2);
            EXPECT_EQ(m_GeneralReg.bTabGenSetup, c.stored); // not before the dialog goes
        }
        EXPECT_EQ(m_GeneralReg.bTabGenSetup, 3) << int(c.stored);
    }
}

TEST_F(GenSetupTest, OpeningAndClosingAreLoggedOnlyWithTheLinkAndLogging) {
    q5::ScopedManualClock clock;
    for (int bits = 0; bits < 4; ++bits) {
        CLF::ResetLogState();
        clock.Advance(200000); // beyond the log's repeat damping
        G().m_FTDIOpen = bits & 1;
        G().m_LogWindows = (bits >> 1) & 1;
        const int before = LogLines();
        {
            CGenSetup dlg;
            dlg.m_pGlobals = &G();
            OnModal(CGenSetup::IDD, [](CWnd&) { return IDCANCEL; });
            dlg.DoModal();
        }
        EXPECT_EQ(LogLines() - before, bits == 3 ? 2 : 0) << bits;
    }
    G().m_FTDIOpen = G().m_LogWindows = 0;
}

// The keyboard user on the tab row: each arrow key shows the page of the tab
// it marks, as the page looks when the dialog opens on it, and the dialog
// opens again on the last page shown.
TEST_F(GenSetupTest, TheArrowKeysOnTheTabsShowThePageOfTheMarkedTab) {
    for (const SIZE size : {SIZE{640, 480}, SIZE{480, 640}}) {
        SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
        q5::SetScreenSize(int(size.cx), int(size.cy));
        // Each of the first two pages as drawn when the dialog opens on it.
        std::vector<std::uint32_t> opened[2];
        for (int page = 0; page < 2; ++page)
            RunOnTabs(BYTE(page), [&](CGenSetup& d) { opened[page] = PagePixels(d); });
        ASSERT_FALSE(opened[0].empty());
        ASSERT_NE(opened[0], opened[1]);

        RunOnTabs(0, [&](CGenSetup& d) {
            PressKey(VK_RIGHT);
            EXPECT_EQ(d.m_tab.GetCurSel(), 1);
            EXPECT_TRUE(PagePixels(d) == opened[1]) << "\"Сеанс\" is marked, another page is drawn";
            // The focus stayed on the tabs: Left steps back.
            PressKey(VK_LEFT);
            EXPECT_EQ(d.m_tab.GetCurSel(), 0);
            EXPECT_TRUE(PagePixels(d) == opened[0]) << "\"Экран\" is marked, another page is drawn";
            PressKey(VK_RIGHT);
            EXPECT_TRUE(PagePixels(d) == opened[1]);
        });
        EXPECT_EQ(m_GeneralReg.bTabGenSetup, 1);
    }
    q5::SetScreenSize(640, 480);
}

// The dialog covers the whole screen in either orientation: nothing of the
// main screen under it (painted in a colour of its own here) shows anywhere.
TEST_F(GenSetupTest, NothingOfTheMainScreenShowsAroundTheDialog) {
    constexpr COLORREF kUnder = RGB(12, 34, 56);
    HBRUSH brush = ::CreateSolidBrush(kUnder);
    CWnd under;
    under.CreateEx(0, AfxRegisterWndClass(0, nullptr, brush), u"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 640, nullptr,
                   nullptr);
    for (const SIZE size : {SIZE{640, 480}, SIZE{480, 640}}) {
        SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
        q5::SetScreenSize(int(size.cx), int(size.cy));
        RunOnTabs(0, [&](CGenSetup&) {
            const auto screen = q5::ui::GetScreen();
            int shown = 0, top = screen->Height();
            for (int y = 0; y < screen->Height(); ++y)
                for (int x = 0; x < screen->Width(); ++x)
                    if (screen->Get(x, y) == q5::PixelFromColor(kUnder))
                        ++shown, top = std::min(top, y);
            EXPECT_EQ(shown, 0) << "the main screen shows from row " << top;
        });
    }
    q5::SetScreenSize(640, 480);
    under.DestroyWindow();
    ::DeleteObject(brush);
}

TEST_F(WidgetsFixtureNullFonts, GeneralSettingsDialogRunsWithoutFonts) {
    OpenStored();
    CGenSetup dlg;
    dlg.m_pGlobals = &G();
    dlg.m_bLive = 0;
    dlg.m_nSecond = widgets_fixture::kStoredChange + 1;
    OnModal(CGenSetup::IDD, [](CWnd& wnd) {
        auto& d = static_cast<CGenSetup&>(wnd);
        for (int i = 0; i < CGenSetup::kPages; ++i) {
            d.m_tab.SetCurSel(i);
            d.m_tab.SetRectangle(i);
            PaintAll();
        }
        return IDOK;
    });
    dlg.DoModal();
    EXPECT_EQ(dlg.m_nResult, 2); // ended from outside, not by its OK
}

} // namespace
