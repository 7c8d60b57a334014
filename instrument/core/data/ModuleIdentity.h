// The measuring module's identity and calibration record, the text lines of
// the instrument-information window and of the calibration report, their
// small number and date codecs, the standard calibration coefficients and the
// writing of the identity file "MetReg.ini" and of the calibration report.
#pragma once

#include <platform/base.h>
#include <platform/kernel.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// Calibration coefficients of the module's ADC and DAC.
struct tagEPromCoff {
    float fADCAttMatched;  // ADC attenuation coefficient, matched input
    float fADCAttHigh;     // ADC attenuation coefficient, high-impedance input
    float fADCLevelMatched; // ADC E1 level coefficient, matched input
    float fADCLevelHigh;   // ADC E1 level coefficient, high-impedance input
    float fDACAttMatched;  // DAC attenuation coefficient, matched output
    std::uint16_t usDate;  // calibration date, packed
    std::uint16_t usNotDate; // bitwise complement of the date
    std::uint16_t usReserved;
    std::uint16_t usMustBeZero; // a report is written only when 0
};

// The module's identity, also the content of "MetReg.ini". Packed pairs hold
// two decimal numbers in their high and low byte; versions are BCD.
struct tagQ5Data {
    std::uint16_t usLayout;      // memory layout version, BCD
    std::uint16_t usSerial;      // analyser serial number, packed pair
    std::uint16_t usHardware;    // analyser hardware version, packed pair
    std::uint16_t usVariant1;    // analyser variant, first part
    std::uint16_t usVariant2;    // analyser variant, second part (bit 0 of its high byte: cable analysis)
    std::uint16_t usBaseSerial;  // base board
    std::uint16_t usBaseHardware;
    std::uint16_t usProtSerial;  // protection board
    std::uint16_t usProtHardware;
    std::uint8_t bUnused[4];
    std::uint16_t usMustBeZero;  // a report is written only when 0
    tagEPromCoff coff;
    std::uint16_t usDSPVersion;  // BCD
    std::uint16_t usDSPDate;     // packed date
    std::uint16_t usFPGAVersion; // BCD
    std::uint16_t usMCUVersion;  // BCD
    std::uint16_t usPlatformSerial; // decimal
    std::uint16_t usPlatformHardware;
    std::uint16_t usInterfaceSerial; // decimal
    std::uint16_t usInterfaceHardware;
    std::uint16_t usBatterySerial;   // decimal
    std::uint16_t usBatteryHardware;
    std::uint16_t usConnectionSerial; // decimal
    std::uint16_t usConnectionHardware;
    std::uint16_t usPowerSerial;     // decimal
    std::uint16_t usPowerHardware;
};
#pragma pack(pop)
static_assert(sizeof(tagEPromCoff) == 28);
static_assert(offsetof(tagEPromCoff, usDate) == 20);
static_assert(offsetof(tagEPromCoff, usNotDate) == 22);
static_assert(offsetof(tagEPromCoff, usMustBeZero) == 26);
static_assert(sizeof(tagQ5Data) == 80);
static_assert(offsetof(tagQ5Data, usVariant2) == 8);
static_assert(offsetof(tagQ5Data, usMustBeZero) == 22);
static_assert(offsetof(tagQ5Data, coff) == 24);
static_assert(offsetof(tagQ5Data, usDSPVersion) == 52);
static_assert(offsetof(tagQ5Data, usPlatformSerial) == 60);
static_assert(offsetof(tagQ5Data, usPowerHardware) == 78);

// Bit of the 32-bit variant word at byte 8 that marks the cable-analysis option.
constexpr std::uint32_t Q5_OPTION_CABLE = 0x100;

// Packed pair to text: "%.2d%.2d" of the high and the low byte.
void USHORTToString_D(std::uint16_t value, CString& out);
// Text to packed pair (the first n - 2 of at most 4 characters high, the last two low).
std::uint16_t StringToUSHORT_D(const CString& text);
// Packed date: day in bits 0..4, month in 5..8, year - 2000 in 9..15.
std::uint16_t DateToUSHORT(const SYSTEMTIME& st);
// " %.2d/%.2d/%4d" of day, month and year.
void USHORTDateToString(std::uint16_t value, CString& out);

// True when the complement word matches the calibration date.
bool CalibrationDatePresent(const tagEPromCoff& coff);
// Fills the standard coefficients and a zero date.
void SetPromCoffStandard(tagEPromCoff* coff);

// Appends the identity lines (14), with full also the coefficient lines (22).
void GetStringsEEPROM(const tagQ5Data& data, CStringArray& lines, bool full);
// The folder of the calibration reports of a serial number.
void GetPathToCalibrReports(std::uint16_t serial, CString& folder);
// The folder (the instrument folder when null) followed by "\MetReg.ini".
CString thEPROM_INI_FILENAME(LPCTSTR folder);
// Writes "MetReg.ini" and a calibration report into the serial's report
// folder, telling the user through message boxes.
void ToFileReportCalibr(const tagQ5Data* data);
