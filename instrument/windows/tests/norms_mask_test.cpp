// What the profiles read and write besides their images: the norms record
// "Setup92.ini" and the chosen-mask file "MASK.ini".
#include "Address.h"
#include "CL.h"
#include "GaugeChoice.h"
#include "Norms92.h"
#include "QentisFixture.h"

#include <cstring>

using namespace qentis_test;

namespace {

using NormsAndMasks = QentisTest;

// ReadFile92 reports through its return value whether a usable record was read, but fills the
// caller's record either way. With no file it returns false and leaves defaults such as one
// section and a jitter limit of 1.5.
TEST_F(NormsAndMasks, NormsRecordDefaultsAndConstants) {
    tag92 r{};
    EXPECT_FALSE(ReadFile92(u"\\none.ini", &r));
    EXPECT_EQ(r.sSections, 1);
    EXPECT_DOUBLE_EQ(r.dMaxUSR, 0.1);
    EXPECT_FLOAT_EQ(r.fJitter1, 1.5f);
    EXPECT_EQ(r.sect[13].iLength, 100);

    tag92 w{};
    SetDefault92(w);
    // Three of these values are not taken as saved: 20 sections read back as 14, 50.0 as 102.4 and
    // 0.7 as 0.2. Only the 0.9 is kept.
    w.sSections = 20;
    w.fFreqLimit = 50.0f;
    w.fJitter2 = 0.7f;
    w.fJitter1 = 0.9f;
    ASSERT_TRUE(CL::SaveIniFileFullFN(u"\\S.ini", &w, sizeof w));
    ASSERT_TRUE(ReadFile92(u"\\S.ini", &r));
    EXPECT_EQ(r.sSections, 14);
    EXPECT_FLOAT_EQ(r.fFreqLimit, 102.4f);
    EXPECT_FLOAT_EQ(r.fJitter2, 0.2f);
    EXPECT_FLOAT_EQ(r.fJitter1, 0.9f) << "the user's limit stays";

    w.sSections = 0;  // no section: the defaults
    ASSERT_TRUE(CL::SaveIniFileFullFN(u"\\S.ini", &w, sizeof w));
    EXPECT_FALSE(ReadFile92(u"\\S.ini", &r));
    EXPECT_FLOAT_EQ(r.fJitter1, 1.5f);
    BYTE longer[213] = {};
    ASSERT_TRUE(CL::SaveIniFileFullFN(u"\\S.ini", longer, sizeof longer));
    EXPECT_FALSE(ReadFile92(u"\\S.ini", &r));
}

TEST_F(NormsAndMasks, MaskFileHoldsTheChoiceThenEachMask) {
    const CString folder = AFPGaugeFolder(*g, 1);
    EXPECT_EQ(std::u16string(folder.GetString()), std::u16string(CAddress::KORVANE_FOLDER().GetString()) +
                                                       u"\\_MASK\\VF\\AFC\\Up");
    // The registration kind picks the middle folder, "Cable" for 9 and "VF" for 0, and the second
    // argument picks "Up" or "Dn". The kind must be 0 again before saving, because the folder
    // above was built with it.
    reg.bRegKind = 9;
    EXPECT_EQ(std::u16string(AFPGaugeFolder(*g, 0).GetString()),
              std::u16string(CAddress::KORVANE_FOLDER().GetString()) + u"\\_MASK\\Cable\\AFC\\Dn");
    reg.bRegKind = 0;
    const BYTE mask[3] = {'1', ' ', '2'};
    ASSERT_TRUE(CL::SaveIniFileFullFN(folder + u"\\m.txt", mask, sizeof mask));
    ASSERT_TRUE(SaveAFPGaugeIniFile(*g, 1, u"m"));
    // FileExists gives the size here: 19 bytes, 3 of which are the bytes of m.txt.
    EXPECT_EQ(CL::FileExists(folder + u"\\MASK.ini"), 19u);
    CString chosen(u"unchanged");
    LoadAFPGaugeIniFile(*g, 0, chosen);
    EXPECT_EQ(std::u16string(chosen.GetString()), u"unchanged") << "no lower file";
    LoadAFPGaugeIniFile(*g, 1, chosen);
    EXPECT_EQ(std::u16string(chosen.GetString()), u"m");
}

} // namespace
