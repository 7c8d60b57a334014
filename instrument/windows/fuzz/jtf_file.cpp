// Fuzzes the reading of a stored "JTF.dat" in both layouts and what the JTF
// window makes of its points: the first byte chooses the layout (its low bit:
// older below data version 70) and the port letter; the rest is the file.
// No point may be read outside the file, at most 39 may be handed out, and
// every handed-out point maps to a pixel or is refused.
#include "JTF.h"
#include "JTFDlg.h"

#include "Address.h"
#include "CL.h"
#include "Globals.h"
#include "MainSource.h"

#include <platform/msgbox.h>
#include <platform/testing.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static q5::test::TempRoots* roots = new q5::test::TempRoots();
    static q5::test::MessageBoxRecorder* boxes = new q5::test::MessageBoxRecorder();
    static CMainSource* source = new CMainSource();
    static CGlobals* g = new CGlobals(source);
    (void)roots;
    (void)boxes;
    if (size < 1)
        return 0;
    static const CString folder = CAddress::KORVANE_FOLDER() + u"\\F\\";
    CL::MyCreateDirectory(folder);
    for (int port = 0; port < 2; ++port) {
        const CString name = jtf::FileName(folder, port);
        CL::RemoveWithoutSaving(&name);
    }
    const int port = (data[0] >> 1) & 1;
    if (size > 1 && !CL::SaveIniFileFullFN(jtf::FileName(folder, port), data + 1, UINT(size - 1)))
        return 0;
    g->m_Mode = 4;
    CJTF run;
    run.m_pGlobals = g;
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
