/*
 * Turns setting numbers into the Russian words shown for them, into durations and bit masks, and
 * converts a set-up record to the module's form. The word functions look up constant tables
 * through Pick, or through PickOrNull where -1 is allowed. The numeric functions check the range
 * themselves and answer 0 outside it. No state is kept between calls.
 */
#include "CommonD.h"
#include "TableText.h"

#include <cstring>
#include <span>

namespace {

using table_text::Pick;
using table_text::PickOrNull;

// In these tables the position is the setting's number, so words may be reworded but not
// reordered.
constexpr const WCHAR* kTypeReg[] = {u"Терминал", u"Приём", u"Транзит"};
// Each word is padded to six characters, which keeps the width equal.
constexpr const WCHAR* kTypeRegs[] = {u"Терм. ", u"Приём ", u"Транз "};
constexpr const WCHAR* kTrReg[] = {u"Передача", u"     ", u"Транзит"};
constexpr const WCHAR* kCycleStr[] = {u"НЕСТР", u"ИКМ31", u"ИКМ31С", u"ИКМ30", u"ИКМ30С"};
constexpr const WCHAR* kLineCode[] = {u"HDB3", u"AMI"};
constexpr const WCHAR* kPlugs[] = {u"Согл.", u"Высок."};
constexpr const WCHAR* kPlug[] = {u"Согласованно", u"Высокоомно"};
constexpr const WCHAR* kSendErrors[] = {u"Битов", u"Кода", u"FAS", u"MFAS", u"CRC4", u"E-bit"};
constexpr const WCHAR* kTimeDefErr[] = {u"Непрер.", u" 10с", u"5.0с", u"2.0с",
                                        u"1.0с",    u"0.5с", u"0.2с", u"0.1с"};
// Runs parallel to kTimeDefErr and must change with it: index 3 is 2.0 s there and 2000 here.
// Index 0, continuous, has the duration 0.
constexpr WORD kTimeDefErrMs[] = {0, 10000, 5000, 2000, 1000, 500, 200, 100};
constexpr const WCHAR* kDefects[] = {u"Выкл.",   u"LOS", u"AIS",  u"LOF", u"LOM CAS",
                                     u"LOM CRC", u"RAI", u"MRAI", u"PL",  u"UNFR 01"};
constexpr const WCHAR* kSendErrorsOn[] = {u"Выкл", u"Автомат", u"Ручной"};
constexpr const WCHAR* kSignalType[] = {u"Выкл", u"Мик", u"Шум", u"O.131",
                                        u"Sin",  u"Sin2", u"МЧС", u"P862"};
// Both 0 and 5 read as switched off.
constexpr const WCHAR* kJamType[] = {u"Выключен", u"Импульсный", u"SIN", u"МЧС", u"ПСС", u"Выключен"};
constexpr const WCHAR* kSlipType[] = {u"Относительно SYNC", u"Относительно RxA"};
constexpr const WCHAR* kViewCycle[] = {u"КИ", u"КИ0", u"КИ16"};

constexpr std::size_t kCanalDataSize = 148;

} // namespace

const WCHAR* CCommonD::thTYPE_REG(int i) { return Pick(kTypeReg, i); }
const WCHAR* CCommonD::thTYPE_REGS(int i) { return PickOrNull(kTypeRegs, i); }
const WCHAR* CCommonD::thTR_REG(int i) { return PickOrNull(kTrReg, i); }
const WCHAR* CCommonD::thTYPY_CYCLE_STR(int i) { return Pick(kCycleStr, i); }
const WCHAR* CCommonD::thTYPE_LCODE(int i) { return Pick(kLineCode, i); }
const WCHAR* CCommonD::thPLUGS(int i) { return Pick(kPlugs, i); }
const WCHAR* CCommonD::thPLUG(int i) { return Pick(kPlug, i); }
const WCHAR* CCommonD::thPLUGB(int i) { return Pick(kPlug, i); }
const WCHAR* CCommonD::thSEND_ERRORS(int i) { return Pick(kSendErrors, i); }
// Shares its table with thSEND_ERRORS but also accepts -1.
const WCHAR* CCommonD::thSEND_ERRORS_TEXT(int i) { return PickOrNull(kSendErrors, i); }
const WCHAR* CCommonD::thSTR_TIME_DEFERR(int i) { return Pick(kTimeDefErr, i); }
const WCHAR* CCommonD::thE1_strDEFFECTS(int i) { return Pick(kDefects, i); }
const WCHAR* CCommonD::thSE_strSendErrorsON(int i) { return Pick(kSendErrorsOn, i); }
const WCHAR* CCommonD::thAllSiglalType(int i) { return Pick(kSignalType, i); }
const WCHAR* CCommonD::thJAM_TYPE(int i) { return Pick(kJamType, i); }
const WCHAR* CCommonD::thSLIP_TYPE(int i) { return Pick(kSlipType, i); }
const WCHAR* CCommonD::thE1strVIEWCICLE_(int i) { return Pick(kViewCycle, i); }

WORD CCommonD::usTIME_DEFERR(int i) {
    if (i < 0 || i >= static_cast<int>(std::size(kTimeDefErrMs)))
        return 0;
    return kTimeDefErrMs[i];
}

WORD CCommonD::SE_usSendErrorsAll(int i) {
    if (i < 0 || i > 5)
        return 0;
    // The bit number is the index in kSendErrors: FAS at index 2 gives 4, E-bit at index 5 gives
    // 32.
    return static_cast<WORD>(1u << i);
}

void CCommonD::CanalDataToOut(const tagCanalData* in, tagCanalDataOut* out, bool clear) {
    const auto* src = reinterpret_cast<const BYTE*>(in);
    // The bytes are copied as they lie and then patched by offset, so the layout of tagCanalData
    // must not shift.
    std::memcpy(out->bytes, src, kCanalDataSize);
    // Little-endian 16-bit words.
    out->bytes[14] = src[14] != 0 ? src[14] : src[15];
    // With the high byte 0 the word equals the byte chosen above: bytes 0 and 3 give the word 3,
    // bytes 2 and 3 give 2.
    out->bytes[15] = 0;
    if (clear) {
        out->bytes[4] = 0;
        out->bytes[5] = 0;
    }
}
