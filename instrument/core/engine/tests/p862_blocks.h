// Shared by the voice quality tests: a scored exchange block as the engine
// leaves it (for the result record and the scoring), and an instrument folder
// on a fresh card.
#pragma once

#include "PM_pesq.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"

#include <platform/paths.h>
#include <platform/testing.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

// A block as the engine leaves it: every count within its capacity.
struct ScoredBlock {
    std::vector<BYTE> bytes = std::vector<BYTE>(CPM_pesq::_P862_MAPPING_SIZE);
    halbrik::HalbrikLayout layout;
    tagP862_DLL_INFO& b() { return *reinterpret_cast<tagP862_DLL_INFO*>(bytes.data()); }
    float* F(std::uint32_t offset) { return reinterpret_cast<float*>(bytes.data() + offset); }
    ScoredBlock(int deg = 40000, int ref = 40000) {
        halbrik::PrepareHalbrikHeader(b(), layout, deg, ref);
        b().fLQ = 4.2f;
        b().fMOS = 4.1f;
        b().fDelayRange = 1.5f;
        b().fDelayStd = 0.25f;
        b().fOverallDelay = 31.0f;
        b().fErrors = 2;
        b().fLosses = 1;
        b().iCountFreq = 128;
        b().iCountHist = 251;
        b().iCountFrame = 10;
        b().iCountRefLevel = 3;
        b().iCountDegLevel = 2;
        b().iCountMarks = 5;
        for (int i = 0; i < 251; ++i) {
            F(layout.hist)[i] = float(i);
            F(layout.histAxis)[i] = (i - 125) * 0.5f;
        }
        for (int i = 0; i < 128; ++i)
            F(layout.freq)[i] = -float(i);
        for (int i = 0; i < 10; ++i)
            F(layout.frameDelay)[i] = 30.0f + i;
        const float levels[] = {0.125f, -0.125f, -1e8f};
        std::memcpy(F(layout.refLevel), levels, sizeof levels);
        F(layout.degLevel)[0] = 12.345f;
        F(layout.degLevel)[1] = std::nanf("");
        bytes[layout.errorMarks + 1] = 1;
        bytes[layout.lossMarks + 2] = 1;
        bytes[layout.errorMarks + 3] = 1;
        bytes[layout.lossMarks + 3] = 1;
    }
};

namespace p862_test {

// A fresh instrument with its storage card and instrument folder.
struct Instrument {
    q5::test::TempRoots roots;
    Instrument() {
        roots.CreateCard();
        CL::MyCreateDirectory(CAddress::KORVANE_FOLDER() + u"\\");
    }
    // A session folder, made when missing.
    CString Session() const {
        const CString folder = CAddress::KORVANE_FOLDER() + u"\\DATA\\s1\\";
        CL::MyCreateDirectory(folder);
        return folder;
    }
    // Writes the default voice settings file.
    void DefaultText(const std::string& text) {
        std::ofstream(q5::MapPath(std::u16string_view(CDataD::thDEF_INI_FILENAME(0).GetString())), std::ios::binary)
            << text;
    }
};

} // namespace p862_test
