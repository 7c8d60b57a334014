// CGeneralSetup2: the session page ("Сеанс") of the general settings dialog:
// the timed start, the recording's duration and the storage card, edited on
// the dialog's copy of the session settings record.
#pragma once

#include "CheckCombo.h"

#include <platform/ui.h>

#include <cstdint>

class CEditFloat;
class CGlobals;
struct tagGeneralData;

class CGeneralSetup2 : public CDialog {
public:
    static constexpr UINT IDD = 162;
    static constexpr UINT IDC_HOURS = 1064;
    static constexpr UINT IDC_CAPTION = 1065;
    static constexpr UINT IDC_PICKER = 1071;
    static constexpr UINT IDC_STORAGE_CAPTION = 1073;
    static constexpr UINT IDC_DRIVE = 1074;
    static constexpr UINT IDC_DAYS = 1077;
    static constexpr UINT IDC_MINUTES = 1079;
    static constexpr UINT IDC_FREE = 1154;
    static constexpr UINT IDC_ON = 1156;
    static constexpr UINT IDC_CLEAR = 1696;
    // The numeric fields of days, hours and minutes.
    static constexpr UINT IDC_EDIT_DAYS = 3999, IDC_EDIT_HOURS = 3998, IDC_EDIT_MINUTES = 3997;

    explicit CGeneralSetup2(CWnd* parent = nullptr);
    ~CGeneralSetup2() override;

    // Which parts of the page may be changed now: the start time, the
    // duration and the storage card (blocking and recording bytes,
    // registration kind).
    struct Enabling {
        bool start, duration, storage;
    };
    static Enabling EnablingFor(const CGlobals& g);
    // The free-space line of a card: readable, its free kilobytes, and the
    // registration kind that decides the bytes per hour.
    static CString FreeSpaceText(bool readable, int freeKB, int kind, const CString& card);
    // A duration in minutes as days, hours and minutes (at most 45 days).
    static void SplitDuration(std::uint32_t minutes, int& days, int& hours, int& mins);
    // Days, hours and minutes as a stored duration (at most 64,800).
    static std::uint32_t MergeDuration(int days, int hours, int mins);

    tagGeneralData* m_pData = nullptr;
    CFont* m_pFontLabel = nullptr;
    CFont* m_pFontEdit = nullptr;
    BYTE m_bStartEnabled = 1;
    BYTE m_bDurationEnabled = 1;
    BYTE m_bStorageEnabled = 1;
    BYTE m_bRegKind = 0;
    BYTE m_bAnalogue = 0;
    int m_nResult = 2;
    CStatic m_lblDays, m_lblHours, m_lblMinutes;
    CButton m_chkOn;
    CStatic m_txtCaption;
    CStatic m_txtFree;
    CStatic m_txtStorage;
    CComboDrv m_cmbDrive;
    CEditFloat* m_pDays = nullptr;
    CEditFloat* m_pHours = nullptr;
    CEditFloat* m_pMinutes = nullptr;

    // Stores the controls into the record.
    void SaveData();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnClose();
    afx_msg void OnCheckON();
    afx_msg void OnSelchange();
    afx_msg void OnBtnClear();
    DECLARE_MESSAGE_MAP()

private:
    void SetDuration();
    void LoadCombo();
    CString SelectedCard() const;
    bool m_bEnabling = false; // the enabling pass runs once at a time
};
