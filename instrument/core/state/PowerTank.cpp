/*
 * Keeps the last power frame and derives a power status and version texts from it. Each frame is
 * compared with the previous one, stored, logged if its error counters changed, and then used for
 * the status. The status last announced is shared by all tanks, so a second tank reaching the same
 * status stays quiet.
 */
#include "PowerTank.h"

#include "CL.h"
#include "DataD.h"
#include "EngineMessages.h"
#include "LF.h"

#include <atomic>
#include <cstring>

namespace {

constexpr BYTE kPowerLogSource = 13;
constexpr int kNoDataLimit = 200;

// Process-wide: the status last announced by any tank.
std::atomic<int> s_announced{0};

} // namespace

// ---- CPowerTank -------------------------------------------------------------------

void CPowerTank::Clear() {
    std::memset(&m_Last, 0, sizeof m_Last);
    m_iPowerStatus = 0;
    m_iSpare = 0;
    m_usDSPVers = m_usMCUVers = m_usFPGAVers = 0xFFFF;
    m_usUSBErrors = 0;
    m_usNoData = 0;
}

void CPowerTank::ResetAnnouncedStatus(int status) {
    s_announced = status;
}

void CPowerTank::AddPowerFrame(const tagPowerFrame* frame) {
    if (!frame) return;
    // Must run before m_Last is overwritten; LogMessage must run after it, since it reads the
    // counters from m_Last.
    const bool errorsChanged = std::memcmp(&frame->usI2CErrors, &m_Last.usI2CErrors, 6) != 0;
    m_Last = *frame;
    if (errorsChanged) LogMessage();
    // Above 4095 the top four bits are not zero, so PowerMCUVersion() gives at least 1.
    if (m_Last.usMCUVers > 4095) SetPowerStatus1();
    // Versions are taken once: 0xFFFF in the DSP version marks all three as unset until Clear().
    if (m_usDSPVers == 0xFFFF) {
        m_usDSPVers = m_Last.usDSPVers;
        m_usMCUVers = m_Last.usMCUVers;
        m_usFPGAVers = m_Last.usFPGAVers;
    }
}

void CPowerTank::AddUSBError() {
    ++m_usUSBErrors;
    LogMessage();
}

void CPowerTank::LogMessage() {
    CLF::LFMessage1(nullptr, 1016, kPowerLogSource, 5, int(m_Last.usI2CErrors), int(m_Last.usUSBErrors),
                    int(m_usUSBErrors), int(m_Last.bRegErrors[0]), int(m_Last.bRegErrors[1]));
}

void CPowerTank::SetPowerStatus1() {
    m_iPowerStatus = 0;
    if (m_Last.usPresent != 0) {
        int status = POWER_NOT_CHARGING;
        // The 0x20 bit outranks the charge: without it, 7 is critical, 8 to 10 low, and 11 or more
        // not charging.
        if (m_Last.usStatus & 0x20)
            status = POWER_CHARGING;
        else if (m_Last.usCharge < 8)
            status = POWER_CRITICAL;
        else if (m_Last.usCharge < 11)
            status = POWER_LOW;
        // Stored before SendMessage, which returns only after the window has handled the message,
        // so a handler already reads the new status.
        m_iPowerStatus = status;
        if (status != s_announced) {
            if (status == POWER_LOW || status == POWER_CRITICAL) ::MessageBeep(MB_ICONHAND);
            if (HWND main = q5::GetMainWindow(); main && ::IsWindow(main))
                ::SendMessage(main, WM_FTDI_POWER, WPARAM(status), 0);
        }
        s_announced = status;
        m_usNoData = 0;
        return;
    }
    // The 201st call in a row without a present battery shows the message; the count then
    // restarts.
    if (++m_usNoData > kNoDataLimit) {
        CLF::LFMessage1(nullptr, 1026, 255, 0);
        CString text;
        CLF::GetLFMessage(text, 1026, 255);
        SYSTEMTIME now{};
        ::GetLocalTime(&now);
        CString when;
        CL::PMDateTimeFormat(&now, when, 2);
        CDataD::PMMessBox(text + _T("  \n") + when, MB_OK | MB_ICONINFORMATION);
        m_usNoData = 0;
    }
}

void CPowerTank::DSPVers(CString& out) const {
    if (m_usDSPVers == 0xFFFF)
        out = _T("DSP: -.--");
    else
        out.Format(_T("DSP: %d.%.2d"), m_usDSPVers >> 8, m_usDSPVers & 0xFF);
}

void CPowerTank::MCUVers(CString& out) const {
    // Tests the DSP version because it stands for all three. As an example, 0x1203 prints as
    // 1.2.03.
    if (m_usDSPVers == 0xFFFF)
        out = _T("MCU: -.--");
    else
        out.Format(_T("MCU: %d.%d.%.2d"), m_usMCUVers >> 12, (m_usMCUVers >> 8) & 0x0F, m_usMCUVers & 0xFF);
}

void CPowerTank::FPGAVers(CString& out) const {
    if (m_usDSPVers == 0xFFFF)
        out = _T("FPGA: -.--");
    else
        out.Format(_T("FPGA: %d.%.2d"), m_usFPGAVers >> 8, m_usFPGAVers & 0xFF);
}
