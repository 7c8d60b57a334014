// The part editor: a modeless dialog that edits the part shown one block at
// a time through a form of fields and writes the part file.
#pragma once

#include "PartText.h"

#include <platform/ui.h>

class CPartEditor : public CDialog {
public:
    // strHelpFolder: the program folder + "\Lumetra\".
    explicit CPartEditor(const CString& strHelpFolder);
    BOOL CreateEditor(CWnd* pParent);

    // Loads the part unless it is the one already open (edits stay).
    void OpenPart(const CString& strPart);
    void SelectBlock(int nBlock);
    // Copies the part's pictures into its own folder and saves the part.
    void DistributePictures();
    // The gap after a right-button release at x (client coordinates).
    void OnRightButtonRelease(int x);

    const CPartText& Text() const { return m_text; }
    const std::string& BlockText() const { return m_strBlock; }
    CString m_strPart;
    DWORD m_dwRButtonTime = 0;
    int m_nRButtonX = 0, m_nRButtonY = 0;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override { ShowWindow(SW_HIDE); }

private:
    CString PartPath() const { return m_strHelpFolder + u"Text\\" + m_strPart + u".txt"; }
    void FillBlockList();
    void ShowBlock();
    bool RebuildBlock();
    void AfterSplice(bool bChanged);
    void Save();
    CString ItemText(int id) const;
    LRESULT Item(int id, UINT msg, WPARAM w = 0, LPARAM l = 0) const { return ::SendDlgItemMessage(m_hWnd, id, msg, w, l); }

    CString m_strHelpFolder;
    CPartText m_text;
    std::string m_strBlock;
    CBlockFields m_fields;
};
