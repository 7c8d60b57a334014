// Fuzzes the reading of a stored "JTF.dat" in both layouts and what the JTF
// window makes of its points: the first byte chooses the layout (its low bit:
// older below data version 70) and the port letter; the rest is the file.
// No point may be read outside the file, at most 39 may be handed out, and
// every handed-out point maps to a pixel or is refused.
#include "JTF.h"
#include "JTFDlg.h"
#include "StoredRunFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CGlobals& g = fuzzrun::Globals();
    if (size < 1)
        return 0;
    static const CString folder = CAddress::KORVANE_FOLDER() + u"\\F\\";
    const int port = (data[0] >> 1) & 1;
    if (!fuzzrun::WriteRunFile(folder, jtf::FileName, port, data + 1, size - 1))
        return 0;
    CJTF run;
    run.m_pGlobals = &g;
    run.m_bDataVers = (data[0] & 1) ? 69 : 70;
    CString path = folder;
    run.LoadSavedJTF(path);
    const unsigned count = run.JTFPointCount();
    const tagDATA_JTF* points = run.GetDATA_JTF();
    if (count > 39 || (count != 0) != (points != nullptr))
        std::abort();
    for (unsigned i = 0; i < count; ++i) {
        POINT pt;
        jtfview::PointPixel(points[i], 103, 226, pt);
        (void)jtfview::GainText(points[i].dGain);
        (void)jtfview::RowColor(points[i].dGain, points[i].uFreq, int(data[0] >> 2) % 4);
    }
    CJTF copy(run);
    if (copy.JTFPointCount() != count)
        std::abort();
    return 0;
}
