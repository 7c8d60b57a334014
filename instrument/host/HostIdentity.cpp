/*
 * Builds the fixed identity record of the imitated module and puts it to use. Install shares the
 * record's coefficients with the central state and saves the whole record as the identity file.
 */
#include "HostIdentity.h"

namespace q5host {

tagQ5Data ImitationIdentity() {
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
    // Set after the standard coefficients are filled in, so that filling them cannot replace the
    // date. The complement and the DSP date below are both derived from this value.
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

bool CHostIdentity::Install(CGlobals& g, LPCTSTR card) {
    // This points into the object's own record, so the object must outlive its use or Uninstall
    // must be called first. It is set even when the card is missing and false is returned.
    g.m_pPromCoff = &m_Data.coff;
    if (!CL::FolderExists(card)) return false;
    return CL::SaveIniFileFullFN(thEPROM_INI_FILENAME(nullptr), &m_Data, sizeof m_Data);
}

} // namespace q5host
