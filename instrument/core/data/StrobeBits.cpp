// Bit bytes (one byte 0 or 1 per bit, as the CAS, Si/Sa and pattern editors
// hold them) to packed integers and back, and bits as text.
#include "CL.h"

#include <cstring>

namespace {

// The callers' count errors are programming errors: told in a blocking box.
void CallerError(LPCTSTR text) { AfxMessageBox(text, MB_OK | MB_ICONERROR); }

// first may equal count; the loops then run zero times.
bool Bits8Valid(int count, int first) { return count >= 1 && count <= 8 && first >= 0 && first <= count; }

constexpr TCHAR kHex[] = u"0123456789ABCDEF";

} // namespace

// The first byte becomes bit 0, and any nonzero byte counts as 1: 1, 1, 0 gives 3.
UINT CL::PM_BytesToCode32(const BYTE* bits, int count) {
    if (count < 1 || count > 32) {
        CallerError(u"Error iCount in PM_BytesToCode32_L");
        return 0;
    }
    UINT value = 0;
    for (int i = 0; i < count; ++i)
        if (bits[i] != 0)
            value |= 1u << i;
    return value;
}

// Writes exactly count bytes, lowest bit first, and drops higher bits of value. A bad count leaves
// the buffer untouched.
void CL::PM_Code32ToBytes(UINT value, BYTE* bits, int count) {
    if (count < 1 || count > 32) {
        CallerError(u"Error iCount in PM_Code32ToBytes_L");
        return;
    }
    for (int i = 0; i < count; ++i)
        bits[i] = static_cast<BYTE>((value >> i) & 1u);
}

// Index i stands for bit 7 - i whatever the count, so a short run is left-aligned: 1, 0, 1 with
// count 3 gives 0xA0. Bytes before first are not read.
WORD CL::PM_Bytes8ToUSHORT_L(const BYTE* bits, int count, int first) {
    if (!Bits8Valid(count, first)) {
        CallerError(u"Error iCount in PM_Bytes8ToUSHORT_L");
        return 0;
    }
    WORD value = 0;
    for (int i = first; i < count; ++i)
        if (bits[i] != 0)
            value = static_cast<WORD>(value | (1u << (7 - i)));
    return value;
}

// Bytes before first keep their contents, and bits of value above bit 7 are ignored.
void CL::PM_USHORTToBytes8_L(WORD value, BYTE* bits, int count, int first) {
    if (!Bits8Valid(count, first)) {
        CallerError(u"Error iCount in PM_USHORTToBytes8_L");
        return;
    }
    for (int i = first; i < count; ++i)
        bits[i] = static_cast<BYTE>((value >> (7 - i)) & 1u);
}

void CL::PM_BYTEToBytes8(BYTE value, BYTE* bits, int skip) {
    if (skip < 0 || skip > 7) {
        CallerError(u"Error iCount in PM_BYTEToBytes8");
        return;
    }
    // Bits 7 - skip down to 0, the most significant first.
    for (int i = 0; i <= 7 - skip; ++i)
        bits[i] = static_cast<BYTE>((value >> (7 - skip - i)) & 1u);
}

// Right-aligned, unlike PM_Bytes8ToUSHORT_L: 8 - skip bytes are read and the last one is bit 0, so
// 1, 0, 1 with skip 5 gives 5.
BYTE CL::PM_Bytes8ToBYTE(const BYTE* bits, int skip) {
    if (skip < 0 || skip > 7) {
        CallerError(u"Error iCount in Bytes8ToBYTE");
        return 0;
    }
    unsigned value = 0;
    for (int i = 0; i <= 7 - skip; ++i)
        if (bits[i] != 0)
            value |= 1u << (7 - skip - i);
    return static_cast<BYTE>(value);
}

// Writes two characters and no terminating zero; the caller's buffer must provide it.
void CL::fByteToStrHex(BYTE value, TCHAR* text) {
    text[0] = kHex[value >> 4];
    text[1] = kHex[value & 0x0F];
}

void CL::fHalfByteToStrBin(BYTE value, TCHAR* text) { fByteToStrBin(value, text, 4); }

void CL::fByteToStrBin(BYTE value, TCHAR* text, int count) {
    for (int i = 0; i < count; ++i) {
        const int bit = count - 1 - i;
        // Positions above bit 7 become '0', so a count over 8 pads on the left.
        text[i] = (bit < 8 && ((value >> bit) & 1u) != 0) ? u'1' : u'0';
    }
}

bool CL::PMCompareBytes(const void* a, const void* b, int length) {
    // A negative length must stop here: cast to size_t it would become huge.
    if (length <= 0)
        return true;
    return std::memcmp(a, b, static_cast<std::size_t>(length)) == 0;
}
