// Esc and Enter on a page of the three tabbed settings dialogs (the general
// settings, the table settings, the analysis settings), pressed on a control
// of each of the dialog's pages: Esc ends the dialog as a whole through its
// own cancel, Enter is the dialog's (which confirms by its caption's OK
// alone) and leaves it open on the same control; no page takes either key,
// and no page is ever hidden, which would leave its tab empty.
#include "WidgetsFixture.h"

#include "SetupGisto.h"
#include "GenSetup.h"
#include "MyTabCtrl.h"
#include "PrSetup.h"
#include "TblSetup.h"

#include <functional>
#include <memory>
#include <string>

namespace {

// A dialog that counts the ends it was asked for, as its own OK and cancel.
template <class Dialog>
class Counted : public Dialog {
public:
    using Dialog::Dialog;
    int oks = 0, cancels = 0;

protected:
    void OnOK() override {
        ++oks;
        Dialog::OnOK();
    }
    void OnCancel() override {
        ++cancels;
        Dialog::OnCancel();
    }
};

class TabbedDialogKeysTest : public WidgetsFixture {
protected:
    void TearDown() override {
        q5::ui::SetModalHook(nullptr);
        WidgetsFixture::TearDown();
    }
    // The first control of the page the user can put the focus on: shown,
    // enabled, neither a text nor a push button (Enter on a push button
    // clicks it, as on any dialog).
    static HWND FirstControl(HWND page) {
        for (HWND h = ::GetWindow(page, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
            if (!::IsWindowVisible(h) || !::IsWindowEnabled(h)) continue;
            const LRESULT code = ::SendMessage(h, WM_GETDLGCODE, 0, 0);
            if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_STATIC))) return h;
        }
        return nullptr;
    }
    static void PressKey(UINT vk) {
        q5::ui::InjectKey(vk, true);
        q5::ui::InjectKey(vk, false);
        Pump();
    }
    // Runs the dialog once per page and key: the page shown by its tab, the
    // focus on its first control, the key pressed.
    template <class Dialog>
    void CheckEveryPage(const char* name, const std::function<void(Dialog&)>& prepare) {
        int pressed = 0; // pages with a control, each key counted
        for (int pageIndex = 0;; ++pageIndex) {
            for (const UINT vk : {UINT(VK_ESCAPE), UINT(VK_RETURN)}) {
                SCOPED_TRACE(testing::Message() << name << ", page " << pageIndex << ", key " << vk);
                Counted<Dialog> dialog;
                prepare(dialog);
                int pages = 0;
                OnModal(Dialog::IDD, [&](CWnd&) {
                    CMyTabCtrl& tab = dialog.m_tab;
                    pages = tab.GetItemCount();
                    if (pageIndex >= pages) return IDABORT;
                    ClickTab(tab, pageIndex);
                    CDialog* page = tab.m_pPages[tab.m_nCurrent];
                    EXPECT_EQ(tab.m_nCurrent, pageIndex);
                    if (!page || !page->m_hWnd) {
                        ADD_FAILURE() << "no page shown";
                        return IDABORT;
                    }
                    const HWND control = FirstControl(page->m_hWnd);
                    if (!control) return IDABORT; // a page without controls takes no key
                    ::SetFocus(control);
                    ++pressed;
                    PressKey(vk);
                    EXPECT_NE(page->GetStyle() & WS_VISIBLE, 0u) << "the page hid itself";
                    if (vk == VK_ESCAPE) {
                        EXPECT_EQ(dialog.cancels, 1) << "Esc did not reach the dialog's cancel";
                    } else {
                        EXPECT_EQ(dialog.cancels + dialog.oks, 0) << "Enter ended the dialog";
                        EXPECT_EQ(::GetFocus(), control);
                        EXPECT_TRUE(dialog.IsWindowVisible());
                    }
                    return IDABORT;
                });
                dialog.DoModal();
                q5::ui::SetModalHook(nullptr);
                ASSERT_GT(pages, 0);
                if (pageIndex >= pages) {
                    EXPECT_EQ(pressed, 2 * pages) << name << ": pages without a control to press on";
                    return;
                }
                EXPECT_EQ(dialog.oks, 0);
            }
        }
    }
    const int m_freqs[3] = {20, 1000, 50000};
    tagE1Pr m_record{};
};

TEST_F(TabbedDialogKeysTest, EscEndsEachTabbedDialogAsAWholeAndEnterIsTheDialogs) {
    CheckEveryPage<CGenSetup>("general settings", [&](CGenSetup& d) { d.m_pGlobals = &G(); });
    CheckEveryPage<CTblSetup>("table settings", [&](CTblSetup& d) {
        d.m_pGlobals = &G();
        d.m_nKind = 4;
        d.m_nFreqCount = 3;
        d.m_pFreqs = m_freqs;
    });
    m_record.bCanalA = m_record.bCanalB = 1;
    CheckEveryPage<CPrSetup>("analysis settings", [&](CPrSetup& d) {
        d.m_pGlobals = &G();
        d.SetPrSetupData(&m_record);
        d.m_stTime = m_StoredStart;
    });
}

} // namespace
