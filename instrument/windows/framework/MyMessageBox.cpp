/*
 * Shows a modal message box laid out by the program itself and returns the id of the button
 * pressed. MyMessageBox stores text, caption, colour and type in the box and runs it; OnInitDialog
 * then sets the picture, has GetStrings wrap the text, sizes the window by the result and creates
 * the buttons. OnPaint draws from the lines and the line height kept at that point, and each
 * button closes the box through End. An input script may answer before the dialog opens, and
 * desktop builds use the system's box instead.
 */
#include "MyMessageBox.h"

#include <platform/input_script.h>

#include <algorithm>
#include <optional>

namespace {

// Position of ch at or after from, -1 when there is none.
int FindFrom(const CString& s, char16_t ch, int from) {
    for (int i = std::max(from, 0); i < s.GetLength(); ++i)
        if (s[i] == ch)
            return i;
    return -1;
}

// The break of a piece that starts at s: the first blank at or after four
// fifths of a line, else the first comma, else the first semicolon, each
// only when it ends the piece within c + 1 characters; else a hard cut after
// c characters. The break character stays at the end of its piece.
int BreakOf(const CString& line, int s, int c) {
    // With s = 0 and c = 40 the search starts at 32. A blank at 35 gives a piece of 36 characters;
    // if the next blank is at 50 it is refused, and a comma at 12 would be taken instead. With no
    // usable break b is 39, a cut after exactly 40 characters.
    int b = FindFrom(line, u' ', s + (4 * c) / 5);
    if (b < 0 || b - s > c)
        b = FindFrom(line, u',', s);
    if (b < 0 || b - s > c)
        b = FindFrom(line, u';', s);
    if (b < 0 || b - s > c)
        b = s + c - 1;
    return b;
}

// The source line cut into pieces; a remainder of at most c characters
// stays one piece.
void CutLine(const CString& line, int c, std::vector<CString>& out, int maxLines) {
    int s = 0;
    while (int(out.size()) < maxLines) {
        // An empty source line also passes here and adds an empty piece, which keeps blank lines
        // in the message.
        if (line.GetLength() - s <= c) {
            out.push_back(line.Mid(s));
            return;
        }
        const int b = BreakOf(line, s, c);
        out.push_back(line.Mid(s, b - s + 1));
        s = b + 1;
    }
}

UINT PictureOf(UINT type) {
    // Only the icon bits of the type count. The result 0 makes OnInitDialog hide the picture
    // control.
    switch (type & 0xF0) {
    case 0x10: return 384;
    case 0x20: return 383;
    case 0x30: return 381;
    case 0x40: return 382;
    default: return 0;
    }
}

} // namespace

std::vector<int> MyMessageBoxButtons(UINT type) {
    // Only the low four bits choose the buttons, and a type not named here gets a single OK. The
    // order is that on the screen from left to right.
    switch (type & 0x0F) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    default: return {IDOK};
    }
}

std::vector<CString> WrapMessageText(const CString& text, int c, int maxLines) {
    std::vector<CString> lines;
    if (c < 1 || maxLines < 1)
        return lines;
    CString t(text);
    // The pair has to be replaced first; otherwise each \r\n would turn into two line breaks.
    t.Replace(u"\r\n", u"\n");
    t.Replace(u"\r", u"\n");
    int start = 0;
    while (int(lines.size()) < maxLines) {
        const int end = FindFrom(t, u'\n', start);
        CutLine(end < 0 ? t.Mid(start) : t.Mid(start, end - start), c, lines, maxLines);
        if (end < 0)
            break;
        start = end + 1;
    }
    if (int(lines.size()) > maxLines)
        lines.resize(std::size_t(maxLines));
    // Text ending in a line break leaves one empty last line, dropped here: "a\n" gives just "a",
    // and empty text gives no lines at all.
    if (!lines.empty() && lines.back().IsEmpty())
        lines.pop_back();
    return lines;
}

BEGIN_MESSAGE_MAP(CMyMessageBox, CDialog)
    ON_WM_PAINT()
    ON_COMMAND(IDNO, &CMyMessageBox::OnNo)
    ON_COMMAND(IDYES, &CMyMessageBox::OnYes)
    ON_WM_SHOWWINDOW()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CMyMessageBox::CMyMessageBox(CWnd* parent) : CDialog(IDD, parent) {}

CMyMessageBox::~CMyMessageBox() {
    DetachPicture();
}

void CMyMessageBox::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kPictureControl, m_Picture);
}

// Returns the width of the widest line and the height of one line, not of the whole text. If the
// text is empty or the metrics give no room, the size stays 32 by 32 with no lines.
CSize CMyMessageBox::GetStrings() {
    m_Lines.clear();
    m_nLines = 0;
    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    CClientDC dc(this);
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    TEXTMETRICW tm{};
    dc.GetTextMetrics(&tm);
    CSize result(32, 32);
    // A line may fill half the work area: 240 pixels wide with an average character of 6 gives 120
    // / 6 = 20 characters. The test avoids a division by zero.
    const int c = tm.tmAveCharWidth > 0 ? (int(work.right - work.left) / 2) / tm.tmAveCharWidth : 0;
    const int t = m_Text.IsEmpty() ? 0 : int(dc.GetTextExtent(m_Text).cy);
    const int maxLines = t > 0 ? (int(work.bottom - work.top) / 2) / t : 0;
    if (c > 0 && maxLines > 0) {
        m_Lines = WrapMessageText(m_Text, c, maxLines - 1);
        m_nLines = int(m_Lines.size());
        int width = 32;
        for (const CString& line : m_Lines)
            width = std::max(width, int(dc.GetTextExtent(line).cx));
        result = CSize(width, t);
    }
    // The context's own font goes back in before the context is released, so that m_pFont is not
    // left selected in it.
    if (old)
        dc.SelectObject(old);
    return result;
}

BOOL CMyMessageBox::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_Caption);
    ModifyStyle(WS_SYSMENU, 0);
    // Has to come before GetStrings and CreateButtons, which measure and label with this font.
    m_pFont = GetFont();
    m_nLines = 0;
    m_nResult = IDCANCEL;

    m_nPictureWidth = 0;
    // If the type has no picture or the bitmap does not load, the control is hidden and the
    // picture width stays 0, so the text moves to the left. The previous image is kept for
    // DetachPicture.
    if (const UINT picture = PictureOf(m_uType); picture && m_Picture.m_hWnd && m_Bitmap.LoadBitmap(picture)) {
        m_hPrevImage = m_Picture.SetBitmap(static_cast<HBITMAP>(m_Bitmap.m_hObject));
        m_bPicture = 1;
        CRect r;
        m_Picture.GetWindowRect(&r);
        m_nPictureWidth = r.Width();
    } else if (m_Picture.m_hWnd) {
        m_Picture.ShowWindow(SW_HIDE);
    }

    const CSize text = GetStrings();
    m_nLineHeight = text.cy + 4;
    const int h = m_nLineHeight;
    CSize button(75, 23);
    // The template may hold a control whose size serves as the button size; without it 75 by 23 is
    // used.
    if (CWnd* sizer = GetDlgItem(kButtonSizeControl)) {
        CRect r;
        sizer->GetWindowRect(&r);
        button = r.Size();
    }
    const int bw = int(button.cx), bh = int(button.cy);
    const std::size_t count = MyMessageBoxButtons(m_uType).size();
    // The least width for the row of buttons. With bw = 75 it is 261 for three, 178 for two and 91
    // for one.
    const int need = count == 3 ? (bw + 12) * 3 : count == 2 ? (bw + 14) * 2 : bw + 16;
    // The 56 covers the 24 by which OnPaint sets the text off from the picture, plus 32 to the
    // right of it.
    m_nWidth = std::max(m_nPictureWidth + int(text.cx) + 56, need);
    // The quarter is rounded down before it is multiplied: h = 22 gives 5, so each of the two
    // margins is 15.
    m_nHeight = ::GetSystemMetrics(SM_CYCAPTION) + 2 * ::GetSystemMetrics(SM_CYBORDER) + 2 * 3 * (h / 4) +
                h * m_nLines + bh;
    SetWindowPos(nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE | SWP_NOZORDER);
    // The caption height is taken off because m_nHeight measures the whole window, while the
    // buttons are placed in client coordinates.
    const int bottom = m_nHeight - (3 * (h / 4)) / 2 - ::GetSystemMetrics(SM_CYCAPTION) - 6;
    CreateButtons(m_nWidth, bottom - bh, button);
    return TRUE;
}

void CMyMessageBox::CreateButtons(int W, int top, CSize size) {
    const int bw = int(size.cx), bh = int(size.cy);
    const std::vector<int> ids = MyMessageBoxButtons(m_uType);
    std::vector<int> lefts;
    // The limits keep 8 pixels free on the left and 12 on the right. With W = 261 and bw = 75 the
    // lefts are 8 (raised from 2), 91 and 174 (lowered from 175), which leaves gaps of 8 between
    // the buttons.
    if (ids.size() == 3)
        lefts = {std::max(8, W / 2 - 3 * bw / 2 - 16), W / 2 - bw / 2 - 2, std::min(W - bw - 12, W / 2 + bw / 2 + 8)};
    else if (ids.size() == 2)
        lefts = {std::max(8, W / 2 - bw - 8), std::min(W - bw - 12, W / 2 + 8)};
    else
        lefts = {(W - bw) / 2};
    const int defaultButton = int((m_uType >> 8) & 0x0F);  // 1 second, 2 third
    // The default button is made first, the others follow in their order
    // (the creation order is the tab order).
    const int first = std::min(defaultButton, int(ids.size()) - 1);
    for (std::size_t k = 0; k < ids.size(); ++k) {
        // Only the creation order turns, not the places: with Yes, No, Cancel and the second as
        // default, No is made first, then Cancel, then Yes, each at its own left. A default beyond
        // the last button is limited to the last.
        const std::size_t i = (std::size_t(first) + k) % ids.size();
        CButton* button = ids[i] == IDOK ? &m_BtnOK : ids[i] == IDYES ? &m_BtnYes : ids[i] == IDNO ? &m_BtnNo : &m_BtnCancel;
        const char16_t* text = ids[i] == IDOK ? u"OK" : ids[i] == IDYES ? u"Yes" : ids[i] == IDNO ? u"No" : u"Cancel";
        // The button's id is also its result, so a press arrives as the command that leads to
        // OnOK, OnCancel, OnYes or OnNo.
        button->Create(text, 0x50010000, CRect(lefts[i], top, lefts[i] + bw, top + bh), this, UINT(ids[i]));
        button->SetFont(m_pFont);
    }
}

// The result is stored apart because the base OnCancel ends the dialog with IDCANCEL whichever
// button was pressed; MyMessageBox reads m_nResult and not the value of DoModal.
void CMyMessageBox::End(int result) {
    m_nResult = result;
    CDialog::OnCancel();
}

void CMyMessageBox::OnOK() { End(IDOK); }
// Escape leads here too, so a box with only Yes and No can still return IDCANCEL, and callers
// should test for the answer they need.
void CMyMessageBox::OnCancel() { End(IDCANCEL); }
void CMyMessageBox::OnYes() { End(IDYES); }
void CMyMessageBox::OnNo() { End(IDNO); }

void CMyMessageBox::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    dc.SetTextColor(m_crText);
    dc.SetBkMode(TRANSPARENT);
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    const int h = m_nLineHeight;
    // With a line height of 20 the rows start at 10, 30 and 50.
    for (int i = 0; i < m_nLines; ++i)
        dc.TextOut(m_nPictureWidth + 24, (h / 4) * 2 + i * h, m_Lines[std::size_t(i)]);
    if (old)
        dc.SelectObject(old);
    // The fill above may have painted over the picture control, so it is redrawn last.
    if (m_bPicture && m_Picture.m_hWnd)
        m_Picture.RedrawWindow();
}

void CMyMessageBox::OnShowWindow(BOOL show, UINT status) {
    CDialog::DefWindowProc(WM_SHOWWINDOW, show, status);
    // Paints at once instead of waiting for the message queue to run empty.
    if (show)
        UpdateWindow();
}

// The resize in OnInitDialog leads here, and this is what centres the box on the screen.
// SWP_NOSIZE keeps the move from causing a further size change.
void CMyMessageBox::OnSize(UINT type, int cx, int cy) {
    CDialog::DefWindowProc(WM_SIZE, type, MAKELPARAM(cx, cy));
    CRect client;
    GetClientRect(&client);
    SetWindowPos(nullptr, (::GetSystemMetrics(SM_CXSCREEN) - client.Width()) / 2,
                 (::GetSystemMetrics(SM_CYSCREEN) - client.Height()) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The control gets its earlier image back before the bitmap is deleted, so that it does not hold a
// dead handle. Clearing m_bPicture lets both DestroyWindow and the destructor call this.
void CMyMessageBox::DetachPicture() {
    if (!m_bPicture)
        return;
    if (m_Picture.m_hWnd)
        m_Picture.SetBitmap(m_hPrevImage);
    m_Bitmap.DeleteObject();
    m_bPicture = 0;
}

BOOL CMyMessageBox::DestroyWindow() {
    m_Lines.clear();
    DetachPicture();
    // The button objects outlive the window, and a box may be shown many times, so their windows
    // have to be gone before CreateButtons calls Create on them again.
    for (CButton* b : {&m_BtnOK, &m_BtnCancel, &m_BtnYes, &m_BtnNo})
        if (b->m_hWnd)
            b->DestroyWindow();
    return CDialog::DestroyWindow();
}

#ifdef Q5_DESKTOP
// The commander shows the system's own box, without owner; the box object
// and the colour are not used.
int MyMessageBox(CMyMessageBox&, LPCWSTR text, LPCWSTR caption, UINT type, COLORREF) {
    return ::MessageBox(nullptr, text, caption, type);
}
#else
int MyMessageBox(CMyMessageBox& box, LPCWSTR text, LPCWSTR caption, UINT type, COLORREF colour) {
    box.m_Text = text ? CString(text) : CString();
    if (caption) {
        box.m_Caption = caption;
    } else if (CWnd* main = AfxGetMainWnd()) {
        main->GetWindowText(box.m_Caption);
    }
    box.m_crText = colour;
    box.m_uType = type;
    // An input script's answer, armed for the next box, is given here as
    // for the system's boxes; the box then does not show.
    const CWnd* main = AfxGetMainWnd();
    const q5::MessageBoxRequest request{main ? main->m_hWnd : nullptr, box.m_Text.GetString(),
                                        box.m_Caption.GetString(), type};
    // The script is given only the ids this type has buttons for. The answer is stored in
    // m_nResult as well, as End does after a press.
    if (const std::optional<int> answer = q5::ui::AnswerMessageBoxFromScript(request, MyMessageBoxButtons(type))) {
        box.m_nResult = *answer;
        return *answer;
    }
    box.DoModal();
    return box.m_nResult;
}
#endif
