// The device information window: the version line, the module's identity
// lines, the link error line and its refresh, the changed-variant caption.
#include "WidgetsFixture.h"

#include "AboutDlg.h"
#include "EngineMessages.h"
#include "ModuleIdentity.h"

#include <platform/screen.h>

#include <memory>

namespace {

// Keeps one modeless window at a time in m_dlg, which the tests fill through Open and read back
// from its controls and the screen.
class AboutTest : public WidgetsFixture {
protected:
    CAboutDlg& Open(BYTE changedVariant = 0) {
        m_dlg = std::make_unique<CAboutDlg>();
        // Both members are set before Create, so they are in place while the window is being
        // built.
        m_dlg->m_pGlobals = &G();
        m_dlg->m_bChangedVariant = changedVariant;
        EXPECT_TRUE(m_dlg->Create(CAboutDlg::IDD, nullptr));
        m_dlg->ShowWindow(SW_SHOW);
        PaintAll();
        return *m_dlg;
    }
    void TearDown() override {
        // The dialog points to the central state, so window and object go before the base TearDown
        // destroys that state.
        if (m_dlg && m_dlg->m_hWnd)
            m_dlg->DestroyWindow();
        m_dlg.reset();
        WidgetsFixture::TearDown();
    }
    void Counters(WORD i2c, WORD usb, WORD reg, int usbErrors) {
        tagPowerFrame f{};
        f.usI2CErrors = i2c;
        f.usUSBErrors = usb;
        // The word is split low byte first: 0x0100 gives 0 and 1, which the error line shows as
        // "REG: 0 1".
        f.bRegErrors[0] = BYTE(reg & 0xFF);
        f.bRegErrors[1] = BYTE(reg >> 8);
        // Drops the counts of the previous case, so that the USB errors added below start from
        // zero.
        G().m_PowerTank.Clear();
        G().m_PowerTank.AddPowerFrame(&f);
        for (int i = 0; i < usbErrors; ++i)
            G().m_PowerTank.AddUSBError();
    }
    // The error line's background, read off the screen at its right end.
    COLORREF ErrorBack() {
        PaintAll();
        RedrawWindow(m_dlg->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        CRect r;
        m_dlg->m_txtErrors.GetWindowRect(&r);
        // The right edge of a rectangle is exclusive, so right - 3 is the third column from the
        // end, still inside the line.
        return q5::ColorFromPixel(q5::ui::GetScreen()->Get(r.right - 3, r.top + 2));
    }
    CString ErrorText() {
        CString text;
        m_dlg->m_txtErrors.GetText(text);
        return text;
    }
    std::unique_ptr<CAboutDlg> m_dlg;
};

// Covers no identity at all, an identity with serial number 0 and one with a real number; only the
// last may create the lines.
TEST_F(AboutTest, VersionLineAndTheIdentityLinesOnlyWithASerialNumber) {
    G().m_ProductVersionText = u"2.1";
    G().m_FileVersionText = u"17";
    tagQ5Data withSerial{};
    withSerial.usSerial = 0x0102;
    tagQ5Data noSerial{};
    struct Case {
        const tagQ5Data* data;
        bool lines;
    };
    for (const Case& c : {Case{nullptr, false}, Case{&noSerial, false}, Case{&withSerial, true}}) {
        G().m_pQ5Data = c.data;
        CAboutDlg& dlg = Open();
        CString version;
        dlg.GetDlgItem(CAboutDlg::IDC_VERSION)->GetWindowText(version);
        EXPECT_EQ(version, CString(u"Версия программы 2.1.17"));
        CStringArray expected;
        // The expected texts come from the same function as the identity strings, so the test
        // checks which line shows which string, not the wording.
        if (c.data)
            GetStringsEEPROM(*c.data, expected, false);
        CRect first;
        dlg.GetDlgItem(CAboutDlg::IDC_VERSION)->GetWindowRect(&first);
        for (int i = 0; i < CAboutDlg::kIdentityLines; ++i) {
            // Stops the test on a mismatch, because the code below dereferences the line.
            ASSERT_EQ(dlg.m_pLines[i] != nullptr, c.lines) << i;
            if (!c.lines)
                continue;
            CString text;
            dlg.m_pLines[i]->GetWindowText(text);
            // Lines beyond the supplied strings must exist but stay empty.
            EXPECT_EQ(text, i < expected.GetSize() ? expected[i] : CString()) << i;
            CRect r;
            dlg.m_pLines[i]->GetWindowRect(&r);
            EXPECT_EQ(r.top, first.top + (i + 1) * (first.Height() + 4)) << i;
        }
        // The title is centred, the notice filled.
        CRect client, centred;
        dlg.GetClientRect(&client);
        dlg.m_txtCentred.GetWindowRect(&centred);
        dlg.ScreenToClient(&centred);
        // One pixel of tolerance, since halving odd widths in integers rounds down.
        EXPECT_LE(std::abs(centred.left + centred.Width() / 2 - client.Width() / 2), 1);
        CString notice;
        dlg.m_txtNotice.GetWindowText(notice);
        EXPECT_FALSE(notice.IsEmpty());
        // Closes the window before the next round's Open replaces the object behind it.
        m_dlg->DestroyWindow();
    }
}

TEST_F(AboutTest, ErrorLineTurnsRedAboveTenAndFollowsEachReport) {
    G().m_FTDIOpen = 1;
    struct Case {
        WORD i2c, usb, reg;
        int usbErrors;
        bool red;
        const char16_t* text;
    };
    // Ten of everything stays grey although the sum is 40, so each count is judged alone and 11 is
    // the first to alarm. The register bytes are small in the 0x0100 row, yet it is red, which
    // fits their joint value of 256.
    const Case cases[] = {
        {0, 0, 0, 0, false, u"I2C: 0  USB: 0 0   REG: 0 0"},
        {11, 0, 0, 0, true, u"I2C: 11  USB: 0 0   REG: 0 0"},
        {10, 10, 10, 10, false, u"I2C: 10  USB: 10 10   REG: 10 0"},
        {0, 0, 0, 11, true, u"I2C: 0  USB: 0 11   REG: 0 0"},
        {0, 0, 0x0100, 0, true, u"I2C: 0  USB: 0 0   REG: 0 1"},
        {0xFFFF, 0xFFFF, 0xFFFF, 0, true, u"I2C: 65535  USB: 65535 0   REG: 255 255"},
    };
    Counters(0, 0, 0, 0);
    // Opened once for all cases: the later texts and colours can appear only through the refresh
    // message.
    CAboutDlg& dlg = Open();
    EXPECT_TRUE(dlg.m_txtErrors.IsWindowVisible());
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    for (const Case& c : cases) {
        Counters(c.i2c, c.usb, c.reg, c.usbErrors);
        // Sent rather than posted, so the handler has finished when the text is read.
        dlg.SendMessage(WM_FTDI_LINK_ERRORS);
        EXPECT_EQ(ErrorText(), CString(u"Ошибки связи: ") + c.text);
        EXPECT_EQ(ErrorBack(), c.red ? CAboutDlg::kAlarm : face) << int(c.i2c);
    }
    static_assert(WM_FTDI_LINK_ERRORS == 1077 && WM_FTDI_LINK_ERRORS == WM_FTDI_POWER_FRAME);
}

TEST_F(AboutTest, WithoutTheModuleLinkThereIsNoErrorLine) {
    // Set before the window opens, as the test looks at the line's visibility right after
    // creation.
    G().m_FTDIOpen = 0;
    CAboutDlg& dlg = Open();
    EXPECT_FALSE(dlg.m_txtErrors.IsWindowVisible());
}

TEST_F(AboutTest, ChangedVariantCaption) {
    for (BYTE changed : {0, 1}) {
        CAboutDlg& dlg = Open(changed);
        CString caption;
        dlg.GetWindowText(caption);
        EXPECT_EQ(caption, CString(changed ? u"О приборе: Изменен вариант исполнения" : u"О приборе"));
        m_dlg->DestroyWindow();
    }
}

// Uses the fixture with null fonts directly, so the dialog is a local object run by DoModal
// instead of Open.
TEST_F(WidgetsFixtureNullFonts, AboutRunsModallyWithoutFonts) {
    G().m_FTDIOpen = 1;
    tagQ5Data identity{};
    identity.usSerial = 7;
    G().m_pQ5Data = &identity;
    CAboutDlg dlg;
    dlg.m_pGlobals = &G();
    // Has to be registered before DoModal, which returns only once the dialog ends. The hook
    // forces a refresh and a full repaint without fonts, and its IDOK goes through EndDialog to
    // become DoModal's result.
    OnModal(CAboutDlg::IDD, [](CWnd& wnd) {
        wnd.SendMessage(WM_FTDI_LINK_ERRORS);
        PaintAll();
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

} // namespace
