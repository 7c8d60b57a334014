// Fuzzes the stored voice-channel loader: the input is split into a
// "SpectrSgn.dat" and a "P862.dat" of one session folder (the first two
// bytes give the length of the first), and every snapshot and short result
// the store hands out is read.
#include "CL.h"
#include "VoiceStore.h"

#include <platform/kernel.h>
#include <platform/testing.h>

#include <algorithm>
#include <cstdint>

namespace {

bool WriteFile(const CString& path, const std::uint8_t* data, std::size_t size) {
    CFile f;
    if (!f.Open(path, CFile::modeCreate | CFile::modeWrite))
        return false;
    if (size)
        f.Write(data, UINT(size));
    f.Close();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static q5::test::TempRoots* roots = new q5::test::TempRoots();
    (void)roots;
    if (size < 2)
        return 0;
    const CString folder(u"\\SD_CARD\\V\\");
    CL::MyCreateDirectory(folder);
    const std::size_t first = std::min<std::size_t>(size - 2, std::size_t(data[0] | (data[1] << 8)) * 64);
    if (!WriteFile(folder + u"SpectrSgn.dat", data + 2, first) ||
        !WriteFile(folder + u"P862.dat", data + 2 + first, size - 2 - first))
        return 0;
    BYTE mode = 4;
    volatile long sink = 0;
    CSpectrSgn store;
    store.m_pMode = &mode;
    store.LoadSavedSpectr(folder);
    for (int i = 0; i < store.GetRecordsCount() && i < 16; ++i) {
        const short* s = store.GetSignal(i);
        sink = sink + store.GetCAS(i) + store.GetTimeSec(i) + (s ? s[0] + s[7999] : 0);
    }
    for (int i = 0; i <= store.GetRecords862Count() && i < 4096; ++i)
        if (const tagP862_SHORTRESULT* r = store.GetRecord862(i))
            sink = sink + r->iSpectrRecord + long(r->fLQ == r->fLQ);
    store.CloseStatic();
    return 0;
}
