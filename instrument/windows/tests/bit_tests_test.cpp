// The CAS ABCD and Si/Sa bit tests' shared rules: cells and slots, the
// writes into the cycle-control block, the decoding of monitor frames with
// their change marks, the settings files and the window's own frame copy.
#include "BitTests.h"
#include "CL.h"
#include "DataD.h"
#include "QentisFixture.h"

#include <platform/kernel.h>

using namespace bittest;

// Cells number the 30 slots 1 to 15 and 17 to 31 without a gap, so cell 14 is slot 15 but cell 15
// is slot 17. Slots 0 and 16 have no cell, and the way back gives -1 for them as it does for
// numbers outside 0 to 31.
TEST(BitTestCells, CellsMapToSlotsAndBack) {
    struct Case {
        int cell, slot;
    } cases[] = {{0, 1}, {14, 15}, {15, 17}, {29, 31}};
    for (const Case& c : cases) {
        EXPECT_EQ(CasCellSlot(c.cell), c.slot);
        EXPECT_EQ(CasSlotCell(c.slot), c.cell);
    }
    for (int slot : {0, 16, 32, -1})
        EXPECT_EQ(CasSlotCell(slot), -1) << slot;
    BYTE chosen[kCasCells] = {};
    chosen[0] = chosen[15] = chosen[29] = 1;
    // Mask bits are numbered by slot, not by cell: cell 15 sets bit 17.
    EXPECT_EQ(CasCellsToMask(chosen), (1u << 1) | (1u << 17) | (1u << 31));
    BYTE back[kCasCells] = {};
    CasMaskToCells(0xFFFFFFFF, back);
    for (BYTE b : back)
        EXPECT_EQ(b, 1);
}

TEST(BitTestWrites, CasToAllAndToChosenHonourTheTransitMask) {
    tagCanalData cd{};
    CasWrite(cd, 0x0A, kAllSlots);
    EXPECT_EQ(cd.cc.bABCD[0], 0);
    EXPECT_EQ(cd.cc.bABCD[16], 0);  // the spare bits stay
    EXPECT_EQ(cd.cc.bABCD[1], 0x0A);
    EXPECT_EQ(cd.cc.bABCD[31], 0x0A);

    tagCanalData transit{};
    // The through mask counts in this mode. The first block has mode 0 and an empty mask, and yet
    // its slots were all written.
    transit.usMode = 2;
    transit.cc.uThroughMask = 0x3E;  // slots 1 to 5
    CasWrite(transit, 0x05, kAllSlots);
    for (int s = 0; s < 32; ++s)
        EXPECT_EQ(transit.cc.bABCD[s], s >= 1 && s <= 5 ? 5 : 0) << s;
    // To chosen: only slots both chosen and allowed.
    CasWrite(transit, 0x0F, (1u << 3) | (1u << 20));
    EXPECT_EQ(transit.cc.bABCD[3], 0x0F);
    // Slot 20 was chosen, but its bit is clear in 0x3E, so the byte keeps its initial 0.
    EXPECT_EQ(transit.cc.bABCD[20], 0);
    BYTE values[kCasCells];
    CasCellValues(transit, values);
    // Values are read back by cell: cell 2 is slot 3, just written, while cell 0 is slot 1, which
    // still has the 5 of the first write.
    EXPECT_EQ(values[2], 0x0F);
    EXPECT_EQ(values[0], 5);
}

// A row holds two cells, the even one in the high half and the odd one in the low half. Times
// seventeen copies a nibble into both: 0x0A * 17 = 170 = 0xAA. Writing 3 to cell 5 then changes
// only the low half of row 2, from 0xAA to 0xA3.
TEST(BitTestWrites, SiSaValueTimesSeventeenAndChosenHalves) {
    tagCanalData cd{};
    SiSaWriteAll(cd, 0x0A);  // 1010 to all: Si rows included
    for (auto w : cd.cc.usSiSa)
        EXPECT_EQ(w, 0xAA);
    BYTE chosen[kSiSaCells] = {};
    chosen[5] = 1;  // the low half of Sa4
    SiSaWriteChosen(cd, 0x03, chosen);
    EXPECT_EQ(cd.cc.usSiSa[2], 0xA3);
    for (int row : {0, 1, 3, 4, 5, 6})
        EXPECT_EQ(cd.cc.usSiSa[row], 0xAA) << row;
    BYTE values[kSiSaCells];
    SiSaCellValues(cd, values);
    EXPECT_EQ(values[4], 0x0A);
    EXPECT_EQ(values[5], 0x03);
    // The mask bit is the cell number plus one, so cell 5 is bit 6 and bit 0 belongs to no cell.
    EXPECT_EQ(SiSaCellsToMask(chosen), 1u << 6);
    BYTE back[kSiSaCells];
    SiSaMaskToCells(1u << 6, back);
    EXPECT_EQ(back[5], 1);
    EXPECT_EQ(back[4], 0);
    BYTE bits[4];
    UnpackNibble(0x0A, bits);
    EXPECT_EQ(PackNibble(bits), 0x0A);
    // The highest bit comes first: 1010 unpacks to 1, 0, 1, 0.
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[1], 0);
}

// Byte n of a frame carries slot n in its high half and slot n + 16 in its low half; byte 16 + row
// carries an Si/Sa row in the same way.
TEST(BitTestReceive, DecodingAndChangeMarks) {
    BYTE frame[kFrameBytes] = {};
    frame[1] = 0xA5;        // slot 1 = 1010, slot 17 = 0101
    frame[18] = 0x3C;       // Sa4
    BYTE cas[kCasCells], sisa[kSiSaCells];
    EXPECT_TRUE(CasDecode(frame, cas));
    EXPECT_EQ(cas[0], 0x0A);
    EXPECT_EQ(cas[15], 0x05);
    EXPECT_TRUE(SiSaDecode(frame, sisa));
    EXPECT_EQ(sisa[4], 0x03);
    EXPECT_EQ(sisa[5], 0x0C);

    // Validity bits: bit 0 the signalling part, bit 1 the Si/Sa part.
    frame[23] = 1;
    EXPECT_FALSE(CasDecode(frame, cas));
    // A set bit means the part is not valid. The refused decode still overwrites the cells with
    // kNone, so values of an earlier frame can't be taken for current ones.
    EXPECT_EQ(cas[0], kNone);
    EXPECT_TRUE(SiSaDecode(frame, sisa));
    frame[23] = 2;
    EXPECT_TRUE(CasDecode(frame, cas));
    EXPECT_FALSE(SiSaDecode(frame, sisa));
    EXPECT_EQ(sisa[13], kNone);
    EXPECT_FALSE(CasDecode(nullptr, cas));
    frame[23] = 0;

    ReceivedCells cells(kCasCells);
    CasDecode(frame, cas);
    cells.Take(cas, true, true);  // the first report marks nothing
    for (int c = 0; c < kCasCells; ++c)
        EXPECT_EQ(cells.Changed()[c], 0);
    // Only the high half changes, from A to B, so slot 1 is marked and slot 17, still 5, is not.
    frame[1] = 0xB5;
    CasDecode(frame, cas);
    cells.Take(cas, true, true);
    for (int c = 0; c < kCasCells; ++c)
        EXPECT_EQ(cells.Changed()[c], c == 0 ? 1 : 0) << c;
    EXPECT_EQ(cells.Values()[0], 0x0B);
    // Held: never marked.
    frame[2] = 0xFF;
    CasDecode(frame, cas);
    // Slots 2 and 18 did change here, from 0 to F. The hold suppresses their marks and also drops
    // the mark cell 0 had from the report before.
    cells.Take(cas, false, true);
    for (int c = 0; c < kCasCells; ++c)
        EXPECT_EQ(cells.Changed()[c], 0);
}

// One report holds both ports' frames back to back, port 1 starting at kFrameBytes. Until the
// first report is taken a port gives null, so callers must check for it.
TEST(BitTestReceive, WindowCopyOutlivesTheSendersBytes) {
    MonitorFrames frames;
    EXPECT_FALSE(frames.Take(nullptr));
    EXPECT_EQ(frames.Port(0), nullptr);
    BYTE pair[kFramePairBytes] = {};
    pair[1] = 0x11;
    pair[kFrameBytes + 1] = 0x22;
    ASSERT_TRUE(frames.Take(pair));
    pair[1] = 0x99;  // the sender's next report
    EXPECT_EQ(frames.Port(0)[1], 0x11);
    EXPECT_EQ(frames.Port(1)[1], 0x22);
    EXPECT_FALSE(frames.Take(nullptr));  // a null report changes nothing
    EXPECT_EQ(frames.Port(1)[1], 0x22);
}

namespace {
class BitTestIni : public qentis_test::QentisTest {};
} // namespace

TEST_F(BitTestIni, DefaultsAndSizes) {
    const tagBitTestIni cas = ReadBitTestIni(0, u"TestABCD.ini", CasIniDefaults());
    const BYTE def[4] = {1, 0, 1, 1};
    EXPECT_EQ(std::memcmp(cas.bValue[0], def, 4), 0);
    EXPECT_EQ(std::memcmp(cas.bValue[1], def, 4), 0);
    EXPECT_EQ(cas.uChosen[0], 0u);
    const tagBitTestIni sisa = ReadBitTestIni(0, u"TestSISA.ini", SiSaIniDefaults());
    const tagBitTestIni zero{};
    EXPECT_EQ(std::memcmp(&sisa, &zero, sizeof zero), 0);

    tagBitTestIni saved{};
    saved.uChosen[1] = 0x8002;
    // bValue[0][0] stays 0 in this file while its default is 1, which lets the last check tell the
    // defaults from the saved contents.
    saved.bValue[0][3] = 1;
    ASSERT_TRUE(SaveBitTestIni(0, u"TestABCD.ini", saved));
    const tagBitTestIni back = ReadBitTestIni(0, u"TestABCD.ini", CasIniDefaults());
    EXPECT_EQ(std::memcmp(&back, &saved, sizeof saved), 0);
    // Another size gives the defaults.
    const BYTE shorter[15] = {0xFF};
    // The first byte is 0xFF, so a partly loaded short file would show up in the comparison with
    // zero.
    ASSERT_TRUE(CL::SaveIniFile(CString(CDataD::thINI_FOLDERS(0)) + u"TestSISA.ini", shorter, sizeof shorter));
    const tagBitTestIni cut = ReadBitTestIni(0, u"TestSISA.ini", SiSaIniDefaults());
    EXPECT_EQ(std::memcmp(&cut, &zero, sizeof zero), 0);
    // A registration kind out of range reads nothing.
    EXPECT_EQ(ReadBitTestIni(200, u"TestABCD.ini", CasIniDefaults()).bValue[0][0], 1);
}
