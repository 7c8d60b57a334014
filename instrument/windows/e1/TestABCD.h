// CTestABCD: the window "Биты CAS". Per port using the signalling multiframe
// the ABCD bits sent in each time slot (to all allowed slots or to the
// chosen ones), the spare bits of the multiframe alignment frame, and the
// ABCD bits received, each change since the last report marked.
#pragma once

#include "BitTestWnd.h"
#include "ColorText.h"

// The protected overrides hand the CAS bit layout of the bittest functions to CBitTestWnd: which
// structures carry it, how a frame becomes cell values, how a value is written to tagCanalData,
// and how cells and slot masks convert. Cells and masks must keep one numbering, because
// WriteChosen goes through CasCellsToMask before it writes. Both ports live in arrays of two,
// indexed 0 and 1.
class CTestABCD : public CBitTestWnd {
    DECLARE_DYNAMIC(CTestABCD)
public:
    static constexpr BYTE kWindowNumber = 5;
    static constexpr UINT IDC_MODE[2] = {1222, 1223};
    static constexpr UINT IDC_RX_TITLE[2] = {1425, 1430};
    static constexpr UINT IDC_TX_CELL[2] = {1423, 1426};
    static constexpr UINT IDC_RX_CELL[2] = {1424, 1427};
    static constexpr UINT IDC_TX_ANCHOR[2] = {1232, 1233};
    static constexpr UINT IDC_RX_ANCHOR[2] = {1421, 1428};
    static constexpr UINT IDC_ALIGN[2] = {1511, 1513};
    static constexpr UINT IDC_RX_CAPTION[2] = {1422, 1429};
    static constexpr UINT IDC_SPARE[2] = {1512, 1515};
    static constexpr UINT IDC_CAS_GRID = 274;
    // COLORREF is laid out as 0x00BBGGRR, so 0x0000FF is pure red and 0xC0FFFF is a pale yellow
    // (red FF, green FF, blue C0).
    static constexpr COLORREF kChangedText = 0x0000FF, kChangedBack = 0xC0FFFF;

    CTestABCD(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CTestABCD() override;

    // The grid stays owned by m_pCAS, so callers must not delete it, and the pointer is null while
    // no grid exists. The mask with 1 keeps the index inside the array: port 2 reads entry 0.
    CMultyCheck* SpareGrid(int port) const { return m_pCAS[port & 1].get(); }
    // Points into the window object itself, kCasCells bytes for the port, so it must not outlive
    // the window.
    const BYTE* DisabledSlots(int port) const { return m_Disabled[port & 1]; }
    CString AlignText(int port) const;
    CString SpareText(int port) const;
    COLORREF AlignColour(int port) const { return m_AlignColour[port & 1]; }
    CString CellLabel(int port, bool receive) const;

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    int SetFormPositions() override;
    void OnRestart() override;

    // Narrower than the Si/Sa twin, which accepts structures 1 to 4: here 1 and 2 are refused.
    bool ReceivesStructure(WORD s) const override { return s == 3 || s == 4; }
    bool Decode(const BYTE* frame, BYTE* values) const override { return bittest::CasDecode(frame, values); }
    void CellValues(const tagCanalData& cd, BYTE* v) const override { bittest::CasCellValues(cd, v); }
    // Same path as WriteChosen, with the mask of all slots in place of one built from the chosen
    // cells.
    void WriteAll(tagCanalData& cd, BYTE value) const override { bittest::CasWrite(cd, value, bittest::kAllSlots); }
    void WriteChosen(tagCanalData& cd, BYTE value, const BYTE* chosen) const override {
        bittest::CasWrite(cd, value, bittest::CasCellsToMask(chosen));
    }
    std::uint32_t CellsToMask(const BYTE* c) const override { return bittest::CasCellsToMask(c); }
    void MaskToCells(std::uint32_t m, BYTE* c) const override { bittest::CasMaskToCells(m, c); }
    // Unlike the public accessors, the index is not masked here, so the port must be 0 or 1.
    CWnd* TransmitAnchor(int port) override { return &m_TxAnchor[port]; }
    CWnd* ReceiveAnchor(int port) override { return &m_RxAnchor[port]; }
    void ShowPortControls(int port) override;
    void AfterReceive(int port, const BYTE* frame, bool live) override;

private:
    void InitWndCas(int port);
    void InitWndTST(int port);
    void InitWndToAll(int port);
    void InitWndRES(int port);
    void SetCanal(int port);
    void Set_bCAS(int port);
    void SetHeldMarks(int port, CMultyCheck& grid);
    void Get_bCas(int port);
    void SetDisabledABCDCanals(int port);
    void IfTSTChecked(int port);
    void IfTSRChecked(int port);
    void RowLabels(std::vector<std::unique_ptr<CStatic>>& labels, CWnd* anchor, CMultyCheck* grid);
    void PlaceCellLabel(CStatic& label, CMultyCheck* grid, int cell);

    CStatic m_Mode[2], m_RxTitle[2], m_TxCell[2], m_RxCell[2], m_TxAnchor[2], m_RxAnchor[2], m_RxCaption[2];
    CColorText m_Align[2], m_Spare[2];
    COLORREF m_AlignColour[2] = {};
    std::unique_ptr<CMultyCheck> m_pCAS[2];
    BYTE m_SpareBits[2][8]{};
    // Four characters and the terminating zero fill the five places exactly; a longer mark needs a
    // larger array.
    TCHAR m_HeldMarks[2][5] = {u"-A--", u"-A--"};
    BYTE m_Disabled[2][bittest::kCasCells]{};
    BYTE m_PrevFrame0[2] = {};
    BYTE m_bPrevFrame[2] = {};

    DECLARE_MESSAGE_MAP()
};
