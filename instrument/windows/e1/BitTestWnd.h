// CBitTestWnd: what the CAS ABCD and the Si/Sa bit tests share. Per port a
// transmit grid with its to-all value and buttons, a receive grid marking
// what changed since the last report, the working set-ups (live or held)
// sent through the cycle-control block, the settings file, the window's own
// copy of the monitor frames, logging, help and rotation.
#pragma once

#include "BDialog.h"
#include "BitTests.h"
#include "MultyCheck.h"

#include <array>
#include <memory>
#include <vector>

class CBitTestWnd : public CBDialog {
    DECLARE_DYNAMIC(CBitTestWnd)
public:
    static constexpr UINT IDC_DATETIME = 1179;
    static constexpr UINT IDC_TO_ALL[2] = {1102, 1104};
    static constexpr UINT IDC_TO_CHOSEN[2] = {1103, 1105};
    static constexpr UINT IDC_TS = 631, IDC_RES = 633, IDC_TOALL_GRID = 3070;
    static constexpr COLORREF kOnTransmit = 0x00FFFF, kBackOnTransmit = 0x800000;
    static constexpr COLORREF kOnReceive = 0x0000FF, kBackOnReceive = 0xC0FFFF;

    // What differs between the twins.
    struct Kind {
        int cells, columns, cellWidth;
        BYTE windowNumber;
        const TCHAR* title;
        const TCHAR* helpTopic;
        int ownCommand;
        const TCHAR* iniName;
        const TCHAR* iniSaveFailure;
        bittest::tagBitTestIni (*iniDefaults)();
        bool toAllNotNull;   // one of the four to-all bits always stays on
        UINT tsIdStep;       // 1: ids 631 + port; 0: 631 for both
    };

    CBitTestWnd(const Kind& kind, CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CBitTestWnd() override;

    const tagCanalData& Working(int port) const { return m_Work[port & 1]; }
    const bittest::tagBitTestIni& Settings() const { return m_Ini; }
    BYTE TransmitPorts() const { return m_bTransmit; }
    BYTE ReceivePorts() const { return m_bReceive; }
    CMultyCheck* TransmitGrid(int port) const { return m_pTS[port & 1].get(); }
    CMultyCheck* ReceiveGrid(int port) const { return m_pRES[port & 1].get(); }
    CMultyCheck* ToAllGrid(int port) const { return m_pToAll[port & 1].get(); }
    const bittest::ReceivedCells& Received(int port) const { return m_Received[port & 1]; }
    void ToAll(int port);
    void ToChosen(int port);

protected:
    // ---- The twins' own parts ---------------------------------------------------
    virtual bool ReceivesStructure(WORD structure) const = 0;
    virtual bool Decode(const BYTE* frame, BYTE* values) const = 0;
    virtual void CellValues(const tagCanalData& cd, BYTE* values) const = 0;
    virtual void WriteAll(tagCanalData& cd, BYTE value) const = 0;
    virtual void WriteChosen(tagCanalData& cd, BYTE value, const BYTE* chosen) const = 0;
    virtual std::uint32_t CellsToMask(const BYTE* chosen) const = 0;
    virtual void MaskToCells(std::uint32_t mask, BYTE* chosen) const = 0;
    // Where the grids go: the transmit and the receive anchors of the port.
    virtual CWnd* TransmitAnchor(int port) = 0;
    virtual CWnd* ReceiveAnchor(int port) = 0;
    virtual void ShowPortControls(int port) = 0;
    virtual void AfterReceive(int /*port*/, const BYTE* /*frame*/, bool /*live*/) {}

    // ---- Shared ------------------------------------------------------------------
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnHelpMF() override;
    void AddPopupMenuItems() override;
    void InitCommandBar(int menuId, bool withToolbar) override;
    void OnNewData(UINT second) override;
    void OnFileOrientation() override;

    bool Logging() const;
    void LogEnter() const;
    void SetCanalsVisible();
    bool Transmits(int port) const { return (m_bTransmit >> port) & 1; }
    bool Receives(int port) const { return (m_bReceive >> port) & 1; }
    void SetTextTypeReg(int port, CStatic& modeText);
    void UpdateTransmit(int port);
    void ViewReceiveData(int port);
    void ShowDateTime();
    void SetCellValues(int port);
    // Grids, made once.
    void SetGridColours(CMultyCheck& grid, bool receive) const;
    CMultyCheck* MakeGrid(std::unique_ptr<CMultyCheck>& grid, const BYTE* states, POINT origin, int w, int h,
                          int count, int columns, bool receive, const TCHAR* name, UINT id, const TCHAR* failure);
    void MakeTransmitGrid(int port, POINT origin, const TCHAR* disabledTexts);
    void MakeReceiveGrid(int port, POINT origin);
    void MakeToAll(int port, POINT buttonAt, int buttonGap, POINT gridOrigin);
    CStatic* MakeLabel(int left, int top, int right, int bottom, const CString& text, DWORD style, UINT id,
                       CFont* font);
    static CRect ClientRectOf(CWnd& parent, CWnd* child);
    static void ShowWnd(CWnd* w, bool show) {
        if (w && w->m_hWnd)
            w->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
    void ShowSetControls(int port);

    const Kind& m_Kind;
    CStatic m_DateTime;
    CButton m_ToAllBtn[2], m_ToChosenBtn[2];
    int m_nGap = 4;
    tagCanalData m_Work[2]{};
    BYTE m_bCanals = 0;
    BYTE m_bTransmit = 0, m_bReceive = 0;
    bittest::tagBitTestIni m_Ini{};
    bittest::MonitorFrames m_Frames;
    std::array<bittest::ReceivedCells, 2> m_Received{bittest::ReceivedCells(0), bittest::ReceivedCells(0)};
    std::unique_ptr<CMultyCheck> m_pTS[2], m_pRES[2], m_pToAll[2];
    BYTE m_Chosen[2][bittest::kMaxCells]{};
    BYTE m_Values[2][bittest::kMaxCells]{};
    BYTE m_ToAllBits[2][4]{};
    std::vector<std::unique_ptr<CStatic>> m_TSLabels[2], m_RESLabels[2];

    DECLARE_MESSAGE_MAP()
};
