// The analysis settings record (tagE1Pr, "Process.ini" of the analysis
// window), the rules of its histogram list, and the diagrams page that edits
// it (CSetupGisto): which channels are drawn, how many graphs are visible,
// which alarm rows the chronogram shows, and up to 16 histograms.
#pragma once

#include "E1Data.h"

#include <platform/ui.h>

#include <cstddef>
#include <cstdint>

class CGlobals;
class CMainSource;

#pragma pack(push, 1)
struct tagE1Pr {
    std::uint8_t bCanalA;       // 0: channel A drawn
    std::uint8_t bCanalB;       // 1: channel B drawn
    std::uint8_t bVisible;      // 2: visible graphs - 2 (0..6)
    std::uint8_t bControl;      // 3: commands shown
    std::int32_t iAlarm[8];     // 4: alarm rows LOS, AIS, LOF, LOM, CRC, RAI, MRAI, PL
    std::uint8_t bWindow[10];   // 36: the analysis window's own settings
    std::uint16_t usCount;      // 46: histograms chosen
    tagE1GistoStruct Gisto[16]; // 48
};
#pragma pack(pop)
static_assert(sizeof(tagE1Pr) == 304);
static_assert(offsetof(tagE1Pr, iAlarm) == 4);
static_assert(offsetof(tagE1Pr, bWindow) == 36);
static_assert(offsetof(tagE1Pr, usCount) == 46);
static_assert(offsetof(tagE1Pr, Gisto) == 48);

// The histogram list of the record. A record read from a damaged file may
// hold a count above 16 or entries outside the tables: the list then counts
// at most 16 entries and never shows an entry it has no text for.
namespace e1pr {

constexpr int kMaxGisto = 16;
constexpr int kGroups = 11;
constexpr int kAlarms = 8;
constexpr int kDelayGroup = 11;

// Group texts (combo) and the kinds of a group (list; group 11 has 7 in the
// delay registration, 5 otherwise).
LPCTSTR GroupText(int group);
int KindCount(int group, bool delay);
LPCTSTR KindText(int group, int kind);
LPCTSTR AlarmText(int alarm);
// The chronogram type mask bit of an alarm row.
std::uint16_t AlarmMask(int alarm);

int Count(const tagE1Pr& pr);
// Shown in the chosen list in this registration (delay: the data's kind is 1).
bool IsVisible(const tagE1GistoStruct& entry, bool delay);
int VisibleCount(const tagE1Pr& pr, bool delay);
// Record index of a row of the chosen list; Count() past the last row.
int GetFullIndex(const tagE1Pr& pr, bool delay, int row);
// 1 inserted, 0 already in the list, -1 the list is full. Position -1 or
// beyond the list appends.
int Insert(tagE1Pr& pr, int group, int kind, int position);
void RemoveAt(tagE1Pr& pr, int index);
// Removes the visible entries; the hidden ones stay, in order, at the start.
void RemoveAllVisible(tagE1Pr& pr, bool delay);

} // namespace e1pr

class CSetupGisto : public CDialog {
public:
#ifndef Q5_DESKTOP
    static constexpr UINT IDD = 198;
    static constexpr UINT kAnchor = 1680; // "Хронограмма аварий": the alarm checks go below it
#else // the commander's page
    static constexpr UINT IDD = 170;
    static constexpr UINT kAnchor = 1755;
#endif
    static constexpr UINT kRemoveAll = 1009, kInsert = 1004, kAddAll = 1005, kRemove = 1006;
    static constexpr UINT kChosen = 1168, kGroup = 1169, kKinds = 1139, kVisible = 1172;
    static constexpr UINT kControl = 1141, kCheckB = 1132, kCheckA = 1131;
    static constexpr UINT kFirstAlarm = 3030;

    explicit CSetupGisto(CWnd* parent = nullptr);
    ~CSetupGisto() override;

    tagE1Pr* m_pPr = nullptr;
    BYTE* m_pPrBytes = nullptr;
    CMainSource* m_pSource = nullptr;
    CGlobals* m_pGlobals = nullptr;
    CFont* m_pFontMark = nullptr;  // "+" and "-"
    CFont* m_pFontLabel = nullptr; // the buttons
    CFont* m_pFontMain = nullptr;  // alarm checks
    BYTE m_bAsk = 0;
    BYTE m_bLight = 0;             // background choice: 0 dark, 1 light
    CButton m_btnRemoveAll, m_btnInsert, m_btnAddAll, m_btnRemove;
    CListBox m_lbChosen;
    CComboBox m_cbGroup;
    CListBox m_lbKinds;
    CStatic m_stAnchor;
    CComboBox m_cbVisible;
    CButton m_chkControl, m_chkB, m_chkA;
    CButton m_chkAlarm[e1pr::kAlarms];
    int m_nReg = 0;
    int m_nAlarms = 8;
    int m_nRemembered = -1;

    // The last group chosen on any diagrams page; tests reset it.
    static int s_nLastGroup;
    static void ResetLastGroup() { s_nLastGroup = 0; }

    bool Delay() const { return m_nReg == 1; }
    int InsertGisto(int group, int kind, int position);
    void ListResultUpdate();
    int GetFullIndex(int row) const;
    void SetSCHDataCr();
    void SetEnableCtrl();
    void EnableChecks();
    // Whether alarm row i may be chosen for the chosen channels with data.
    bool AlarmOffered(int alarm) const;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // Fits the page into a width narrower than its template (portrait): the
    // alarm rows take the width, and the column right of the chosen list
    // (channel checks, visible-count box) goes under them when it does not fit.
    void FitWidth(int width);

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void SetCtrlCr();
    void PlaceAlarms();
    void SetCtrl();
    void FillKinds(int index);
    int CurrentGroup() const;
    afx_msg void OnBtnInsert();
    afx_msg void OnBtnAddAll();
    afx_msg void OnBtnRemove();
    afx_msg void OnBtnRemoveAll();
    afx_msg void OnCheckControl();
    afx_msg void OnCheckA();
    afx_msg void OnCheckB();
    afx_msg void OnSelchangeComboGroup();
    afx_msg void OnCbnSelchangeComboVisibleCount();
    afx_msg void OnSelchangeListResult();
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void OnCheckChannel(bool a);
};
