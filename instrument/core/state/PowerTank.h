// CPowerTank keeps the measuring module's last power frame, its firmware
// versions and the power status; the share functions exchange values with
// the power manager through its named block "PowerControlMap".
#pragma once

#include "PowerFrame.h"
#include "PowerShare.h"

#include <platform/base.h>
#include <platform/kernel.h>

#include <cstddef>
#include <cstdint>

class CPowerTank {
public:
    CPowerTank() { Clear(); }

    void Clear();
    void AddPowerFrame(const tagPowerFrame* frame);
    void AddUSBError();
    void LogMessage();

    BYTE PowerMCUVersion() const { return BYTE(m_Last.usMCUVers >> 12); }
    void DSPVers(CString& out) const;
    void MCUVers(CString& out) const;
    void FPGAVers(CString& out) const;
    bool IsClear() const { return m_usDSPVers == 0xFFFF; }

    WORD US_DSPVers() const { return m_usDSPVers; }
    WORD US_MCUVers() const { return m_usMCUVers; }
    WORD US_FPGAVers() const { return m_usFPGAVers; }
    WORD USBErrors() const { return m_usUSBErrors; }
    int GatLastPowerStatus() const { return m_iPowerStatus; }
    const tagPowerFrame* GetPowerFrameLast() const { return &m_Last; }

    // The last status announced by any tank (tests reset it with 0).
    static void ResetAnnouncedStatus(int status = 0);

protected:
    void SetPowerStatus1();

private:
    tagPowerFrame m_Last;
    std::int32_t m_iPowerStatus;
    std::int32_t m_iSpare;
    std::uint16_t m_usDSPVers;
    std::uint16_t m_usMCUVers;
    std::uint16_t m_usFPGAVers;
    std::uint16_t m_usUSBErrors;
    std::uint16_t m_usNoData;
};
