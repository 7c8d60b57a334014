// Fuzzes the reading of a stored "MTJ.dat" in both layouts and what the MTJ
// window makes of its points: the first byte chooses the layout (its low bit:
// older below data version 70), the port letter (bit 1) and the window's
// quick mode (bits 2 and 3); the rest is the file. No point may be read
// outside the file, at most 39 may be handed out, and every handed-out point
// gives its texts, row class, style and pixel.
#include "MTJ.h"
#include "MTJDlg.h"
#include "StoredRunFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CGlobals& g = fuzzrun::Globals();
    if (size < 1)
        return 0;
    static const CString folder = CAddress::KORVANE_FOLDER() + u"\\M\\";
    const int port = (data[0] >> 1) & 1;
    if (!fuzzrun::WriteRunFile(folder, mtj::FileName, port, data + 1, size - 1))
        return 0;
    CMTJ run;
    run.m_pGlobals = &g;
    run.m_bDataVers = (data[0] & 1) ? 69 : 70;
    CString path = folder;
    run.LoadSavedMTJ(path);
    const unsigned count = run.MTJPointCount();
    const tagDATA_MTJ* points = run.GetDATA_MTJ();
    if (count > 39 || (count != 0) != (points != nullptr) || (count != 0 && run.MTJCanal() != port))
        std::abort();
    short speed = 0, errors = 0, seconds = 0;
    run.GetMTJHeaderParam(speed, errors, seconds);
    const int quick = (data[0] >> 2) & 3;
    for (unsigned i = 0; i < count; ++i) {
        (void)mtjview::UIText(points[i], quick);
        (void)mtjview::ESText(points[i]);
        if (mtjview::RowClass(points[i], quick) > 2)
            std::abort();
        const int style = mtjview::PointStyle(points[i], quick);
        if (style < 0 || style > 3)
            std::abort();
        (void)mtjview::PointPixel(points[i], quick, 143, 226);
    }
    CMTJ copy(run);
    if (copy.MTJPointCount() != count || (count && copy.GetDATA_MTJ()[count - 1].uFreq != points[count - 1].uFreq))
        std::abort();
    return 0;
}
