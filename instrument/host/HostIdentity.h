// The stand-in's imitation of the measuring module's identity: the record an
// imitated module reports (non-zero serial numbers, the cable-analysis option,
// the standard coefficients and a calibration date), the central state
// pointed at its coefficients, the identity file "MetReg.ini" written into
// the instrument folder at start, and the calibration report on request.
#pragma once

#include "CL.h"
#include "Globals.h"
#include "ModuleIdentity.h"

#include <platform/base.h>

namespace q5host {

// The identity of the imitated module.
inline tagQ5Data ImitationIdentity() {
    tagQ5Data d{};
    d.usLayout = 0x0101;
    d.usSerial = StringToUSHORT_D(u"1201");
    d.usHardware = StringToUSHORT_D(u"0100");
    d.usVariant1 = StringToUSHORT_D(u"0001");
    // Bit 0 of byte 9 (0x100 of the variant word at byte 8): cable analysis.
    d.usVariant2 = 0x0100;
    d.usBaseSerial = StringToUSHORT_D(u"1202");
    d.usBaseHardware = StringToUSHORT_D(u"0100");
    d.usProtSerial = StringToUSHORT_D(u"1203");
    d.usProtHardware = StringToUSHORT_D(u"0100");
    SetPromCoffStandard(&d.coff);
    SYSTEMTIME calibrated{};
    calibrated.wYear = 2026;
    calibrated.wMonth = 1;
    calibrated.wDay = 15;
    d.coff.usDate = DateToUSHORT(calibrated);
    d.coff.usNotDate = std::uint16_t(~d.coff.usDate);
    d.usDSPVersion = 0x0105;
    d.usDSPDate = d.coff.usDate;
    d.usFPGAVersion = 0x0102;
    d.usMCUVersion = 0x0103;
    d.usPlatformSerial = 1204;
    d.usPlatformHardware = StringToUSHORT_D(u"0100");
    d.usInterfaceSerial = 1205;
    d.usInterfaceHardware = StringToUSHORT_D(u"0100");
    d.usBatterySerial = 1206;
    d.usBatteryHardware = StringToUSHORT_D(u"0100");
    d.usConnectionSerial = 1207;
    d.usConnectionHardware = StringToUSHORT_D(u"0100");
    d.usPowerSerial = 1208;
    d.usPowerHardware = StringToUSHORT_D(u"0100");
    return d;
}

class CHostIdentity {
public:
    CHostIdentity() : m_Data(ImitationIdentity()) {}
    CHostIdentity(const CHostIdentity&) = delete;
    CHostIdentity& operator=(const CHostIdentity&) = delete;

    // Points the central state at the record's coefficients and writes the
    // identity file when the card holding the instrument folder is there (a
    // missing card is not created here: the recording reports it).
    bool Install(CGlobals& g, LPCTSTR card) {
        g.m_pPromCoff = &m_Data.coff;
        if (!CL::FolderExists(card)) return false;
        return CL::SaveIniFileFullFN(thEPROM_INI_FILENAME(nullptr), &m_Data, sizeof m_Data);
    }
    void Uninstall(CGlobals& g) {
        if (g.m_pPromCoff == &m_Data.coff) g.m_pPromCoff = nullptr;
    }
    // The calibration report of the imitated module (boxes tell the user).
    void WriteReport() const { ToFileReportCalibr(&m_Data); }

    const tagQ5Data& Data() const { return m_Data; }

private:
    tagQ5Data m_Data;
};

} // namespace q5host
