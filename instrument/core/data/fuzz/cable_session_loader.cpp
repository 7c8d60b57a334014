// Fuzzes the cable session loader and its readers: the input is split into
// the five files of a cable session (the first byte picks the kind, the next
// five bytes the share of each file), then every interval is read.
#include "AnalogData.h"
#include "CL.h"
#include "MainSource.h"

#include <platform/kernel.h>
#include <platform/testing.h>

#include <cstdint>
#include <cstdlib>

namespace {

void Write(const CString& path, const std::uint8_t* data, std::size_t size) {
    CFile f;
    if (!f.Open(path, CFile::modeCreate | CFile::modeWrite))
        return;
    // An empty share still leaves an empty file, since modeCreate has already made or truncated
    // it.
    if (size)
        f.Write(data, UINT(size));
    f.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static q5::test::TempRoots* roots = new q5::test::TempRoots();
    static q5::test::MessageBoxRecorder* boxes = new q5::test::MessageBoxRecorder();
    (void)roots;
    (void)boxes;
    // The six header bytes must be present: the kind and five shares.
    if (size < 6)
        return 0;
    const int kind = 6 + data[0] % 3;
    const CString folder(u"\\SD_CARD\\F\\");
    CL::MyCreateDirectory(folder);
    static const char16_t* const names[5] = {u"A_SEC.dat", u"A_MIN.dat", u"A_MIN15.dat", u"A_HOUR.dat",
                                             u"A_DAY.dat"};
    std::size_t at = 6;
    for (int t = 0; t < 5; ++t) {
        // Each share byte counts for four bytes, capped at what is left: 10 takes up to 40. The
        // cap keeps at from passing size.
        const std::size_t share = std::min<std::size_t>(size - at, std::size_t(data[1 + t]) * 4);
        // A share byte of 255 removes the file, so that the loader meets a missing one; its bytes
        // are still skipped.
        if (data[1 + t] == 255)
            ::DeleteFile(folder + names[t]);
        else
            Write(folder + names[t], data + at, share);
        at += share;
    }
    // Declared before source, which keeps a pointer to it, so that it is destroyed later.
    BYTE mode = 4;
    CMainSource source;
    source.m_pMode = &mode;
    int first = 0, last = 0;
    // Kinds 6 to 8 are passed as 249 down to 247.
    source.LoadSavedAnalog(folder, 255 - kind, first, last);
    if (first < 0 || first > 8 || last < 0 || last > 8)
        std::abort();
    float f[6][50];
    unsigned short a[2][50];
    for (int code = 0; code <= 9; ++code) {
        int from = 0;
        const unsigned points = source.GetAPoints(code, 1, int(data[0]), 50, from);
        // Each row of f and a holds 50 values, so the count must be checked before the reads below
        // fill them.
        if (points > 50)
            std::abort();
        source.GetA_N_Data(0, from, int(points), code, f[0], f[1]);
        source.GetA_E_Data(0, from, int(points), code, a[0], a[1], f[0], f[1]);
        source.GetA_D_Data(0, from, int(points), code, f[0], f[1], f[2], f[3], f[4], f[5]);
    }
    source.GetA_N_DataMinMax(0, &f[0][0], &f[1][0]);
    source.GetA_D_DataMinMax(0, &f[0][0], &f[1][0], &f[2][0], &f[3][0], &f[4][0], &f[5][0]);
    source.UnloadSavedAnalog();
    CString path(folder);
    // Runs on the same five files after the loaded data has been released.
    CDataA::SavedFileAnalyzeA(&path, 255 - kind);
    return 0;
}
