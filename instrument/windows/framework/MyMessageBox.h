// CMyMessageBox: the window library's own message box on the host's
// template 118. It wraps its text, shows an optional picture and lays out
// its buttons itself; MyMessageBox fills and runs it and returns the button
// pressed with the system message box's values (1 OK, 2 Cancel, 6 Yes, 7 No).
#pragma once

#include <platform/ui.h>

#include <vector>

// The text cut into lines as the box shows them: at "\n" ("\r\n" and "\r"
// count as "\n"), and lines longer than c characters at a blank, a comma or
// a semicolon, or hard every c characters. At most maxLines lines are kept;
// an empty last line is not kept.
std::vector<CString> WrapMessageText(const CString& text, int c, int maxLines);

// The ids of the buttons the box shows for a type, in their row's order:
// OK; OK, Cancel; Yes, No, Cancel; Yes, No (any other set shows OK).
std::vector<int> MyMessageBoxButtons(UINT type);

class CMyMessageBox : public CDialog {
public:
    static constexpr UINT IDD = 118;
    static constexpr UINT kButtonSizeControl = 1043;
    static constexpr UINT kPictureControl = 1714;

    explicit CMyMessageBox(CWnd* parent = nullptr);
    ~CMyMessageBox() override;

    // Wraps the text (lines kept in the box); returns (widest line, text height).
    CSize GetStrings();
    void DetachPicture();
    BOOL DestroyWindow() override;

    CString m_Text;
    CString m_Caption;
    UINT m_uType = 0;
    COLORREF m_crText = 0;
    int m_nResult = IDCANCEL;

    int LineCount() const { return m_nLines; }
    const std::vector<CString>& Lines() const { return m_Lines; }
    int PictureWidth() const { return m_nPictureWidth; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnYes();
    afx_msg void OnNo();
    afx_msg void OnPaint();
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnSize(UINT type, int cx, int cy);

private:
    void End(int result);
    void CreateButtons(int width, int top, CSize button);

    int m_nLines = 0;
    int m_nLineHeight = 0;
    int m_nPictureWidth = 0;
    std::vector<CString> m_Lines;
    CButton m_BtnOK, m_BtnCancel, m_BtnYes, m_BtnNo;
    CFont* m_pFont = nullptr;
    CStatic m_Picture;
    HBITMAP m_hPrevImage = nullptr;
    CBitmap m_Bitmap;
    BYTE m_bPicture = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    DECLARE_MESSAGE_MAP()
};

// Runs the box: the text, the caption (null: the main window's title), the
// type in the system message box's coding and the text colour. The desktop
// build shows the system's box without owner instead (caption as given).
int MyMessageBox(CMyMessageBox& box, LPCWSTR text, LPCWSTR caption, UINT type, COLORREF colour);
