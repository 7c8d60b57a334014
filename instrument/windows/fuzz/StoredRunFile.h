// What the fuzz targets of the stored run files (JTF.dat, MTJ.dat) share:
// temporary roots, recorded message boxes, a central state in stored mode,
// and the input written as one port's file of an otherwise empty folder.
#pragma once

#include "Address.h"
#include "CL.h"
#include "Globals.h"
#include "MainSource.h"

#include <platform/msgbox.h>
#include <platform/testing.h>

#include <cstddef>
#include <cstdint>

namespace fuzzrun {

// The central state of every run, in stored mode.
inline CGlobals& Globals() {
    static q5::test::TempRoots* roots = new q5::test::TempRoots();
    static q5::test::MessageBoxRecorder* boxes = new q5::test::MessageBoxRecorder();
    static CMainSource* source = new CMainSource();
    static CGlobals* g = new CGlobals(source);
    (void)roots;
    (void)boxes;
    g->m_Mode = 4;
    return *g;
}

// Writes the bytes as the port's file (fileName(folder, port)) in the folder
// below the instrument folder, after removing both ports' files; false when
// it could not be written.
template <class FileName>
bool WriteRunFile(const CString& folder, FileName fileName, int port, const std::uint8_t* data, std::size_t size) {
    CL::MyCreateDirectory(folder);
    for (int p = 0; p < 2; ++p) {
        const CString name = fileName(folder, p);
        CL::RemoveWithoutSaving(&name);
    }
    return size == 0 || CL::SaveIniFileFullFN(fileName(folder, port), data, UINT(size));
}

} // namespace fuzzrun
