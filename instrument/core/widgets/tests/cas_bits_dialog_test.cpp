// The CAS and Si/Sa bit dialogs, driven modally: bit order, the rules of
// the grids, the slot mask, the CRC-4 rows, read-only, Cancel, help, styles
// and placement, and a reference image of the CAS dialog.
#include "DlgCasBits.h"
#include "CanalData.h"
#include "Globals.h"
#include "MainSource.h"
#include "WidgetTest.h"
#include "help_recorder.h"
#include <platform/reference_image.h>

#include <platform/raster.h>
#include <platform/testing.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

using widget_test::Pump;
using widget_test::WidgetTest;

// Runs each dialog modally from the test body: the test sets the dialog's public fields, works the
// controls while it is open, then checks the fields after it has closed.
class BitDialogTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        CreateTestFont(m_font, 12);
    }
    void TearDown() override {
        // The hook goes before the base class takes its windows down, so nothing a test left
        // installed can fire after that.
        q5::ui::SetModalHook(nullptr);
        WidgetTest::TearDown();
    }
    // `inside` runs while the dialog is open, and `end` is the command that closes it afterwards.
    // With the default IDOK the dialog writes its grids back to its fields, so stored values are
    // checked after Run returns.
    static INT_PTR Run(CDialog& dlg, const std::function<void()>& inside, int end = IDOK) {
        return widget_test::RunModal(dlg, inside, end);
    }
    // Clicks cell `index` of a grid.
    static void ClickCell(const CMultyCheck& grid, int index) {
        // Cells are numbered along the rows, and the click goes to the middle of the cell. In a
        // grid of four columns, index 5 is column 1 of row 1, which gives 1.5 cell widths across
        // and 1.5 cell heights down.
        const int x = (index % grid.m_nColumns) * grid.m_szCell.cx + grid.m_szCell.cx / 2;
        const int y = (index / grid.m_nColumns) * grid.m_szCell.cy + grid.m_szCell.cy / 2;
        Click(grid, x, y);
    }
    static void ClickCenter(const CWnd& wnd) {
        CRect r;
        wnd.GetClientRect(&r);
        Click(wnd, r.CenterPoint().x, r.CenterPoint().y);
    }
    // Gives each slot a known value so that a change shows up: slot 1 holds 2, slot 3 holds 4,
    // slot 14 holds 15, and slot 15 wraps round to 1. Zero is avoided because the grids keep at
    // least one bit set in a slot. Slot 16 is skipped since it has no ABCD cells.
    void PrepareCas(CDlgABCD& dlg) {
        dlg.m_pFont[1] = &m_font;
        dlg.m_pFont[2] = &m_font;
        for (int ts = 1; ts < 32; ++ts)
            if (ts != 16)
                dlg.m_bABCD[ts] = BYTE(ts % 15 + 1); // 1..15, never 0
    }
    // The dialogs only point to this font, so it is a fixture member and outlives the dialogs,
    // which are locals of the tests.
    CFont m_font;
};

// A port's cycle control fills the dialog: time slot 16's bits A..D from
// bit 3 down, the slot bytes, the slot mask, the mask mode and the fonts.
TEST_F(BitDialogTest, FillTakesAPortsCycleControl) {
    CMainSource source;
    CGlobals g(&source);
    // These fonts are never created; the test compares only their addresses.
    CFont mark, grid, row;
    g.m_pFontMark = &mark;
    g.m_pFontGrid = &grid;
    g.m_pFontRow = &row;
    tagCycleControl cc{};
    cc.bABCD[16] = 0x0A;  // A=1 B=0 C=1 D=0
    cc.bABCD[1] = 0x05;
    cc.bABCD[31] = 0x0C;
    // Bits 1, 2 and 31 set. The mask must arrive as a whole, not reduced to the slots the dialog
    // shows.
    cc.uThroughMask = 0x80000006u;
    CDlgABCD dlg;
    dlg.Fill(cc, true, g);
    EXPECT_EQ(dlg.m_bCAS[0], 1);
    EXPECT_EQ(dlg.m_bCAS[1], 0);
    EXPECT_EQ(dlg.m_bCAS[2], 1);
    EXPECT_EQ(dlg.m_bCAS[3], 0);
    EXPECT_EQ(dlg.m_bABCD[1], 0x05);
    EXPECT_EQ(dlg.m_bABCD[31], 0x0C);
    EXPECT_EQ(dlg.m_uSlotMask, 0x80000006u);
    EXPECT_EQ(dlg.m_nMaskMode, 1);
    EXPECT_EQ(dlg.m_pFont[0], &mark);
    EXPECT_EQ(dlg.m_pFont[1], &grid);
    EXPECT_EQ(dlg.m_pFont[2], &row);
    // The same data with the flag off: only the mask mode is expected to differ.
    dlg.Fill(cc, false, g);
    EXPECT_EQ(dlg.m_nMaskMode, 0);
}

TEST_F(BitDialogTest, CasBitOrderRoundTripsAndACellIsOneBit) {
    CDlgABCD dlg(m_main.get());
    PrepareCas(dlg);
    // Bit 3 is the leftmost cell and bit 0 the rightmost, so 0x8 must show in cell 0 and 0x1 in
    // cell 3. Slot 17 is the first row of the second grid.
    dlg.m_bABCD[1] = 0x8;  // A only
    dlg.m_bABCD[17] = 0x1; // D only
    dlg.m_bCAS[0] = 1;
    dlg.m_bCAS[3] = 1;
    // Taken after the two values above are set, so the comparison covers all 32 bytes, including
    // those without cells.
    BYTE before[32];
    std::copy_n(dlg.m_bABCD, 32, before);
    Run(dlg, [&] {
        // Slot 1 is row 0 of the first grid: A left, D right.
        const CMultyCheck& left = *dlg.m_pWndABCD[0];
        EXPECT_EQ(left.GetSubCheck(0), 1);
        EXPECT_EQ(left.GetSubCheck(3), 0);
        const CMultyCheck& right = *dlg.m_pWndABCD[1];
        EXPECT_EQ(right.GetSubCheck(0), 0);
        EXPECT_EQ(right.GetSubCheck(3), 1);
        EXPECT_EQ(dlg.m_pWndCAS->GetSubCheck(0), 1);
        EXPECT_EQ(dlg.m_pWndCAS->GetSubCheck(3), 1);
    });
    EXPECT_TRUE(std::equal(before, before + 32, dlg.m_bABCD));
    EXPECT_EQ(dlg.m_bCAS[0], 1);
    EXPECT_EQ(dlg.m_bCAS[1], 0);
    EXPECT_EQ(dlg.m_bCAS[3], 1);

    // Pressing B of slot 1 sets bit 2.
    CDlgABCD again(m_main.get());
    PrepareCas(again);
    again.m_bABCD[1] = 0x8;
    Run(again, [&] { ClickCell(*again.m_pWndABCD[0], 1); });
    // Cell 1 stands for bit 2, so 0x8 becomes 0x8 + 0x4 = 0xC and A stays on.
    EXPECT_EQ(again.m_bABCD[1], 0xC);
}

// A click that would leave a row of four cells all zero is refused. This holds for the slot rows
// and for the to-all row alike.
TEST_F(BitDialogTest, TheLastOneOfASlotCannotBeCleared) {
    CDlgABCD dlg(m_main.get());
    PrepareCas(dlg);
    dlg.m_bABCD[2] = 0x4; // B only
    // Filled while the dialog is still open, straight from the to-all grid. The row goes 1011,
    // 0011, 0001, and the third click changes nothing.
    BYTE toAll[4] = {};
    Run(dlg, [&] {
        ClickCell(*dlg.m_pWndABCD[0], 4 + 1); // slot 2, B
        ClickCell(*dlg.m_pWndToAll, 0);       // the to-all row starts 1 0 1 1: A off is allowed
        ClickCell(*dlg.m_pWndToAll, 2);
        ClickCell(*dlg.m_pWndToAll, 3);       // the last one stays
        dlg.m_pWndToAll->SaveData(toAll);
    });
    EXPECT_EQ(dlg.m_bABCD[2], 0x4);
    EXPECT_EQ(toAll[0], 0);
    EXPECT_EQ(toAll[1], 0);
    EXPECT_EQ(toAll[2], 0);
    EXPECT_EQ(toAll[3], 1);
}

TEST_F(BitDialogTest, ToAllChangesOnlyTheSlotsThatTakePartAndTheMaskIsRebuiltInMaskMode) {
    CDlgABCD dlg(m_main.get());
    PrepareCas(dlg);
    dlg.m_nMaskMode = 1;
    // Slots 5 and 20 start outside, one in each grid. Bits 0 and 16 are set on purpose: they
    // belong to no slot check, and the rebuilt mask must drop them.
    dlg.m_uSlotMask = 0xFFFFFFFFu & ~(1u << 5) & ~(1u << 20);
    Run(dlg, [&] {
        // The checks skip time slot 16, so a slot number has to go through SlotIndex before it can
        // index them.
        EXPECT_FALSE(dlg.m_pCheck[CDlgABCD::SlotIndex(5)]->GetCheck());
        EXPECT_TRUE(dlg.m_pCheck[CDlgABCD::SlotIndex(6)]->IsWindowEnabled());
        // Slot 5's cells are disabled.
        EXPECT_TRUE(dlg.m_pWndABCD[0]->IsDisabled(4 * 4));
        // Slot 3 leaves.
        ClickCenter(*dlg.m_pCheck[CDlgABCD::SlotIndex(3)]);
        // Row 2 of the first grid is slot 3, and its first cell is 2 * 4 = 8. Clearing the check
        // must disable the cells at once, before the to-all button is pressed.
        EXPECT_TRUE(dlg.m_pWndABCD[0]->IsDisabled(2 * 4));
        ClickCenter(dlg.m_btnToAll);
    });
    for (int ts = 1; ts < 32; ++ts) {
        if (ts == 16)
            continue;
        // The slots left out keep what PrepareCas gave them: 4 in slot 3 and 6 in slots 5 and 20.
        // The others take the to-all row's starting pattern 1011, which is 0xB.
        const bool out = ts == 3 || ts == 5 || ts == 20;
        EXPECT_EQ(dlg.m_bABCD[ts], out ? BYTE(ts % 15 + 1) : 0xB) << ts;
    }
    // Bit n for slot n, all other bits 0.
    const UINT expected = 0xFFFEFFFEu & ~(1u << 3) & ~(1u << 5) & ~(1u << 20);
    // The result is 0xFFEEFFD6: the slots' bits without 3, 5 and 20, and with bits 0 and 16
    // cleared.
    EXPECT_EQ(dlg.m_uSlotMask, expected);
}

TEST_F(BitDialogTest, WithoutMaskModeAllSlotsTakePartAndTheMaskStays) {
    CDlgABCD dlg(m_main.get());
    PrepareCas(dlg);
    dlg.m_nMaskMode = 0;
    // Bits 1 and 2 are clear here, yet the checks of slots 1 and 2 must still show as set: without
    // mask mode the mask is neither read nor rebuilt.
    dlg.m_uSlotMask = 0x12345678;
    Run(dlg, [&] {
        for (int s = 0; s < CDlgABCD::kSlots; ++s) {
            EXPECT_TRUE(dlg.m_pCheck[s]->GetCheck());
            EXPECT_FALSE(dlg.m_pCheck[s]->IsWindowEnabled());
        }
        ClickCenter(dlg.m_btnToAll);
    });
    EXPECT_EQ(dlg.m_uSlotMask, 0x12345678u);
    EXPECT_EQ(dlg.m_bABCD[5], 0xB);
    EXPECT_EQ(dlg.m_bABCD[16], 0); // time slot 16 has no ABCD value
}

TEST_F(BitDialogTest, BitsOutsideThoseEditedStayAsGiven) {
    CDlgABCD dlg(m_main.get());
    PrepareCas(dlg);
    // Only the low four bits have cells, so the upper 0xF must survive OK. Slots 0 and 16 have no
    // cells at all, and their bytes must come back whole.
    dlg.m_bABCD[7] = 0xF5;
    dlg.m_bABCD[0] = 0xAA;
    dlg.m_bABCD[16] = 0x55;
    dlg.m_bCAS[2] = 7; // not 0 or 1: shown as 1, stored as 1
    Run(dlg, [] {});
    EXPECT_EQ(dlg.m_bABCD[7], 0xF5);
    EXPECT_EQ(dlg.m_bABCD[0], 0xAA);
    EXPECT_EQ(dlg.m_bABCD[16], 0x55);
    EXPECT_EQ(dlg.m_bCAS[2], 1);

    CDlgNFAS sa(m_main.get());
    // A row has eight cells for the low byte 0x81; the high byte 0xAB is carried through storing.
    sa.m_usRows[2] = 0xAB81;
    Run(sa, [] {});
    EXPECT_EQ(sa.m_usRows[2], 0xAB81);
}

// A row holds eight frames with frame 1 in the top bit, so 0x80 is cell 0 and 0x01 is cell 7. In
// CRC-4 mode rows 0 and 1 show fixed text instead of the stored bits and take no clicks.
TEST_F(BitDialogTest, SaBitOrderAndCrc4Rows) {
    CDlgNFAS dlg(m_main.get());
    dlg.m_pFont[0] = dlg.m_pFont[1] = &m_font;
    dlg.m_usRows[0] = 0x00;
    dlg.m_usRows[2] = 0x80; // frame 1 of Sa4
    dlg.m_usRows[6] = 0x01; // frame 8 of Sa8
    dlg.m_bCRC4 = 1;
    Run(dlg, [&] {
        EXPECT_EQ(dlg.m_pWndNFAS[2]->GetSubCheck(0), 1);
        EXPECT_EQ(dlg.m_pWndNFAS[6]->GetSubCheck(7), 1);
        int slot = -1;
        CString row0, row1;
        // Each cell of a fixed row draws one character, so the eight cells joined together spell
        // the row's text.
        for (int i = 0; i < 8; ++i) {
            EXPECT_TRUE(dlg.m_pWndNFAS[0]->IsDisabled(i));
            EXPECT_TRUE(dlg.m_pWndNFAS[1]->IsDisabled(i));
            row0 += dlg.m_pWndNFAS[0]->CellText(i, slot);
            row1 += dlg.m_pWndNFAS[1]->CellText(i, slot);
        }
        EXPECT_EQ(row0, CString(u"CRC4CRC4"));
        EXPECT_EQ(row1, CString(u"001011EE"));
        // A fixed row cannot be clicked.
        ClickCell(*dlg.m_pWndNFAS[0], 0);
        EXPECT_EQ(dlg.m_pWndNFAS[0]->GetSubCheck(0), 0);
        // Frame 2 of Sa5.
        ClickCell(*dlg.m_pWndNFAS[3], 1);
    });
    EXPECT_EQ(dlg.m_usRows[2], 0x80);
    // Frame 2 is cell 1, so the click sets 0x80 >> 1 = 0x40.
    EXPECT_EQ(dlg.m_usRows[3], 0x40);
    EXPECT_EQ(dlg.m_usRows[6], 0x01);

    // All ones still sets the stored bits of the fixed rows; all zeros clears.
    CDlgNFAS ones(m_main.get());
    ones.m_bCRC4 = 1;
    Run(ones, [&] { ClickCenter(ones.m_btnAllOnes); });
    for (USHORT row : ones.m_usRows)
        EXPECT_EQ(row, 0xFF);
    CDlgNFAS zeros(m_main.get());
    // 0x5A mixes ones and zeros in every row, so a row the button missed would keep a value other
    // than 0.
    std::fill_n(zeros.m_usRows, CDlgNFAS::kRows, USHORT(0x5A));
    Run(zeros, [&] { ClickCenter(zeros.m_btnAllZeros); });
    for (USHORT row : zeros.m_usRows)
        EXPECT_EQ(row, 0);
}

TEST_F(BitDialogTest, ReadOnlyDisablesEveryControl) {
    CDlgABCD dlg(m_main.get());
    PrepareCas(dlg);
    dlg.m_bReadOnly = 1;
    // Mask mode with every slot taking part would normally leave the checks enabled, so finding
    // them disabled is the work of the read-only flag alone.
    dlg.m_nMaskMode = 1;
    dlg.m_uSlotMask = 0xFFFFFFFF;
    Run(dlg, [&] {
        EXPECT_FALSE(dlg.m_btnToAll.IsWindowEnabled());
        for (CMultyCheck* grid : {dlg.m_pWndABCD[0], dlg.m_pWndABCD[1], dlg.m_pWndToAll, dlg.m_pWndCAS})
            EXPECT_FALSE(grid->IsWindowEnabled());
        for (CButton* check : dlg.m_pCheck)
            EXPECT_FALSE(check->IsWindowEnabled());
        ClickCell(*dlg.m_pWndABCD[0], 1);
    });
    // Slot 1 was given 2. Had the click on B been taken, the value would be 6.
    EXPECT_EQ(dlg.m_bABCD[1], 2);
}

TEST_F(BitDialogTest, CancelAndEscapeLeaveTheCallersData) {
    // The first round leaves the closing to Run's IDCANCEL, while the second presses Escape inside
    // the dialog. Both must return IDCANCEL and drop the edits.
    for (int how = 0; how < 2; ++how) {
        CDlgABCD dlg(m_main.get());
        PrepareCas(dlg);
        dlg.m_nMaskMode = 1;
        // Bit 0 is set, and a rebuild would clear it, so an unchanged mask shows that nothing was
        // stored.
        dlg.m_uSlotMask = 0xFFFF;
        BYTE before[32];
        std::copy_n(dlg.m_bABCD, 32, before);
        const INT_PTR result = Run(
            dlg,
            [&] {
                ClickCenter(dlg.m_btnToAll);
                ClickCenter(*dlg.m_pCheck[0]);
                ClickCell(*dlg.m_pWndCAS, 0);
                if (how == 1) {
                    q5::ui::InjectKey(VK_ESCAPE, true);
                    q5::ui::InjectKey(VK_ESCAPE, false);
                }
            },
            IDCANCEL);
        EXPECT_EQ(result, IDCANCEL) << how;
        EXPECT_TRUE(std::equal(before, before + 32, dlg.m_bABCD)) << how;
        EXPECT_EQ(dlg.m_uSlotMask, 0xFFFFu) << how;
        EXPECT_EQ(dlg.m_bCAS[0], 0) << how;
    }
    CDlgNFAS sa(m_main.get());
    sa.m_usRows[4] = 0x33;
    Run(sa, [&] { ClickCenter(sa.m_btnAllOnes); }, IDCANCEL);
    EXPECT_EQ(sa.m_usRows[4], 0x33);
}

TEST_F(BitDialogTest, HelpTopicsStylesAndPlacement) {
    q5::test::TempRoots roots;
    widget_test::HelpRecorder help;
    // The parent: a window 300 wide at (100, 60).
    widget_test::CRecorderWnd parent(m_main.get(), CRect(100, 60, 400, 460), 88);

    CDlgABCD cas(&parent);
    PrepareCas(cas);
    Run(cas, [&] {
        EXPECT_EQ(cas.GetExStyle() & 0x80000400u, 0x80000400u);
        EXPECT_FALSE(cas.GetStyle() & WS_THICKFRAME);
        CRect me, over;
        cas.GetWindowRect(&me);
        parent.GetWindowRect(&over);
        EXPECT_EQ(me.top, over.top);
        // Tops line up and the dialog is centred across the parent. A dialog 200 wide over this
        // parent of 300 at x = 100 would start at 150.
        EXPECT_EQ(me.left, over.left + (over.Width() - me.Width()) / 2);
        q5::ui::InjectKey(VK_F1, true);
        q5::ui::InjectKey(VK_F1, false);
        Pump();
        // Enter is swallowed: the dialog stays.
        q5::ui::InjectKey(VK_RETURN, true);
        q5::ui::InjectKey(VK_RETURN, false);
        Pump();
        EXPECT_TRUE(::IsWindow(cas.m_hWnd));
    });
    CDlgNFAS sa(&parent);
    Run(sa, [&] {
        EXPECT_EQ(sa.GetExStyle() & 0x80000400u, 0x80000400u);
        // The CAS dialog gets its help through a real F1 key, this one through the WM_HELP message
        // itself, so both ways in are covered.
        HELPINFO info{sizeof(HELPINFO), 0, 0, nullptr, 0, {0, 0}};
        sa.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    });
    // One topic per dialog, in the order they ran: a key press and its release together must open
    // help only once.
    EXPECT_EQ(help.topics, (std::vector<std::u16string>{u"DurI1_CAS", u"DurI1_Sa"}));
}

TEST_F(BitDialogTest, CasDialogReferenceImage) {
    CDlgABCD dlg(m_main.get());
    PrepareCas(dlg);
    dlg.m_nMaskMode = 1;
    // One slot out in each grid, so the picture also covers disabled rows.
    dlg.m_uSlotMask = 0xFFFFFFFFu & ~(1u << 9) & ~(1u << 25);
    dlg.m_bCAS[0] = 1;
    // Declared outside the lambda because the screen must be copied while the dialog is open, but
    // is compared after it has closed.
    q5::Raster shot;
    Run(dlg, [&] {
        // Every built control lies inside the dialog, and the dialog on the screen.
        CRect client;
        dlg.GetClientRect(&client);
        for (CWnd* w : {static_cast<CWnd*>(dlg.m_pWndABCD[1]), static_cast<CWnd*>(dlg.m_pWndToAll),
                        static_cast<CWnd*>(dlg.m_pCheck[29]), static_cast<CWnd*>(&dlg.m_btnToAll)}) {
            CRect r;
            w->GetWindowRect(&r);
            // GetWindowRect gives screen coordinates; they are turned into the dialog's own before
            // being held against its client area.
            dlg.ScreenToClient(&r);
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        }
        CRect me;
        dlg.GetWindowRect(&me);
        EXPECT_LE(me.bottom, 480);
        EXPECT_LE(me.right, 640);
        // Repaints the dialog and all its children at once, so the copy below does not catch a
        // half-drawn state.
        dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        shot = *q5::ui::GetScreen();
    });
    q5::test::ExpectLikeReference(shot, "cas_dialog");
}

} // namespace

namespace {

// Lists a template's control ids in ascending order, so the comparison does not depend on the
// order of the items. 0xFFFF is the shared id of static items and is left out. Repeated ids stay
// in the list, and an unknown template gives an empty one.
std::vector<UINT> TemplateIds(UINT id) {
    std::vector<UINT> ids;
    if (const q5::ui::DialogTemplate* t = q5::ui::FindDialogTemplate(id))
        for (const auto& item : t->items)
            if (item.id != 0xFFFF)
                ids.push_back(item.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(HostTemplates, BitAndAnalysisDialogsHoldTheirControls) {
    EXPECT_EQ(TemplateIds(247), (std::vector<UINT>{1246, 1386, 1388}));
    EXPECT_EQ(TemplateIds(248), (std::vector<UINT>{1232, 1264, 1305, 1307, 1367, 1368}));
    EXPECT_EQ(TemplateIds(198),
              (std::vector<UINT>{1004, 1005, 1006, 1009, 1131, 1132, 1139, 1141, 1168, 1169, 1172, 1680}));
    EXPECT_EQ(TemplateIds(199), (std::vector<UINT>{1164}));
    // The chosen list keeps the record's order.
    for (const auto& item : q5::ui::FindDialogTemplate(198)->items) {
        if (item.id == 1168) {
            // A sorting list box would place rows by their text, and a row's position would then
            // no longer follow the order of the record's entries.
            EXPECT_FALSE(item.style & LBS_SORT);
        }
    }
}

} // namespace
