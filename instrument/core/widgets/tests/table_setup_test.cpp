// The table settings dialog: the tabs by kind, the remembered tab, the
// standard filling with and without a held stop frame, the jitter mask
// tables, the event log, and the reference image of the JTF page.
#include "TblSetup.h"
#include "WidgetsFixture.h"
#include <platform/reference_image.h>

#include "CL.h"
#include "DataD.h"
#include "LF.h"
#include "StopFrame.h"

#include <platform/clock.h>

#include <functional>

namespace {

using widget_test::Pump;

// The manual clock, on which the dialog's own pauses pass at once.
class PassingClock : public q5::ScopedManualClock {
public:
    // Advances the clock by the length of the pause, so code that compares the time before and
    // after a sleep still sees that time gone.
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

// Run opens the dialog modally, and the test body works inside the modal hook, while the windows
// exist. The tests set the kind, the frequencies and the remembered tab byte before they call Run;
// what they need from live windows they copy into locals there.
class TableSetupTest : public WidgetsFixture {
protected:
    void SetUp() override {
        WidgetsFixture::SetUp();
        // The log state is reached through a static call and does not belong to the fixture, so it
        // is reset here to keep one test's log lines from affecting the next.
        CLF::ResetLogState();
    }
    void TearDown() override {
        // Run leaves its hook installed, and that hook refers to the arguments of a call that has
        // already returned. It has to go before another modal dialog could start it.
        q5::ui::SetModalHook(nullptr);
        WidgetsFixture::TearDown();
    }
    // Runs the dialog; `inside` runs once it is up, then `end` ends it.
    INT_PTR Run(CTblSetup& dlg, const std::function<void()>& inside, int end = IDCANCEL) {
        // The first Pump lets the messages queued by the opening settle before the test looks at
        // the dialog; the second lets the effects of the test's own clicks settle before the
        // dialog is ended.
        q5::ui::SetModalHook([&](HWND h, UINT) {
            Pump();
            inside();
            Pump();
            // The test body may already have closed the dialog, hence the check. The closing
            // command is posted, not sent, so it is handled after the hook has returned.
            if (::IsWindow(h))
                ::PostMessage(h, WM_COMMAND, WPARAM(end), 0);
        });
        dlg.m_pGlobals = &G();
        // DoModal returns after the hook has run and the dialog has ended, so the references the
        // hook holds stay valid for the whole call.
        return dlg.DoModal();
    }
    // Reads the captions back from the tab control itself, left to right, so a comparison with the
    // result checks the order as well as the texts.
    static std::vector<CString> Tabs(CTabCtrl& tab) {
        std::vector<CString> out;
        for (int i = 0; i < tab.GetItemCount(); ++i) {
            TCHAR text[32] = {};
            TCITEM item{};
            item.mask = TCIF_TEXT;
            item.pszText = text;
            // The size is given in characters and counts the terminating zero; it must match the
            // array above, which leaves room for captions of up to 31 characters.
            item.cchTextMax = 32;
            tab.GetItem(i, &item);
            out.emplace_back(text);
        }
        return out;
    }
    PassingClock m_clock;
    // The dialogs receive a pointer to this array together with a count, so it has to outlive
    // them; as a fixture member it does.
    const int m_freqs[3] = {20, 1000, 50000};
};

// Kind 0 gives three tabs and no screen page. Kind -1 puts the screen page in front, and kinds 4
// and 5 also add a mask page at the end, which makes five tabs.
TEST_F(TableSetupTest, TabsFollowTheKindWithTheCaptionOkOnlyWithTheScreenPage) {
    struct Case {
        int kind;
        std::vector<CString> tabs;
    } cases[] = {
        {0, {u"A", u"B", u"Общие"}},
        {-1, {u"Экран", u"A", u"B", u"Общие"}},
        {4, {u"Экран", u"A", u"B", u"Общие", u"MTJ"}},
        {5, {u"Экран", u"A", u"B", u"Общие", u"JTF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CTblSetup dlg;
        dlg.m_nKind = c.kind;
        dlg.m_nFreqCount = 3;
        dlg.m_pFreqs = m_freqs;
        std::vector<CString> tabs;
        DWORD exStyle = 0;
        // The captions and the window style can be read only while the windows exist, so they are
        // copied out here and compared after the dialog has ended.
        Run(dlg, [&] {
            tabs = Tabs(dlg.m_tab);
            exStyle = dlg.GetExStyle();
            EXPECT_EQ(dlg.m_tab.m_nPages, dlg.m_nPages);
            for (int i = 0; i < dlg.m_nPages; ++i)
                EXPECT_NE(dlg.m_pPages[i], nullptr);
        });
        EXPECT_EQ(tabs, c.tabs);
        EXPECT_EQ(dlg.m_nPages, c.tabs.size());
        EXPECT_EQ(bool(exStyle & WS_EX_CAPTIONOKBTN), c.kind != 0);
        EXPECT_EQ(dlg.m_bScreenPage, c.kind != 0);
        EXPECT_EQ(dlg.GetGeneralRegPtr() != nullptr, c.kind != 0);
        // Run ends the dialog with IDCANCEL by default, which leaves 2 as the result; the next
        // test shows that IDOK leaves 1.
        EXPECT_EQ(dlg.m_nResult, 2);
    }
}

// Follows the remembered byte through a dialog's life: read and checked at opening, left alone
// while the dialog runs, written at destruction. In the last case, kind 5 has tabs 0 to 4, so a
// stored 5 opens tab 0; the click goes to tab 3, and 3 is stored although the dialog was
// cancelled.
TEST_F(TableSetupTest, RememberedTabIsCheckedAndWrittenEvenAfterCancel) {
    struct Case {
        int kind;
        BYTE stored;
        int opened;
        int chosen;
        int end;
    } cases[] = {
        {0, 2, 2, 0, IDCANCEL},
        {0, 3, 0, 1, IDCANCEL},   // beyond the three tabs
        {0, 255, 0, 2, IDOK},
        {-1, 3, 3, 1, IDCANCEL},  // the byte of the screen page variant
        {5, 4, 4, 4, IDOK},
        {5, 5, 0, 3, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << int(c.stored));
        // Kind 0 has a byte of its own, and the other kinds share the second one, because the same
        // index means another page once the screen page stands in front. Both are references, so
        // the later checks see what the dialog wrote.
        BYTE& byte = c.kind == 0 ? m_GeneralReg.bTabTblSetup : m_GeneralReg.bTabTblSetupScr;
        BYTE& other = c.kind == 0 ? m_GeneralReg.bTabTblSetupScr : m_GeneralReg.bTabTblSetup;
        byte = c.stored;
        other = 1;
        // The dialog is held by pointer so that the test can destroy it at a chosen moment,
        // between the two checks of the byte.
        auto dlg = std::make_unique<CTblSetup>();
        dlg->m_nKind = c.kind;
        dlg->m_nFreqCount = 3;
        dlg->m_pFreqs = m_freqs;
        int opened = -1, shown = -1;
        Run(
            *dlg,
            [&] {
                opened = dlg->m_tab.m_nCurrent;
                // The rectangle is in the client coordinates of the tab control, so its centre is
                // clicked on that control. The tab is thus changed by the mouse and not by setting
                // the index.
                CRect r;
                dlg->m_tab.GetItemRect(c.chosen, &r);
                Click(dlg->m_tab, r.CenterPoint().x, r.CenterPoint().y);
                shown = dlg->m_tab.m_nCurrent;
                EXPECT_TRUE(dlg->m_tab.m_pPages[shown]->IsWindowVisible());
            },
            c.end);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(shown, c.chosen);
        EXPECT_EQ(dlg->m_nResult, c.end == IDOK ? 1 : 2);
        EXPECT_EQ(byte, c.stored);  // written only when the dialog goes
        // DoModal has returned by now and the byte still holds the old value; destroying the
        // dialog object is what stores the chosen tab.
        dlg.reset();
        EXPECT_EQ(byte, c.chosen);
        EXPECT_EQ(other, 1);
    }
}

// The globals hold defect 5 and error 4, while the frame's header starts its hand state with
// defect 4, so the value found in the dialog tells which source was used. The frame counts as held
// when it is present, has seconds and is no longer being written.
TEST_F(TableSetupTest, StandardSetUpTakesTheHandStateOfAHeldStopFrameOnly) {
    G().m_DefectHand = 5;
    G().m_ErrorHand = 4;
    tagSTOPFRAME_HeaderS header{};
    header.st.wYear = 2026;
    header.st.wMonth = 7;
    header.st.wDay = 3;
    header.hs = tagHandState{4, 5};
    struct Case {
        bool frame;
        int seconds;
        bool writing;
        bool held;
    } cases[] = {
        {false, 0, false, false},
        {true, 0, false, false},   // no seconds yet
        {true, 12, true, false},   // still being filled
        {true, 12, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << c.seconds << c.writing);
        G().m_pStopFrame = c.frame ? m_pStopFrame : nullptr;
        // The seconds go into the header before StartStopFrame receives it; StartWrite or
        // StopWrite afterwards decides whether the frame counts as still being filled.
        header.iSec = c.seconds;
        m_pStopFrame->Load();
        m_pStopFrame->StartStopFrame(&header);
        if (c.writing)
            m_pStopFrame->StartWrite();
        else
            m_pStopFrame->StopWrite(true);
        CTblSetup dlg;
        // Keeps the time the dialog was constructed with. Where no frame is held, the standard
        // filling must leave it unchanged byte for byte.
        const SYSTEMTIME before = dlg.m_stTime;
        SetStandardTblSetup(&G(), &dlg);
        EXPECT_EQ(dlg.m_nSecond, -1);
        ASSERT_NE(dlg.m_pHandState, nullptr);
        if (c.held) {
            // Compares addresses: the dialog points at the stop frame's own hand state and not at
            // a copy, so the frame has to outlive the dialog's use of it.
            EXPECT_EQ(dlg.m_pHandState, m_pStopFrame->GetHandState());
            EXPECT_EQ(dlg.m_pHandState->usDefect, 4);
            EXPECT_EQ(dlg.m_stTime.wMonth, 7);
        } else {
            EXPECT_EQ(dlg.m_pHandState->usDefect, 5);
            EXPECT_EQ(dlg.m_pHandState->usError, 4);
            EXPECT_EQ(std::memcmp(&dlg.m_stTime, &before, sizeof before), 0);
        }
    }
    G().m_pStopFrame = m_pStopFrame;
}

// Each frequency gives one row, with the frequency in column 0 and thresholds after it: three
// columns for kind 5, one for kind 4. With no frequencies the list has no columns either, but the
// caption stays.
TEST_F(TableSetupTest, MaskTablesComeFromTheThresholds) {
    struct Case {
        int kind;
        int count;
        CString caption;
        int columns;
    } cases[] = {
        {5, 3, u"Маска JTF ", 4},
        {4, 3, u"Маска MTJ G.823", 2},
        {5, 0, u"Маска JTF ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Index 4 is the fifth tab, the mask page of kinds 4 and 5. The dialog opens on it because
        // of this byte, which is what makes the list visible for the check below.
        m_GeneralReg.bTabTblSetupScr = 4;
        CTblSetup dlg;
        dlg.m_nKind = c.kind;
        dlg.m_nFreqCount = c.count;
        dlg.m_pFreqs = m_freqs;
        Run(dlg, [&] {
            auto* page = dynamic_cast<CJTMask*>(dlg.m_tab.m_pPages[4]);
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(page->IsKindOf(RUNTIME_CLASS(CJTMask)));
            CString caption;
            page->m_pCaption->GetText(caption);
            EXPECT_EQ(caption, c.caption);
            // The caption holds its font's whole line: no letter loses its foot.
            if (page->m_pFont) {
                CClientDC dc(page->m_pCaption);
                CFont* old = dc.SelectObject(page->m_pFont);
                TEXTMETRIC tm{};
                ASSERT_TRUE(dc.GetTextMetrics(&tm));
                dc.SelectObject(old);
                CRect r;
                page->m_pCaption->GetClientRect(&r);
                EXPECT_GE(r.Height(), int(tm.tmHeight));
            }
            CPMListCtrl& list = *page->m_pList;
            EXPECT_EQ(list.GetColumnCount(), c.columns);
            ASSERT_EQ(list.GetItemCount(), c.count);
            EXPECT_TRUE(list.IsWindowVisible());
            EXPECT_EQ(list.GetParent(), &page->m_scroll);
            for (int r = 0; r < c.count; ++r) {
                TCHAR want[40] = {};
                // The expected texts are made with the CL formatting helpers, so the cells must
                // match in digits and padding as well as in value.
                CL::SWprintf_i(want, m_freqs[r]);
                EXPECT_EQ(CString(list.GetCellText(r, 0)), CString(want));
                for (int col = 1; col < c.columns; ++col) {
                    // Columns 1 to 3 of the JTF table stand for masks 0 to 2, hence col - 1. The
                    // MTJ threshold comes in hundredths: 150 at 20 Hz becomes 1.5.
                    const double v = c.kind == 5 ? CDataD::JTFGetThreshold(m_freqs[r], col - 1)
                                                 : CDataD::MTJGetThreshold(m_freqs[r]) * 0.01;
                    CL::SWprintf_d(want, v, 5, 2);
                    EXPECT_EQ(CString(list.GetCellText(r, col)), CString(want)) << r << "," << col;
                }
            }
        });
    }
    // The values at hand: 1000 Hz is on the flat part of JTF mask 0 ... and
    // 20 Hz is 1.5 UI of the MTJ mask.
    EXPECT_NEAR(CDataD::MTJGetThreshold(20) * 0.01, 1.5, 1e-9);
}

TEST_F(TableSetupTest, OpeningAndClosingAreLoggedOnlyWithTheLinkAndLogging) {
    // Bit 0 is the open link and bit 1 the logging switch, so 0 to 3 run through the four
    // combinations. With 3, where both are on, two lines are expected: one for opening and one for
    // closing.
    for (int bits = 0; bits < 4; ++bits) {
        SCOPED_TRACE(bits);
        CLF::ResetLogState();
        m_clock.Advance(200000);  // out of the repeat damping of the log
        G().m_FTDIOpen = bits & 1;
        G().m_LogWindows = (bits >> 1) & 1;
        const int before = LogLines();
        {
            // The inner scope destroys the dialog before the lines are counted, so a line written
            // as late as the destructor is counted too.
            CTblSetup dlg;
            Run(dlg, [] {});
        }
        EXPECT_EQ(LogLines() - before, bits == 3 ? 2 : 0);
    }
    G().m_FTDIOpen = G().m_LogWindows = 0;
}

TEST_F(TableSetupTest, ReferenceImageOfTheJtfPage) {
    m_GeneralReg.bTabTblSetupScr = 4;
    const int freqs[] = {20, 100, 400, 1000, 1400, 5000, 10000, 14000, 36000, 50000, 100000};
    CTblSetup dlg;
    dlg.m_nKind = 5;
    dlg.m_nFreqCount = int(std::size(freqs));
    dlg.m_pFreqs = freqs;
    q5::Raster shot;
    Run(dlg, [&] {
        dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
        // Copies the screen while the dialog is still up; the comparison after Run works on this
        // copy, when the window has gone.
        shot = *q5::ui::GetScreen();
    });
    q5::test::ExpectLikeReference(shot, "table_setup_jtf");
}

// Opens each of the five tabs of kind 5 in turn through the remembered byte. It uses another
// fixture than the tests above, so it brings its own clock and hook.
TEST_F(WidgetsFixtureNullFonts, TableSettingsShowEveryPageWithoutFonts) {
    PassingClock clock;
    const int freqs[] = {20, 1000};
    for (int tab = 0; tab < 5; ++tab) {
        m_GeneralReg.bTabTblSetupScr = BYTE(tab);
        CTblSetup dlg;
        dlg.m_pGlobals = &G();
        SetStandardTblSetup(&G(), &dlg);
        dlg.m_nKind = 5;
        dlg.m_nFreqCount = 2;
        dlg.m_pFreqs = freqs;
        int shown = -1;
        q5::ui::SetModalHook([&](HWND h, UINT) {
            Pump();
            dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            shown = dlg.m_tab.m_nCurrent;
            ::PostMessage(h, WM_COMMAND, IDOK, 0);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        // The hook refers to this round's dialog and local variable, so it is removed before they
        // go out of scope.
        q5::ui::SetModalHook(nullptr);
        EXPECT_EQ(shown, tab);
        EXPECT_EQ(dlg.m_nResult, 1);
    }
}

} // namespace
