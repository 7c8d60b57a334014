// Fuzzes the preparation of "PreCopy.ini": the input is the file (its first
// byte, when present, says how much of the rest is a command-line address);
// every address comes out terminated, the cleaning gives digits and dots
// only, never longer, and cleaning twice changes nothing; the dialog's
// write-back keeps the entries terminated and the prefix short.
#include "PreCopy.h"

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CString address;
    if (size > 0) {
        const std::size_t n = std::min<std::size_t>(data[0] % 24, (size - 1) / 2);
        // A command line holds no zero character.
        for (std::size_t i = 0; i < n; ++i)
            if (const TCHAR c = TCHAR(data[1 + 2 * i] | data[2 + 2 * i] << 8))
                address += c;
        data += 1 + 2 * n;
        size -= 1 + 2 * n;
    }
    SYSTEMTIME now{};
    now.wYear = 2012;
    now.wMonth = 3;
    now.wDay = 5;
    tagPreCopy rec{};
    PreparePreCopy(rec, data, size, address, now);
    std::vector<CString> list;
    for (const tagPreCopyAddress& a : rec.Addr) {
        const CString text = PreCopyAddressText(a);
        if (text.GetLength() > 16)
            __builtin_trap();
        const CString clean = CleanAddress(text);
        if (clean.GetLength() > text.GetLength() || CleanAddress(clean) != clean)
            __builtin_trap();
        for (int i = 0; i < clean.GetLength(); ++i)
            if (clean[i] != u'.' && (clean[i] < u'0' || clean[i] > u'9'))
                __builtin_trap();
        list.push_back(text);
    }
    if (!address.IsEmpty() && PreCopyAddressText(rec.Addr[0]) != address.Left(15))
        __builtin_trap();
    StorePreCopyAddresses(rec, list, size ? data[0] % 12 : 0);
    for (const tagPreCopyAddress& a : rec.Addr)
        if (PreCopyAddressText(a).GetLength() > 16)
            __builtin_trap();
    if (PreCopyDatePrefix(rec).GetLength() > 24)
        __builtin_trap();
    return 0;
}
