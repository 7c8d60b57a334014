#include "PartEditor.h"

#include <platform/clock.h>
#include <platform/msgbox.h>

namespace {

constexpr char kKinds[] = "PIL+-C";
constexpr char kStyles[] = "1059";

// The integer at the start of a field (digits after an optional minus).
int FieldInt(const CString& text) {
    int i = 0, value = 0;
    const bool minus = text.GetLength() > 0 && text[0] == u'-';
    for (i = minus ? 1 : 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9' && value < 100000; ++i)
        value = value * 10 + (text[i] - u'0');
    return minus ? -value : value;
}

} // namespace

CPartEditor::CPartEditor(const CString& strHelpFolder) : CDialog(148), m_strHelpFolder(strHelpFolder) {}

BOOL CPartEditor::CreateEditor(CWnd* pParent) { return CDialog::Create(148, pParent); }

BOOL CPartEditor::OnInitDialog() {
    CDialog::OnInitDialog();
    for (const char16_t* kind : {u"P", u"I", u"L", u"+", u"-", u"C"})
        Item(1053, CB_ADDSTRING, 0, LPARAM(kind));
    for (const char16_t* style : {u"Норм", u"Жирный", u"Крупный", u"Табличн"})
        Item(1019, CB_ADDSTRING, 0, LPARAM(style));
    for (const char16_t* width : {u"1", u"2", u"3"})
        Item(1027, CB_ADDSTRING, 0, LPARAM(width));
    const std::pair<int, int> limits[] = {{1030, 3}, {1031, 3}, {1032, 3}, {1024, 4}, {1038, 7},
                                          {1039, 7}, {1040, 7}, {1041, 7}, {1051, 159}, {1026, 900}};
    for (const auto& [id, limit] : limits)
        Item(id, EM_LIMITTEXT, WPARAM(limit));
    m_dwRButtonTime = 0;
    return TRUE;
}

CString CPartEditor::ItemText(int id) const {
    std::u16string text(size_t(::GetWindowTextLength(::GetDlgItem(m_hWnd, id))) + 1, u'\0');
    ::GetDlgItemText(m_hWnd, id, text.data(), int(text.size()));
    return text.c_str();
}

void CPartEditor::OpenPart(const CString& strPart) {
    if (strPart.CompareNoCase(m_strPart) == 0)
        return;
    m_strPart = strPart;
    SetWindowText(strPart);
    m_text = CPartText();
    if (m_text.Read(PartPath()))
        m_text.IndexEntries();
    m_text.m_nCurBlock = 0;
    FillBlockList();
    SelectBlock(0);
}

void CPartEditor::FillBlockList() {
    Item(1010, LB_RESETCONTENT);
    for (int i = 0; i < m_text.Blocks(); ++i) {
        CString item;
        item.Format(u"%.3d", i);
        Item(1010, LB_ADDSTRING, 0, LPARAM(item.GetString()));
    }
    Item(1010, LB_SETCURSEL, WPARAM(m_text.m_nCurBlock));
}

void CPartEditor::SelectBlock(int nBlock) {
    if (nBlock != m_text.m_nCurBlock && !m_text.IsBlock(nBlock))
        return;
    m_text.m_nCurBlock = nBlock;
    Item(1010, LB_SETCURSEL, WPARAM(nBlock));
    m_strBlock = m_text.BlockText(nBlock);
    ShowBlock();
}

void CPartEditor::ShowBlock() {
    if (m_text.Blocks() == 0)
        return;
    ParseBlockFields(m_strBlock, m_fields);
    Item(1053, CB_SETCURSEL, WPARAM(std::string_view(kKinds).find(m_fields.cKind)));
    Item(1019, CB_SETCURSEL, WPARAM(std::string_view(kStyles).find(m_fields.cStyle)));
    ::SetDlgItemText(m_hWnd, 1020, m_fields.strLink);
    ::SetDlgItemText(m_hWnd, 1022, m_fields.strPicture);
    ::SetDlgItemText(m_hWnd, 1024, m_fields.strGap);
    ::SetDlgItemText(m_hWnd, 1026, m_fields.strText);
}

bool CPartEditor::RebuildBlock() {
    const LRESULT kind = Item(1053, CB_GETCURSEL);
    if (kind < 0)
        return false;
    const LRESULT style = Item(1019, CB_GETCURSEL);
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
    FillBlockList();
    m_strBlock = m_text.BlockText(m_text.m_nCurBlock);
    ShowBlock();
}

void CPartEditor::Save() {
    if (m_text.Save(PartPath()))
        if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd() && main != this)
            main->PostMessage(WM_COMMAND, 1006, 0);
}

void CPartEditor::DistributePictures() {
    if (m_text.DistributePictures(m_strHelpFolder + u"Image\\", m_strPart) > 0) {
        AfterSplice(true);
        Save();
    }
}

void CPartEditor::OnRightButtonRelease(int x) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int gap = RightButtonGap(FieldInt(ItemText(1024)), x, client.right, m_dwRButtonTime, m_nRButtonX,
                                   ::GetTickCount());
    m_dwRButtonTime = 0;
    CString text;
    text.Format(u"%d", gap);
    ::SetDlgItemText(m_hWnd, 1024, text);
    RebuildBlock();
}

BOOL CPartEditor::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case 1010:
        if (code == LBN_SELCHANGE)
            SelectBlock(int(Item(1010, LB_GETCURSEL)));
        return TRUE;
    case 1011:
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
    case 1025: RebuildBlock(); return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
    }
}
