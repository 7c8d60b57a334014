// The part editor: a modeless dialog that edits the part shown one block at
// a time through a form of fields, previews the block below its controls
// and writes the part file.
#pragma once

#include "ColorTextML.h"
#include "PartText.h"
#include "PictureFile.h"

#include <platform/ui.h>

#include <memory>
#include <string>

// The preview starts below the controls.
constexpr int EDITOR_PREVIEW_TOP = 280;

class CPartEditor : public CDialog {
public:
    // strHelpFolder: the program folder + "\Lumetra\".
    explicit CPartEditor(const CString& strHelpFolder);
    ~CPartEditor() override;
    BOOL CreateEditor(CWnd* pParent);

    // Loads the part unless it is the one already open (edits stay).
    void OpenPart(const CString& strPart);
    void SelectBlock(int nBlock);
    // Makes the block of a clicked entry current (A, + and - entries have none).
    void SelectBlockOfEntry(int nEntry);
    // Copies the part's pictures into its own folder and saves the part.
    void DistributePictures();
    // The gap after a right-button release at x (client coordinates).
    void OnRightButtonRelease(int x);

    const CPartText& Text() const { return m_text; }
    const std::string& BlockText() const { return m_strBlock; }
    const CImageLineArray& Lines() const { return m_fields.lines; }
    CColorTextML* Preview() const { return m_pTextPreview.get(); }
    bool HasPicture() const { return bool(m_pPictureBits); }
    // Where the picture is drawn (client coordinates) and its size.
    CRect PictureRect() const;

    // Filled by the help window after creation: its part names and fonts.
    const CStringArray* m_pPartNames = nullptr;
    CFont* m_pFontLabel = nullptr;
    CFont* m_pFontBold = nullptr;
    CFont* m_pFontNormal = nullptr;
    CFont* m_pFontLarge = nullptr;
    CFont* m_pFontTable = nullptr;

    CString m_strPart;
    DWORD m_dwRButtonTime = 0;
    int m_nRButtonX = 0, m_nRButtonY = 0;
    int m_nCurLine = -1;
    bool m_bHasLink = false;
    int m_nPictureX = 0, m_nPictureY = 0;
    int m_nPictureTop = 0; // how far labels reach above the picture (<= 0)

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override { ShowWindow(SW_HIDE); }
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CString PartPath() const { return m_strHelpFolder + u"Text\\" + m_strPart + u".txt"; }
    void FillBlockList();
    // Fills the form and the preview from the block text.
    void ShowBlock();
    void LayoutPreview();
    // The frames and the long edits follow the client width.
    void StretchToWidth(int cx);
    void ClearPreview();
    void ClearFields();
    // Places the picture of an I or L entry at y; moves y below it.
    void ShowPicture(int& y);
    // Shows a text entry in its style at (x, y); moves y below it.
    void ShowText(char cStyle, const std::string& strText, int x, int& y);
    void ShowLine(int nLine);
    void StoreLine(int nLine);
    void AddLine();
    void DeleteLine();
    void SelectLine(int nLine);
    void FillLineList();
    void ChooseColor();
    void ChooseLink();
    void ChoosePicture();
    void CheckPoint(int id);
    void ApplyEnables();
    bool RebuildBlock();
    void AfterSplice(bool bChanged);
    void Save();
    CWnd* MainWindow();
    CFont* FontOfStyle(char cStyle);
    CString ItemText(int id) const;
    LRESULT Item(int id, UINT msg, WPARAM w = 0, LPARAM l = 0) const { return ::SendDlgItemMessage(m_hWnd, id, msg, w, l); }

    CString m_strHelpFolder;
    CPartText m_text;
    std::string m_strBlock;
    CBlockFields m_fields;
    std::unique_ptr<CColorTextML> m_pTextPreview;
    std::u16string m_strPreviewText;
    CPixelBuffer m_pPictureBits;
    BITMAPINFOHEADER m_bmiPicture{};
    CFont m_fontPreview;
    bool m_bEnabling = false;
};
