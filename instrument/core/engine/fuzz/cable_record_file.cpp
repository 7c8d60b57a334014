// Fuzzes the cable-analysis record file and gauge loader: the input is the
// "SpectrSgn.dat" of a session whose "Analog.ini" is sound; every record's
// results and curves are read, stored and as a gauge.
#include "CL.h"
#include "SpAnalog.h"

#include <platform/kernel.h>
#include <platform/testing.h>

#include <cstdint>

namespace {

// Touches every value of a curve that the reader hands out.
float Sum(const float* curve, int count) {
    float s = 0;
    for (int i = 0; curve && i < count; ++i)
        s += curve[i];
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static q5::test::TempRoots* roots = new q5::test::TempRoots();
    (void)roots;
    const CString folder(u"\\SD_CARD\\R\\");
    CL::MyCreateDirectory(folder);
    tagASetupStruct setup{};
    setup.sRegKind = 9;
    CL::SaveIniFileFullFN(folder + u"Analog.ini", &setup, sizeof setup);
    {
        CFile f;
        if (!f.Open(folder + u"SpectrSgn.dat", CFile::modeCreate | CFile::modeWrite))
            return 0;
        if (size)
            f.Write(data, UINT(size));
        f.Close();
    }
    BYTE mode = 4;
    volatile float sink = 0;
    {
        CSpAnalog stored;
        stored.m_pMode = &mode;
        stored.LoadSavedA(folder);
        for (int i = 0; i < stored.GetRecordsCount() && i < 64; ++i) {
            tagAnalogResults r{};
            float *a = nullptr, *b = nullptr, *c = nullptr;
            if (stored.GetResultSS(i, r, &a, &b, &c))
                sink = sink + Sum(a, r.sPoints1) + Sum(b, r.sPoints2) + Sum(c, r.sPoints3);
            sink = sink + float(stored.GetTimeSec(i));
        }
    }
    {
        CSpAnalog gauge;
        gauge.m_pMode = &mode;
        gauge.LoadSavedG(folder);
        for (int i = -1; i <= gauge.GetRecordsCountG() && i < 64; ++i) {
            tagAnalogResults r{};
            float* a = nullptr;
            if (gauge.GetResultG(i, r, &a))
                sink = sink + Sum(a, r.sPoints1);
            if (SYSTEMTIME* st = gauge.GetSysTimeG(i))
                sink = sink + float(st->wYear);
        }
    }
    return 0;
}
