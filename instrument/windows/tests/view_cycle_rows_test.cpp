// The frame view's rows: widths, header and data rows, dash rows, the row
// cap and the code page of the store, the searches over a captured block,
// the row of a hit and the highlight ranges, and the views per structure.
#include "ObjectStore.h"
#include "ViewCycleRows.h"

#include <gtest/gtest.h>

#include <vector>

using namespace viewcycle;

TEST(ViewCycleRows, WidthsPerViewAndBase) {
    struct Case {
        int view;
        bool binary;
        unsigned width;
    } cases[] = {{0, false, 101}, {0, true, 293}, {1, false, 29}, {1, true, 29}, {2, false, 165}, {2, true, 165},
                 {3, false, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(RowWidth(c.view, c.binary), c.width) << c.view << c.binary;
        if (c.width) {
            EXPECT_EQ(unsigned(HeaderRow(c.view, c.binary).GetLength()) + 1, c.width);
            EXPECT_EQ(unsigned(DataRow(c.view, c.binary, 0, nullptr).GetLength()) + 1, c.width);
        }
    }
    EXPECT_EQ(Columns(0), 33);
    EXPECT_EQ(Columns(1), 3);
    EXPECT_EQ(Columns(2), 32);
    EXPECT_EQ(HeldRows(1), 4000);
}

TEST(ViewCycleRows, HeaderAndDataRows) {
    EXPECT_EQ(HeaderRow(0, false).Left(10), CString(u"Цкл 00 01 "));
    EXPECT_EQ(HeaderRow(1, false), CString(u" Цкл     FAS       NFAS     "));
    EXPECT_EQ(HeaderRow(2, false).Left(19), CString(u" СЦ MFAS xYxx CK01 "));

    BYTE frame[32] = {};
    frame[0] = 0x9B;
    frame[31] = 0x7E;
    const CString hex = DataRow(0, false, 7, frame);
    EXPECT_EQ(hex.Left(7), CString(u"007 9B "));
    EXPECT_EQ(hex.Right(3), CString(u"7E "));
    const CString bin = DataRow(0, true, 0, frame);
    EXPECT_EQ(bin.Mid(4, 9), CString(u"10011011 "));

    const BYTE fas[2] = {0x1B, 0x40};
    EXPECT_EQ(DataRow(1, false, 3, fas), CString(u"0006  00011011  01000000    "));
    BYTE mf[16] = {};
    mf[0] = 0x0B;
    mf[1] = 0xA5;  // slot 1 1010, slot 17 0101
    const CString sig = DataRow(2, false, 1, mf);
    EXPECT_EQ(sig.Left(19), CString(u"001 0000 1011 1010 "));
    EXPECT_EQ(sig.Mid(14 + 15 * 5, 5), CString(u"0101 "));

    // Dash rows while waiting.
    EXPECT_EQ(DataRow(0, false, 0, nullptr).Mid(4, 6), CString(u"-- -- "));
    EXPECT_EQ(DataRow(0, true, 0, nullptr).Mid(4, 9), CString(u"-------- "));
    EXPECT_EQ(DataRow(1, false, 0, nullptr), CString(u"0000  --------  --------    "));
    EXPECT_EQ(DataRow(2, false, 0, nullptr).Left(19), CString(u"000 ---------" u" ---- "));
}

TEST(ViewCycleRows, SearchesRowsAndHighlights) {
    std::vector<BYTE> block(kBlockBytes, 0);
    for (int i = 0; i < kBlockBytes; i += 2) {
        block[std::size_t(i)] = 0x9B;  // a correct FAS byte (Si set)
        block[std::size_t(i) + 1] = 0x40;
    }
    EXPECT_EQ(FindBadFas(block.data(), 0), kNotFound);
    block[100] = 0x1A;
    block[101] = 0x1A;  // an NFAS byte never counts
    block[7998] = 0x00;
    EXPECT_EQ(FindBadFas(block.data(), 0), 100);
    EXPECT_EQ(FindBadFas(block.data(), 101), 7998);  // next: from after the hit, FAS bytes only
    EXPECT_EQ(FindBadFas(nullptr, 0), kNotFound);

    block[64] = 0x7E;
    EXPECT_EQ(FindByte(block.data(), 0x7E, 0), 64);
    EXPECT_EQ(FindByte(block.data(), 0x7E, 65), kNotFound);
    EXPECT_EQ(FindByte(block.data(), 0x40, 7999), 7999);  // the last byte counts
    EXPECT_EQ(FindByte(block.data(), 0x40, kBlockBytes), kNotFound);
    EXPECT_EQ(FindByte(nullptr, 0, 0), kNotFound);

    EXPECT_EQ(PosRow(0, 64), 2);
    EXPECT_EQ(PosRow(0, 63), 1);
    EXPECT_EQ(PosRow(1, 100), 50);
    EXPECT_EQ(PosRow(1, kNotFound), 0);
    EXPECT_EQ(Highlight(0).from, 3);
    EXPECT_EQ(Highlight(1).from, 7);
    EXPECT_EQ(Highlight(1).to, 9);
    EXPECT_EQ(Highlight(2).to, 4095);
}

TEST(ViewCycleRows, ViewsPerStructure) {
    struct Case {
        int structure, views;
    } cases[] = {{0, 1}, {1, 2}, {2, 2}, {3, 3}, {4, 3}, {5, 1}, {255, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ViewCount(c.structure), c.views) << c.structure;
}

TEST(ViewCycleRows, StoreInCodePage1251WithTheCap) {
    CTableList rows(RowWidth(1, false));
    ASSERT_TRUE(AddRow(rows, HeaderRow(1, false), 0));
    EXPECT_EQ(std::string(rows.GetText(0)).substr(0, 4), std::string(" \xD6\xEA\xEB"));  // " Цкл"
    for (int r = 1; r < 4200; ++r)
        AddRow(rows, DataRow(1, false, r, nullptr), 1);
    EXPECT_EQ(rows.GetCount(), viewcycle::kMaxRows + 1);
    // The oldest rows went first: the last row is the newest.
    EXPECT_EQ(std::string(rows.GetText(viewcycle::kMaxRows)).substr(0, 4), std::string("8398"));
}
