// CTestSISA: the window "S-биты FAS/NFAS". Per framed port the Si bits of
// the FAS and NFAS frames and the national bits Sa4 to Sa8 that are sent
// (closed for the CRC-4 procedure where it runs), and those received, each
// change since the last report marked. The twin of the CAS ABCD test.
#pragma once

#include "BitTestWnd.h"

class CTestSISA : public CBitTestWnd {
    DECLARE_DYNAMIC(CTestSISA)
public:
    static constexpr BYTE kWindowNumber = 6;
    static constexpr UINT IDC_TITLE[2] = {1221, 1222};
    static constexpr UINT IDC_MODE[2] = {1419, 1422};
    static constexpr UINT IDC_RX_ANCHOR[2] = {1420, 1421};
    static constexpr UINT IDC_TX_LABEL0 = 4010, IDC_RX_LABEL0 = 4017;
    static constexpr const TCHAR* kCrc4Texts = u"CRC4CRC4001011EE";

    CTestSISA(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CTestSISA() override;

    bool Crc4(int port) const { return m_bCrc4[port & 1] != 0; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    int SetFormPositions() override;
    void OnRestart() override;

    bool ReceivesStructure(WORD s) const override { return s >= 1 && s <= 4; }
    bool Decode(const BYTE* frame, BYTE* values) const override { return bittest::SiSaDecode(frame, values); }
    void CellValues(const tagCanalData& cd, BYTE* v) const override { bittest::SiSaCellValues(cd, v); }
    void WriteAll(tagCanalData& cd, BYTE value) const override { bittest::SiSaWriteAll(cd, value); }
    void WriteChosen(tagCanalData& cd, BYTE value, const BYTE* chosen) const override {
        bittest::SiSaWriteChosen(cd, value, chosen);
    }
    std::uint32_t CellsToMask(const BYTE* c) const override { return bittest::SiSaCellsToMask(c); }
    void MaskToCells(std::uint32_t m, BYTE* c) const override { bittest::SiSaMaskToCells(m, c); }
    CWnd* TransmitAnchor(int port) override { return &m_Mode[port]; }
    CWnd* ReceiveAnchor(int port) override { return &m_RxAnchor[port]; }
    void ShowPortControls(int port) override;

private:
    void ClassifyCrc4();
    void RowLabels(std::vector<std::unique_ptr<CStatic>>& labels, CMultyCheck* grid, int height, UINT firstId);
    void UpdateTST(int port);

    CStatic m_Title[2], m_Mode[2], m_RxAnchor[2];
    BYTE m_bCrc4[2] = {};

    DECLARE_MESSAGE_MAP()
};
