// Text tables of the measurement modes, norm test durations, the status
// texts of the module link and the layout of the jitter record.
#include "DataD.h"
#include "JitterResult.h"
#include "TableText.h"

#include <span>

namespace {

using table_text::Pick;
using table_text::PickOrNull;

constexpr const TCHAR* kRegBg[] = {
    u"Измерение ошибок",
    u"Измерение задержки",
    u"Имитация задержки",
    u"Измерение ошибок экспл.",
    u"Измерение MTJ",
    u"Измерение JTF",
    u"Анализ кабеля: Уровень шума",
    u"Анализ кабеля: Уровень E1",
    u"Анализ кабеля: Затухание",
    u"Анализ кабеля: АЧХ",
    u"Анализ кабеля: Рефлектометр",
    u"Имитация",
};

constexpr const TCHAR* kMainHelp[] = {
    u"RegMetErr", u"RegMetDelay", u"RegSimDelay", u"RegMetErrExpl", u"RegMetMTJ", u"RegMetJTF",
    u"RegMetA_N", u"RegMetA_E",   u"RegMetA_D",   u"RegMetA_F",     u"RegMetA_R",
};

// The dash is U+2013.
constexpr const TCHAR* kPatternType[] = {
    u"2^7 \u20131.",  u"2^9 \u20131.",  u"2^11 \u20131.", u"2^15 \u20131.",
    u"2^20 \u20131.", u"55h Модиф", u"Прогр.",        u"Альт.",
};

// "Канал В" of index 1 is written with the Cyrillic letter Ve (U+0412).
constexpr const TCHAR* kCanalsVers[] = {u"Канал A", u"Канал \u0412", u"Канал A=B", u"Канал A,B"};
constexpr const TCHAR* kRcAmp[] = {u" +0дБ", u"+20дБ", u"+26дБ", u"+32дБ"};
constexpr const TCHAR* kTrSinc[] = {u"Внутр.", u"SYNC", u"Rx A", u"Rx B"};
constexpr const TCHAR* kSiSa[] = {u" FAS Si ", u"NFAS Si ", u"   Sa4  ", u"   Sa5  ",
                                  u"   Sa6  ", u"   Sa7  ", u"   Sa8  "};

constexpr int k92Minutes[] = {15, 60, 120, 1440, 10080};

// Status codes 0..18 of the FTDI library, then the link's own.
constexpr const TCHAR* kFtdiStatus[] = {
    u"OK",
    u"INVALID_HANDLE",
    u"DEVICE_NOT_FOUND",
    u"DEVICE_NOT_OPENED",
    u"IO_ERROR",
    u"INSUFFICIENT_RESOURCES",
    u"INVALID_PARAMETER",
    u"INVALID_BAUD_RATE",
    u"DEVICE_NOT_OPENED_FOR_ERASE",
    u"DEVICE_NOT_OPENED_FOR_WRITE",
    u"FAILED_TO_WRITE_DEVICE",
    u"EEPROM_READ_FAILED",
    u"FT_EEPROM_WRITE_FAILED",
    u"EEPROM_ERASE_FAILED",
    u"EEPROM_NOT_PRESENT",
    u"EEPROM_NOT_PROGRAMMED",
    u"INVALID_ARGS",
    u"NOT_SUPPORTED",
    u"OTHER_ERROR",
    u"FM_NOT_FOUND",
    u"READ_COUNT_ERROR",
    u"WRITE_COUNT_ERROR",
    u"MPSSE_ERROR",
    u"LOW POWER",
    u"DSP_FILE NOT_FOUND",
    u"FPGA_FILE NOT_FOUND",
    u"FIRMWARE FILE_ERROR",
    u"DEVICE NOT_ANSWER",
    u"DEVICE_TEST END",
};

// Jitter record: where the arrays lie, whatever the counts say.
constexpr DWORD kJitterValuesAt = 96;
constexpr DWORD kJitterFreqsAt = 3008;
constexpr DWORD kJitterSamplesAt = 5920;

} // namespace

LPCTSTR CDataD::thAllRegBg(int index) { return PickOrNull(kRegBg, index); }

LPCTSTR CDataD::thWIN_MAIN_HELP_NAME(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kMainHelp)))
        return u"WinMain";
    return kMainHelp[index];
}

LPCTSTR CDataD::thALL_MP_TYPE(int index) { return Pick(kPatternType, index); }
LPCTSTR CDataD::thALL_CANALS_VERS(int index) { return PickOrNull(kCanalsVers, index); }
LPCTSTR CDataD::thALL_RC_AMP(int index) { return Pick(kRcAmp, index); }
LPCTSTR CDataD::thALL_TR_SINC(int index) { return Pick(kTrSinc, index); }
LPCTSTR CDataD::thSTR_SiSa(int index) { return Pick(kSiSa, index); }

LPCTSTR CDataD::thGaugeHelp(int index) {
    (void)index;
    return u"MaskEdit";
}

int CDataD::Get92MntDurationOp(int option) {
    if (option < 0 || option >= static_cast<int>(std::size(k92Minutes)))
        return 0;
    return k92Minutes[option];
}

int CDataD::Get92MntDuration(int enabled, int option) {
    if (enabled == 0)
        return 10080;
    return Get92MntDurationOp(option);
}

void CDataD::FTDIGetErrorTextStr(DWORD code, CString& out) {
    if (code < std::size(kFtdiStatus))
        out = CString(u" ") + kFtdiStatus[code];
    else
        out = u"FTDI ??";
}

int CDataD::SetJitterResultOfffsets(BYTE* record, tagJitterResult* header) {
    (void)record; // the arrays lie at fixed offsets of the record
    header->pSamples = kJitterSamplesAt;
    header->pValues = kJitterValuesAt;
    header->pFreqs = kJitterFreqsAt;
    // Counts come from files too: compute without signed overflow.
    const auto size = 2 * (static_cast<std::int64_t>(header->iSamples) + 8 * static_cast<std::int64_t>(header->iPoints) + 48);
    return static_cast<int>(size);
}
