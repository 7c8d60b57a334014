// The chooser: a modal dialog that picks a link target among the part
// names, or a picture of the image folder or of a part's folder in it.
#pragma once

#include "PictureFile.h"

#include <platform/ui.h>

#include <cstdint>
#include <vector>

class CSelect : public CDialog {
public:
    // strHelpFolder: the program folder + "\Lumetra\".
    explicit CSelect(const CString& strHelpFolder, CWnd* pParent = nullptr);

    uint8_t m_nMode = 1; // 1 picture, 2 link
    int m_nCount = 0;
    const CStringArray* m_pNames = nullptr;
    CString m_strResult;
    CString m_strCurrent;
    CString m_strPart;
    // The preview picture: its size and where it is drawn.
    bool HasPicture() const { return bool(m_pPictureBits); }
    CSize PictureSize() const { return CSize(m_bmiPicture.biWidth, m_bmiPicture.biHeight); }
    CRect PreviewRect() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSelChange();
    afx_msg void OnFolderCheck();
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void Fill(const std::vector<CString>& names, const CString& strSelect);
    bool FillPictureList(const CString& strFolder, const CString& strName);
    void ViewPartFile();
    void ViewPicture();
    CString SelectedItem() const;
    CString ItemText(int id) const;
    LRESULT ListMessage(UINT msg, WPARAM w, LPARAM l) const;
    bool FolderOn() const { return ::IsDlgButtonChecked(m_hWnd, 1072) == BST_CHECKED; }

    CString m_strHelpFolder;
    CPixelBuffer m_pPictureBits;
    BITMAPINFOHEADER m_bmiPicture{};
};
