// The installer's window: installs the commander on a fixed drive of the PC
// with its shortcuts and registry value, removes it (with or without its
// local archive), and starts the instrument update.
#pragma once

#include <platform/ui.h>

#include <functional>

// Registry key and value of the installed commander (HKEY_LOCAL_MACHINE):
// the installed program file, empty when none is installed.
extern const TCHAR kCommanderKey[];
extern const TCHAR kFullPathValue[];
// The application title, caption of the window's own message boxes.
extern const TCHAR kInstallTitle[];

// The dialog's status texts.
extern const TCHAR kInstalledText[];
extern const TCHAR kInstallFailedText[];
extern const TCHAR kRemovedText[];
extern const TCHAR kRemoveFailedText[];

struct TreeFailure;
enum class UpdateOutcome : int;
// The words of a failed install or removal's box: what kept a tree
// operation from finishing (a full drive, a read-only one, a file in use),
// and what kept the registry value from being written (a running program's
// keys are named by the program).
CString TreeFailureCause(const TreeFailure& failure);
CString RegistryFailureCause(DWORD error);

namespace install {
// The drive choice: the fixed drives C: to Z:.
class CComboDrv : public CComboBox {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void FillDrives();
    // The selected drive ("C:"), empty when nothing is selected.
    CString GetSelection() const;
};
} // namespace install

class CInstallDlg : public CDialog {
public:
    enum { IDD = 102 };
    // The handler of the update button: the status control 1010 is given;
    // it says how the update ended.
    using UpdateCommand = std::function<UpdateOutcome(CWnd* status)>;

    explicit CInstallDlg(UpdateCommand update = {}, CWnd* parent = nullptr);

    // Reads "FullPath" and enables the remove button when the program file
    // it names exists.
    void RefreshInstalledState();
    // True when the last install, removal or update did not finish (an
    // update refused counts; one the user declined leaves it as it was).
    bool Failed() const { return m_bFailed; }

    CStatic m_stTarget;       // 1003
    CStatic m_stStatus;       // 1004
    CStatic m_stUpdateStatus; // 1010
    CStatic m_stUpdateHint;   // 1006
    CButton m_btnRemove;      // 1001
    HICON m_hIcon = nullptr;
    CString m_strInstalledDrive;
    install::CComboDrv m_comboDrives; // 1002

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnInstall();
    void OnRemove();
    void OnDriveChange();
    void OnUpdateInstrument();
    // The box of a failure: the status text and its cause.
    void TellFailure(const TCHAR* status, const CString& cause);

    UpdateCommand m_update;
    bool m_bFailed = false;
    DECLARE_MESSAGE_MAP()
};
