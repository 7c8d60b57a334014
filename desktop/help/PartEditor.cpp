/*
 * Runs the dialog that edits a help part block by block, with a preview below its controls.
 * OpenPart reads the part into m_text; SelectBlock copies one block into m_strBlock, and ShowBlock
 * parses that into m_fields, fills the controls and lays out the preview. The way back goes in
 * steps: StoreLine takes the shown line's controls into m_fields, RebuildBlock makes a new
 * m_strBlock, and a replace command puts it into m_text, which Save writes to disk. Edits that
 * have not gone through these steps are lost when another block is selected.
 */
#include "PartEditor.h"

#include "HelpText.h"
#include "Select.h"

#include <platform/clock.h>
#include <platform/codepage.h>
#include <platform/commdlg.h>
#include <platform/msgbox.h>

#include <algorithm>

namespace {

// The order is that of the strings OnInitDialog adds to combos 1053 and 1019: a selection index
// picks the letter or digit here, so index 1 of the styles is '0', the bold one. Change both
// places together.
constexpr char kKinds[] = "PIL+-C";
constexpr char kStyles[] = "1059";
// The point radio buttons and their edits: begin, middle 1, middle 2, end.
constexpr int kPointRadios[4] = {1034, 1036, 1037, 1035};
// Index n means the same point here, in kPointRadios and in PointOf.
constexpr int kPointEdits[4] = {1038, 1040, 1041, 1039};
constexpr int kColourEdits[3] = {1030, 1031, 1032};

// The integer at the start of a field (digits after an optional minus).
int FieldInt(const CString& text) {
    // Reading stops at the first other character, so "12a" gives 12 and an empty field 0. No digit
    // is added once the value has reached 100000, which keeps it at 999999 or less and the int
    // from overflowing.
    int i = 0, value = 0;
    const bool minus = text.GetLength() > 0 && text[0] == u'-';
    for (i = minus ? 1 : 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9' && value < 100000; ++i)
        value = value * 10 + (text[i] - u'0');
    return minus ? -value : value;
}

// Clamped rather than cut to 16 bits: 40000 becomes 32767, not a negative number.
int16_t Coordinate(int value) { return int16_t(std::clamp(value, -32768, 32767)); }

// "x,y": x before the first comma, y after it; (0, 0) without a comma.
void ParsePoint(const CString& text, int16_t& x, int16_t& y) {
    const int comma = text.Find(u',');
    x = comma < 0 ? 0 : Coordinate(FieldInt(CString(text.Left(comma)).Trim()));
    y = comma < 0 ? 0 : Coordinate(FieldInt(CString(text.Mid(comma + 1)).Trim()));
}

// Callers reach y as element 1 of the result, so in tagImageLine each y must directly follow its
// x. n runs from 0 to 3.
int16_t* PointOf(tagImageLine& line, int n) {
    int16_t* points[4] = {&line.nBegX, &line.nMid1X, &line.nMid2X, &line.nEndX};
    return points[n];
}

// The preview's text: the right button and the double-click belong to the
// picture's editing, so they go on to the editor as if the text were not
// there (posted: the editor lays the preview out again, which replaces this
// window); a left click follows no link.
class CPreviewText : public CColorTextML {
protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP || msg == WM_LBUTTONDBLCLK) {
            // The position comes relative to the text window; the editor's handlers expect it
            // relative to the editor.
            POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
            HWND parent = ::GetParent(m_hWnd);
            ::MapWindowPoints(m_hWnd, parent, &p, 1);
            ::PostMessage(parent, msg, w, MAKELPARAM(p.x, p.y));
            return 0;
        }
        return CColorTextML::WindowProc(msg, w, l);
    }
};

// The colour dialog of the picture lines.
class CMyColorDialog : public CColorDialog {
public:
    CMyColorDialog(COLORREF color, CWnd* pParent) : CColorDialog(color, CC_RGBINIT | CC_FULLOPEN, pParent) {}
    BOOL OnInitDialog() override {
        const BOOL result = CColorDialog::OnInitDialog();
        // The caption can be set only now that the dialog has its window.
        SetWindowText(m_strCaption);
        return result;
    }
    CString m_strCaption = u"Цвет линий";
};

} // namespace

BEGIN_MESSAGE_MAP(CPartEditor, CDialog)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_SHOWWINDOW()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

CPartEditor::CPartEditor(const CString& strHelpFolder) : CDialog(148), m_strHelpFolder(strHelpFolder) {}

CPartEditor::~CPartEditor() = default;

BOOL CPartEditor::CreateEditor(CWnd* pParent) { return CDialog::Create(148, pParent); }

BOOL CPartEditor::OnInitDialog() {
    CDialog::OnInitDialog();
    if (HICON icon = AfxGetApp() ? AfxGetApp()->LoadIcon(147) : nullptr) {
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    for (const char16_t* kind : {u"P", u"I", u"L", u"+", u"-", u"C"})
        Item(1053, CB_ADDSTRING, 0, LPARAM(kind));
    for (const char16_t* style : {u"Норм", u"Жирный", u"Крупный", u"Табличн"})
        Item(1019, CB_ADDSTRING, 0, LPARAM(style));
    for (const char16_t* width : {u"1", u"2", u"3"})
        Item(1027, CB_ADDSTRING, 0, LPARAM(width));
    // These limits hold for typing; text the program sets itself, such as the point "-1000,-1000",
    // may be longer.
    const std::pair<int, int> limits[] = {{1030, 3}, {1031, 3}, {1032, 3}, {1024, 4}, {1038, 7},
                                          {1039, 7}, {1040, 7}, {1041, 7}, {1051, 159}, {1026, 900}};
    for (const auto& [id, limit] : limits)
        Item(id, EM_LIMITTEXT, WPARAM(limit));
    ::CheckDlgButton(m_hWnd, kPointRadios[3], BST_CHECKED);
    // The preview's font when the help window gives none: the dialog's own,
    // copied so that it lives as long as the editor.
    LOGFONTW dialogFont{};
    if (HFONT font = HFONT(SendMessage(WM_GETFONT)); font && ::GetObject(font, sizeof dialogFont, &dialogFont))
        m_fontPreview.CreateFontIndirect(&dialogFont);
    // Zero stands for no right button press pending.
    m_dwRButtonTime = 0;
    CRect client;
    GetClientRect(&client);
    StretchToWidth(client.Width());
    ApplyEnables();
    return TRUE;
}

CString CPartEditor::ItemText(int id) const {
    // One more than the length, for the closing zero; an empty control gives "".
    std::u16string text(size_t(::GetWindowTextLength(::GetDlgItem(m_hWnd, id))) + 1, u'\0');
    ::GetDlgItemText(m_hWnd, id, text.data(), int(text.size()));
    return text.c_str();
}

// The picture's place in the editor, empty while no picture is loaded. m_nPictureTop is the upper
// extent of the line labels and shifts the picture: with m_nPictureY 282 and an extent of -12 the
// top is at 294. Painting, the double-click and the text beside a picture all take their origin
// from here.
CRect CPartEditor::PictureRect() const {
    if (!m_pPictureBits)
        return CRect();
    const int top = m_nPictureY - m_nPictureTop;
    return CRect(m_nPictureX, top, m_nPictureX + m_bmiPicture.biWidth, top + m_bmiPicture.biHeight);
}

void CPartEditor::OpenPart(const CString& strPart) {
    // Opening the part already shown does nothing, so edits in progress stay.
    if (strPart.CompareNoCase(m_strPart) == 0)
        return;
    m_strPart = strPart;
    SetWindowText(strPart);
    // Replaced before the reading, so that a failed one does not leave the blocks of the previous
    // part.
    m_text = CPartText();
    if (m_text.Read(PartPath()))
        m_text.IndexEntries();
    m_text.m_nCurBlock = 0;
    FillBlockList();
    // With no blocks ShowBlock returns at once, so the old preview has to be removed here.
    ClearPreview();
    SelectBlock(0);
}

void CPartEditor::FillBlockList() {
    Item(1010, LB_RESETCONTENT);
    // The position in the list is the block number, which OnCommand relies on when it passes
    // LB_GETCURSEL to SelectBlock.
    for (int i = 0; i < m_text.Blocks(); ++i) {
        CString item;
        item.Format(u"%.3d", i);
        Item(1010, LB_ADDSTRING, 0, LPARAM(item.GetString()));
    }
    Item(1010, LB_SETCURSEL, WPARAM(m_text.m_nCurBlock));
}

void CPartEditor::SelectBlock(int nBlock) {
    // The current block passes without the test, which lets OpenPart select block 0 of an empty
    // part. Selecting it again reloads its text from m_text and drops a rebuilt m_strBlock that
    // was not put back.
    if (nBlock != m_text.m_nCurBlock && !m_text.IsBlock(nBlock))
        return;
    m_text.m_nCurBlock = nBlock;
    Item(1010, LB_SETCURSEL, WPARAM(nBlock));
    m_strBlock = m_text.BlockText(nBlock);
    ShowBlock();
}

void CPartEditor::SelectBlockOfEntry(int nEntry) {
    const CEntryScan& scan = m_text.Scan();
    if (nEntry < 0 || nEntry >= scan.nEntries)
        return;
    // The scan gives the block an entry lies in. If that block is already current, nothing is
    // reloaded and the edits in its fields stay.
    const int block = scan.anEntryBlock[nEntry];
    if (!m_text.IsBlock(block) || block == m_text.m_nCurBlock)
        return;
    ClearPreview();
    SelectBlock(block);
    Invalidate();
}

void CPartEditor::ClearFields() {
    for (int id : {1020, 1022, 1024, 1026, 1030, 1031, 1032, 1038, 1039, 1040, 1041, 1051})
        ::SetDlgItemText(m_hWnd, id, u"");
    Item(1028, CB_RESETCONTENT);
    // An index of -1 clears the selection.
    Item(1027, CB_SETCURSEL, WPARAM(-1));
    ::CheckDlgButton(m_hWnd, 1029, BST_UNCHECKED);
}

void CPartEditor::ClearPreview() {
    // The text window goes before m_strPreviewText is cleared, since ShowText gave it that
    // string's address.
    if (m_pTextPreview && m_pTextPreview->m_hWnd)
        m_pTextPreview->DestroyWindow();
    m_pTextPreview.reset();
    m_strPreviewText.clear();
    if (m_pPictureBits && m_hWnd) {
        // Taken while the bits are still held: without them PictureRect is empty and the old
        // picture would stay on the screen.
        CRect rect = PictureRect();
        rect.InflateRect(0, 0, 1, 1);
        InvalidateRect(&rect);
    }
    m_pPictureBits.reset();
    m_nPictureTop = 0;
}

CFont* CPartEditor::FontOfStyle(char cStyle) {
    // '1' and any unlisted digit take the normal font; a font that was not given is replaced by
    // the copy of the dialog's own.
    CFont* font = cStyle == '0' ? m_pFontBold : cStyle == '5' ? m_pFontLarge : cStyle == '9' ? m_pFontTable : m_pFontNormal;
    return font ? font : &m_fontPreview;
}

void CPartEditor::ShowBlock() {
    if (m_text.Blocks() == 0)
        return;
    ParseBlockFields(m_strBlock, m_fields);
    ClearFields();
    const int remembered = m_nCurLine;
    m_nCurLine = -1;
    const char kind = m_fields.cKind;
    // A letter not in kKinds gives npos, which arrives as -1 and leaves the combo without a
    // selection.
    Item(1053, CB_SETCURSEL, WPARAM(std::string_view(kKinds).find(kind)));
    ::EnableWindow(::GetDlgItem(m_hWnd, 1053), kind != '+' && kind != '-');
    Item(1019, CB_SETCURSEL, WPARAM(std::string_view(kStyles).find(m_fields.cStyle)));
    ::SetDlgItemText(m_hWnd, 1020, m_fields.strLink);
    ::SetDlgItemText(m_hWnd, 1022, m_fields.strPicture);
    ::SetDlgItemText(m_hWnd, 1024, kind == 'I' || kind == 'L' ? m_fields.strGap : CString());
    ::SetDlgItemText(m_hWnd, 1026, m_fields.strText);
    LayoutPreview();
    if (!m_fields.lines.empty()) {
        FillLineList();
        m_nCurLine = remembered >= 0 && remembered < int(m_fields.lines.size()) ? remembered : 0;
        Item(1028, CB_SETCURSEL, WPARAM(m_nCurLine));
        ShowLine(m_nCurLine);
    }
    // Setting the picture field may already have brought ApplyEnables in through EN_CHANGE; this
    // call sees all fields filled.
    ApplyEnables();
    Invalidate();
}

// The preview from the block's fields and its lines as edited: the text
// in its style and the picture, from y = 280 down.
void CPartEditor::LayoutPreview() {
    const char kind = m_fields.cKind;
    ClearPreview();
    int y = EDITOR_PREVIEW_TOP;
    // Set before any ShowText, which takes the text colour from it.
    m_bHasLink = (kind == 'P' || kind == 'L') && !m_fields.strLink.IsEmpty();
    switch (kind) {
    case '+':
    case '-': ShowText('1', kind == '+' ? " + " : " - ", 0, y); break;
    case 'P': ShowText(m_fields.cStyle, m_fields.strRawText, 0, y); break;
    case 'I': ShowPicture(y); break;
    case 'L': {
        int below = y;
        ShowPicture(below);
        int x = 0, textY = below;
        if (m_pPictureBits) {
            // The text goes beside the picture if at least 180 pixels remain there, else below it.
            // With the picture at x 2 and a width of 300 including its lines, beside is 306: a
            // client width of 500 leaves 194 and is enough, 480 leaves 174 and is not.
            CClientDC dc(this);
            // The label font must be selected while measuring, as the labels are drawn with it.
            CSelectFont font(&dc, m_pFontLabel);
            const int beside = m_nPictureX + GetLinesWidth(m_bmiPicture.biWidth, &dc, m_fields.lines) + 4;
            CRect client;
            GetClientRect(&client);
            if (client.Width() - 180 >= beside) {
                x = beside;
                textY = PictureRect().top;
            }
        }
        ShowText(m_fields.cStyle, m_fields.strRawText, x, textY);
        y = std::max(below, textY);
        break;
    }
    // Other kinds, C among them, show the content of their tag instead of a text.
    default: ShowText('1', m_fields.strContent, 0, y); break;
    }
    Invalidate();
}

// Loads the picture and moves y below it and its labels. Without a name, a file or a readable
// picture, y stays and no bits are held, so the text of an L entry starts at the top left.
void CPartEditor::ShowPicture(int& y) {
    m_pPictureBits.reset();
    CString name = m_fields.strPicture;
    if (name.Trim().IsEmpty())
        return;
    const CString file = FindPictureFile(m_strHelpFolder + u"Image\\" + name);
    if (file.IsEmpty() || LoadPictureDib(file, m_bmiPicture, m_pPictureBits).cx == 0) {
        m_pPictureBits.reset();
        return;
    }
    // The gap counts from the 2 pixel margin: "30" puts the picture at x 32, and "-5" is raised to
    // -2 and puts it at 0.
    m_nPictureX = std::clamp(FieldInt(m_fields.strGap), -2, 10000) + 2;
    m_nPictureY = y + 2;
    int top = 0, bottom = 0;
    {
        CClientDC dc(this);
        CSelectFont font(&dc, m_pFontLabel);
        GetLabelExtents(m_fields.lines, m_bmiPicture.biHeight, LabelHeightOf(&dc), top, bottom);
    }
    // Stored first, because PictureRect on the next line uses it.
    m_nPictureTop = top;
    y = PictureRect().bottom + bottom;
}

// Shows the text in a child window at x, y and moves y down by its height: three lines of 16
// pixels add 48. If the window can't be created, y stays as it was.
void CPartEditor::ShowText(char cStyle, const std::string& strText, int x, int& y) {
    // Kept in a member, because the window is given the address of the string and not just its
    // content.
    m_strPreviewText = ConvertHelpText(strText, cStyle == '9');
    ReplaceCrLf(m_strPreviewText);
    TrimTrailingBlanks(m_strPreviewText);
    CRect client;
    GetClientRect(&client);
    // A client width of 600, x 0 and a scroll bar of 17 give 575; a narrow editor still gets 16.
    const int width = std::max(16, client.Width() - x - ::GetSystemMetrics(SM_CXVSCROLL) - 8);
    m_pTextPreview = std::make_unique<CPreviewText>();
    if (!m_pTextPreview->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(x + 2, y, x + 2 + width, y + 1), this,
                                HELP_TEXT_ID)) {
        m_pTextPreview.reset();
        return;
    }
    m_pTextPreview->m_bNoClick = true;
    m_pTextPreview->m_crBack = RGB(255, 255, 255);
    m_pTextPreview->SetFont(FontOfStyle(cStyle));
    m_pTextPreview->SetText(m_bHasLink ? RGB(0, 0, 255) : RGB(0, 0, 0), &m_strPreviewText, width);
    y += m_pTextPreview->m_nLines * m_pTextPreview->m_nLineHeight;
}

void CPartEditor::FillLineList() {
    // The reset also drops the selection, so callers select a line again afterwards.
    Item(1028, CB_RESETCONTENT);
    for (size_t i = 0; i < m_fields.lines.size(); ++i) {
        CString item;
        item.Format(u"%d", int(i));
        Item(1028, CB_ADDSTRING, 0, LPARAM(item.GetString()));
    }
}

void CPartEditor::ShowLine(int nLine) {
    if (nLine < 0 || nLine >= int(m_fields.lines.size()))
        return;
    const tagImageLine& line = m_fields.lines[size_t(nLine)];
    // The flags hold the width in the upper bits and the check box in bit 0: 5 gives index 5 / 2 -
    // 1 = 1, the entry "2", and a checked box. StoreLine turns this back into 2 * 1 + 2 + 1 = 5.
    Item(1027, CB_SETCURSEL, WPARAM(std::clamp(line.nFlags / 2 - 1, 0, 2)));
    ::CheckDlgButton(m_hWnd, 1029, (line.nFlags & 1) ? BST_CHECKED : BST_UNCHECKED);
    const int16_t* points[4] = {&line.nBegX, &line.nMid1X, &line.nMid2X, &line.nEndX};
    for (int n = 0; n < 4; ++n) {
        CString text;
        text.Format(u"%d,%d", int(points[n][0]), int(points[n][1]));
        ::SetDlgItemText(m_hWnd, kPointEdits[n], text);
    }
    ::SetDlgItemText(m_hWnd, 1051, CString(q5::FromCp1251(line.strLabel).c_str()));
    const uint8_t colour[3] = {line.nRed, line.nGreen, line.nBlue};
    for (int c = 0; c < 3; ++c) {
        CString text;
        text.Format(u"%.3d", int(colour[c]));
        ::SetDlgItemText(m_hWnd, kColourEdits[c], text);
    }
}

// Takes the controls back into the line they show. It must run before they are filled for another
// line, and it accepts -1 as no line at all.
void CPartEditor::StoreLine(int nLine) {
    if (nLine < 0 || nLine >= int(m_fields.lines.size()))
        return;
    tagImageLine& line = m_fields.lines[size_t(nLine)];
    // No selection counts as the first width, so the stored flags are at least 2.
    const LRESULT width = std::clamp<LRESULT>(Item(1027, CB_GETCURSEL), 0, 2);
    line.nFlags = uint8_t(2 * width + 2 + (::IsDlgButtonChecked(m_hWnd, 1029) == BST_CHECKED ? 1 : 0));
    line.strLabel = q5::ToCp1251(std::u16string_view(ItemText(1051).GetString()));
    for (int n = 0; n < 4; ++n) {
        int16_t* point = PointOf(line, n);
        ParsePoint(ItemText(kPointEdits[n]), point[0], point[1]);
    }
    uint8_t* colour[3] = {&line.nRed, &line.nGreen, &line.nBlue};
    for (int c = 0; c < 3; ++c)
        *colour[c] = uint8_t(std::clamp(FieldInt(ItemText(kColourEdits[c])), 0, 255));
}

void CPartEditor::SelectLine(int nLine) {
    if (nLine < 0 || nLine >= int(m_fields.lines.size()))
        return;
    // The line being left is stored while the controls still show it.
    StoreLine(m_nCurLine);
    m_nCurLine = nLine;
    Item(1028, CB_SETCURSEL, WPARAM(nLine));
    ShowLine(nLine);
    Invalidate();
}

void CPartEditor::AddLine() {
    if (!m_pPictureBits)
        return;
    StoreLine(m_nCurLine); // the fields of the line shown are kept
    tagImageLine line;
    // A new line ends at the middle of the picture's bottom edge: at 100,80 for a picture of 200
    // by 80. This is why a loaded picture is needed.
    line.nEndX = Coordinate(m_bmiPicture.biWidth / 2);
    line.nEndY = Coordinate(m_bmiPicture.biHeight);
    line.nFlags = 2;
    const int n = AppendImageLine(m_fields.lines, std::move(line));
    // A negative index means that the line was not added, and the list stays as it is.
    if (n < 0)
        return;
    FillLineList();
    m_nCurLine = n;
    Item(1028, CB_SETCURSEL, WPARAM(n));
    ShowLine(n);
    ApplyEnables();
    Invalidate();
}

void CPartEditor::DeleteLine() {
    if (!m_pPictureBits || m_nCurLine < 0 || m_nCurLine >= int(m_fields.lines.size()))
        return;
    // No StoreLine here, as the controls belong to the line that goes. The next line moves into
    // the same index; after deleting the last of three, index 2 becomes 1, and after deleting the
    // only one it becomes -1.
    m_fields.lines.erase(m_fields.lines.begin() + m_nCurLine);
    FillLineList();
    if (m_nCurLine >= int(m_fields.lines.size()))
        m_nCurLine = int(m_fields.lines.size()) - 1;
    if (m_nCurLine >= 0) {
        Item(1028, CB_SETCURSEL, WPARAM(m_nCurLine));
        ShowLine(m_nCurLine);
    }
    ApplyEnables();
    Invalidate();
}

void CPartEditor::CheckPoint(int id) {
    // Exactly the given radio ends up checked; OnLButtonDblClk reads it to learn which point to
    // move.
    for (int radio : kPointRadios)
        ::CheckDlgButton(m_hWnd, radio, radio == id ? BST_CHECKED : BST_UNCHECKED);
}

void CPartEditor::ChooseColor() {
    int rgb[3];
    for (int c = 0; c < 3; ++c)
        rgb[c] = std::clamp(FieldInt(ItemText(kColourEdits[c])), 0, 255);
    const COLORREF colour = RGB(rgb[0], rgb[1], rgb[2]);
    CMyColorDialog dlg(colour, this);
    // The same colour again leaves the fields as typed. A new one goes into the fields only and
    // reaches the line with the next StoreLine.
    if (dlg.DoModal() != IDOK || dlg.GetColor() == colour)
        return;
    const int chosen[3] = {GetRValue(dlg.GetColor()), GetGValue(dlg.GetColor()), GetBValue(dlg.GetColor())};
    for (int c = 0; c < 3; ++c) {
        CString text;
        text.Format(u"%.3d", chosen[c]);
        ::SetDlgItemText(m_hWnd, kColourEdits[c], text);
    }
}

void CPartEditor::ChooseLink() {
    if (!m_pPartNames || m_pPartNames->GetSize() < 1)
        return;
    CSelect dlg(m_strHelpFolder, this);
    dlg.m_nMode = 2;
    dlg.m_pNames = m_pPartNames;
    dlg.m_nCount = int(m_pPartNames->GetSize());
    dlg.m_strCurrent = ItemText(1020);
    dlg.m_strPart = m_strPart;
    dlg.DoModal();
    // The result string decides, not the return value of DoModal: an empty one leaves the link
    // alone.
    if (!dlg.m_strResult.IsEmpty())
        ::SetDlgItemText(m_hWnd, 1020, dlg.m_strResult);
}

void CPartEditor::ChoosePicture() {
    CSelect dlg(m_strHelpFolder, this);
    dlg.m_nMode = 1;
    dlg.m_strCurrent = ItemText(1022);
    dlg.m_strPart = m_strPart;
    dlg.DoModal();
    if (!dlg.m_strResult.IsEmpty()) {
        ::SetDlgItemText(m_hWnd, 1022, dlg.m_strResult);
        ApplyEnables();
    }
}

void CPartEditor::ApplyEnables() {
    // The kind comes from the combo and not from m_fields, so the controls follow a choice that
    // has not been rebuilt yet. Without a selection they stay as they are.
    const LRESULT sel = Item(1053, CB_GETCURSEL);
    if (m_bEnabling || sel < 0 || sel >= 6)
        return;
    // Keeps out a nested call that a message sent during the enabling could bring through
    // OnCommand.
    m_bEnabling = true;
    const CKindEnables e = EnableByKind(kKinds[sel], !ItemText(1022).IsEmpty(), !m_fields.lines.empty());
    const auto enable = [&](std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            if (HWND item = ::GetDlgItem(m_hWnd, id); item && bool(::IsWindowEnabled(item)) != on)
                ::EnableWindow(item, on);
    };
    enable({1020, 1021, 1026, 1019}, e.bLinkAndText);
    enable({1022, 1023, 1024}, e.bPicture);
    enable({1034, 1035, 1036, 1037, 1029, 1030, 1031, 1032, 1042, 1038, 1039, 1040, 1041, 1051, 1027, 1028, 1033},
           e.bLines);
    enable({1050}, e.bAdd);
    enable({1025}, e.bRebuild);
    m_bEnabling = false;
}

// Makes m_strBlock from the controls and shows it again from its own text. The part in m_text does
// not change until a replace command runs.
bool CPartEditor::RebuildBlock() {
    const LRESULT kind = Item(1053, CB_GETCURSEL);
    if (kind < 0)
        return false;
    // Before the copy below, so that the line being edited goes into the block with its latest
    // values.
    StoreLine(m_nCurLine);
    const LRESULT style = Item(1019, CB_GETCURSEL);
    // A copy, so that a refused build leaves the other fields of m_fields untouched.
    CBlockFields fields = m_fields;
    fields.cKind = kKinds[kind];
    fields.cStyle = style >= 0 && style < 4 ? kStyles[style] : '1';
    fields.strLink = ItemText(1020);
    fields.strPicture = ItemText(1022);
    fields.strGap = ItemText(1024);
    fields.strText = ItemText(1026);
    std::string block;
    const BuildResult result = BuildBlock(fields, block);
    if (result != BUILD_OK) {
        AfxMessageBox(BuildBlockMessage(result, block.size()), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_strBlock = std::move(block);
    ShowBlock();
    return true;
}

void CPartEditor::AfterSplice(bool bChanged) {
    if (!bChanged)
        return;
    // The list is numbered anew, and the block is read back from m_text, since the splice may have
    // changed the count and the current number.
    FillBlockList();
    m_strBlock = m_text.BlockText(m_text.m_nCurBlock);
    ShowBlock();
}

// The program's main window, else the window that owns the editor.
CWnd* CPartEditor::MainWindow() {
    CWnd* main = AfxGetMainWnd();
    if (main && main->GetSafeHwnd() && main != this)
        return main;
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    return owner ? CWnd::FromHandle(owner) : nullptr;
}

// The command is posted only after a successful save, and it is handled once the current message
// is done.
void CPartEditor::Save() {
    if (m_text.Save(PartPath()))
        if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd() && main != this)
            main->PostMessage(WM_COMMAND, 1006, 0);
}

void CPartEditor::DistributePictures() {
    // Block list and file are touched only if at least one picture was placed.
    if (m_text.DistributePictures(m_strHelpFolder + u"Image\\", m_strPart) > 0) {
        AfterSplice(true);
        Save();
    }
}

void CPartEditor::OnRightButtonRelease(int x) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // The new gap is worked out from the old one and from where and when the button was pressed
    // and released.
    const int gap = RightButtonGap(FieldInt(ItemText(1024)), x, client.right, m_dwRButtonTime, m_nRButtonX,
                                   ::GetTickCount());
    m_dwRButtonTime = 0;
    CString text;
    text.Format(u"%d", gap);
    ::SetDlgItemText(m_hWnd, 1024, text);
    // Puts the new gap into the block, which also lays out the preview with the picture in its new
    // place.
    RebuildBlock();
}

// The mouse on the editor's own surface: below the controls it edits the
// picture; above, between the controls, it does nothing.
void CPartEditor::OnLButtonDblClk(UINT nFlags, CPoint point) {
    const CRect picture = PictureRect();
    if (m_pPictureBits && point.y >= EDITOR_PREVIEW_TOP && point.y >= m_nPictureY + m_nPictureTop - 40 &&
        m_nCurLine >= 0 && m_nCurLine < int(m_fields.lines.size())) {
        const int* radio = std::find_if(std::begin(kPointRadios), std::end(kPointRadios),
                                        [&](int id) { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; });
        if (radio != std::end(kPointRadios)) {
            // It has to come before the point is set: afterwards it would read the old point from
            // the edit back over the new one.
            StoreLine(m_nCurLine); // the other fields of the line are kept
            int16_t* target = PointOf(m_fields.lines[size_t(m_nCurLine)], int(radio - kPointRadios));
            // Points count from the picture's top left corner: with the picture at 32,294 a click
            // at 82,344 gives 50,50. Outside the picture they may be negative.
            target[0] = Coordinate(point.x - picture.left);
            target[1] = Coordinate(point.y - picture.top);
            ShowLine(m_nCurLine);
            Invalidate();
        }
    }
    CDialog::OnLButtonDblClk(nFlags, point);
}

void CPartEditor::OnRButtonDown(UINT nFlags, CPoint point) {
    if (point.y >= EDITOR_PREVIEW_TOP) {
        // At least 1, because the tick count can be 0 and that value means no press.
        m_dwRButtonTime = std::max<DWORD>(::GetTickCount(), 1);
        m_nRButtonX = point.x;
        m_nRButtonY = point.y;
    }
    CDialog::OnRButtonDown(nFlags, point);
}

void CPartEditor::OnRButtonUp(UINT nFlags, CPoint point) {
    // A press that began in the preview is also finished when the button is released above it.
    if (point.y >= EDITOR_PREVIEW_TOP || m_dwRButtonTime != 0)
        OnRightButtonRelease(point.x);
    CDialog::OnRButtonUp(nFlags, point);
}

void CPartEditor::OnPaint() {
    // Created even if nothing is drawn: it marks the window as painted, without which WM_PAINT
    // would keep coming.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.Height() > EDITOR_PREVIEW_TOP)
        dc.FillSolidRect(0, EDITOR_PREVIEW_TOP, client.Width(), client.Height() - EDITOR_PREVIEW_TOP, RGB(255, 255, 255));
    if (!m_pPictureBits)
        return;
    const CRect picture = PictureRect();
    // The picture first, so that the lines and labels lie on top of it. The text is a child window
    // and paints itself.
    DrawDib(&dc, picture.left, picture.top, m_bmiPicture, m_pPictureBits.get());
    CSelectFont font(&dc, m_pFontLabel);
    DrawImageLines(m_fields.lines, &dc, picture.left, picture.top, true);
}

// Wider or narrower: the frames and the long edits follow the width, the
// preview is laid out again; the fields keep what is being typed.
void CPartEditor::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    // Sizes also arrive before the controls exist, and a minimised window reports a width of 0.
    if (!::GetDlgItem(m_hWnd, 1010) || cx == 0)
        return;
    StretchToWidth(cx);
    if (m_text.Blocks() > 0)
        LayoutPreview();
    Invalidate();
}

void CPartEditor::StretchToWidth(int cx) {
    for (const auto& [id, margin] : {std::pair{1070, 8}, {1073, 8}, {1026, 16}, {1051, 16}}) {
        CWnd* item = GetDlgItem(id);
        if (!item)
            continue;
        CRect r;
        item->GetWindowRect(&r);
        ScreenToClient(&r);
        // Only the width changes. For a window 600 wide, a control at left 10 with margin 16
        // becomes 574 wide, and it never gets below 8.
        item->SetWindowPos(nullptr, 0, 0, std::max(8, cx - r.left - margin), r.Height(),
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CPartEditor::OnShowWindow(BOOL bShow, UINT nStatus) {
    CDialog::OnShowWindow(bShow, nStatus);
    if (bShow && m_text.Blocks() > 0)
        LayoutPreview();
}

void CPartEditor::OnDestroy() {
    // Done while the editor still has its window. Blocks not saved by now are dropped without a
    // question.
    ClearPreview();
    m_text = CPartText();
    m_strBlock.clear();
    m_fields = CBlockFields();
    CDialog::OnDestroy();
}

BOOL CPartEditor::PreTranslateMessage(MSG* pMsg) {
    // Caught here, before the control with the focus gets the key.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F2) {
        DistributePictures();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CPartEditor::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case 1010:
        // Only a user's choice sends this notification; LB_SETCURSEL from SelectBlock does not, so
        // there is no loop.
        if (code == LBN_SELCHANGE)
            SelectBlock(int(Item(1010, LB_GETCURSEL)));
        return TRUE;
    case 1011:
        // Stores the shown block and writes the file, even if the replacement changed nothing.
        // Command 1018 does the same replacement in memory only, and the delete, move and insert
        // commands do not save either.
        AfterSplice(m_text.ReplaceBlock(m_strBlock));
        Save();
        return TRUE;
    case 1012: AfterSplice(m_text.DeleteBlock(m_text.m_nCurBlock)); return TRUE;
    case 1013: AfterSplice(m_text.MoveBlockUp()); return TRUE;
    case 1014: AfterSplice(m_text.MoveBlockDown()); return TRUE;
    case 1015: AfterSplice(m_text.InsertAfterCurrent("<\\+ />\r\n")); return TRUE;
    case 1016: AfterSplice(m_text.InsertAfterCurrent("<\\- />\r\n")); return TRUE;
    case 1017: AfterSplice(m_text.InsertAfterCurrent("<\\L1 /> \r\n")); return TRUE;
    case 1018: AfterSplice(m_text.ReplaceBlock(m_strBlock)); return TRUE;
    // Its result is not needed here, as a refusal has already shown its message.
    case 1025: RebuildBlock(); return TRUE;
    case 1021: ChooseLink(); return TRUE;
    case 1023: ChoosePicture(); return TRUE;
    case 1042: ChooseColor(); return TRUE;
    case 1050: AddLine(); return TRUE;
    case 1033: DeleteLine(); return TRUE;
    case 1034:
    case 1035:
    case 1036:
    case 1037: CheckPoint(id); return TRUE;
    case 1028:
        if (code == CBN_SELCHANGE)
            SelectLine(int(Item(1028, CB_GETCURSEL)));
        return TRUE;
    case 1053:
        if (code == CBN_SELCHANGE)
            ApplyEnables();
        return TRUE;
    case 1022:
        if (code == EN_CHANGE)
            ApplyEnables();
        return TRUE;
    case 1068:
        if (CWnd* main = MainWindow()) {
            CRect mainRect, own;
            main->GetWindowRect(&mainRect);
            GetWindowRect(&own);
            // Takes over the main window's width and keeps its own place and height; the resize
            // brings OnSize, which stretches the controls.
            MoveWindow(own.left, own.top, mainRect.Width(), own.Height());
        }
        return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
    }
}
