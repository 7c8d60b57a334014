/*
 * Runs a modal chooser whose list box 1065 offers part names or picture names, with a preview of
 * the selected one. OnInitDialog reads m_nMode, m_strCurrent and, for links, m_pNames and
 * m_nCount, so they must be set before the dialog opens. It fills the list and loads the first
 * preview, and each selection change loads the next. A text preview goes straight into a control,
 * while a picture is kept in m_pPictureBits for OnPaint to draw. OnOK builds m_strResult while the
 * controls still exist.
 */
#include "Select.h"

#include "HelpUtil.h"
#include "PictureChooser.h"

#include <platform/codepage.h>

#include <algorithm>
#include <string>

BEGIN_MESSAGE_MAP(CSelect, CDialog)
    ON_LBN_SELCHANGE(1065, &CSelect::OnSelChange)
    ON_BN_CLICKED(1072, &CSelect::OnFolderCheck)
    ON_WM_PAINT()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CSelect::CSelect(const CString& strHelpFolder, CWnd* pParent) : CDialog(150, pParent), m_strHelpFolder(strHelpFolder) {}

LRESULT CSelect::ListMessage(UINT msg, WPARAM w, LPARAM l) const { return ::SendDlgItemMessage(m_hWnd, 1065, msg, w, l); }

void CSelect::Fill(const std::vector<CString>& names, const CString& strSelect) {
    ListMessage(LB_RESETCONTENT, 0, 0);
    for (const CString& name : names)
        ListMessage(LB_ADDSTRING, 0, LPARAM(name.GetString()));
    // The sorted list holds the names in the same order as SortNames.
    std::vector<CString> sorted = names;
    // SelectName searches this sorted copy, and the index it gives is used as the list box's own.
    // Both orders must therefore agree, or another row would be selected.
    SortNames(sorted);
    ListMessage(LB_SETCURSEL, WPARAM(SelectName(sorted, strSelect)), 0);
    // Replaces the count the caller set, so anything that needs that value must read it before
    // Fill.
    m_nCount = int(ListMessage(LB_GETCOUNT, 0, 0));
}

bool CSelect::FillPictureList(const CString& strFolder, const CString& strName) {
    std::vector<CString> names;
    const bool ok = ListPictures(m_strHelpFolder + u"Image\\", strFolder, names);
    // The list is refilled even when ListPictures reports failure, so no names of an earlier
    // folder stay behind. Callers use the returned flag to clear the folder box.
    Fill(names, strName);
    return ok;
}

BOOL CSelect::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_nMode == 2) {
        SetWindowText(u"Выбор ссылки");
        GetDlgItem(1071)->ShowWindow(SW_HIDE);
        GetDlgItem(1072)->ShowWindow(SW_HIDE);
        m_strCurrent.Trim();
        std::vector<CString> names;
        // Bounded by the caller's count and by the array's size, and a null m_pNames leaves the
        // list empty.
        for (int i = 0; m_pNames && i < m_nCount && i < int(m_pNames->GetSize()); ++i)
            names.push_back(m_pNames->GetAt(i));
        Fill(names, m_strCurrent);
        ViewPartFile();
    } else {
        SetWindowText(u"Выбор рисунка");
        GetDlgItem(1066)->ShowWindow(SW_HIDE);
        CString folder, name;
        SplitPictureField(m_strCurrent, folder, name);
        ::CheckDlgButton(m_hWnd, 1072, folder.IsEmpty() ? BST_UNCHECKED : BST_CHECKED);
        // If the folder cannot be listed, the box is cleared and the edit field offers m_strPart,
        // as it does when the field named no folder.
        if (!FillPictureList(folder, name)) {
            ::CheckDlgButton(m_hWnd, 1072, BST_UNCHECKED);
            ::SetDlgItemText(m_hWnd, 1071, m_strPart);
        } else {
            ::SetDlgItemText(m_hWnd, 1071, folder.IsEmpty() ? m_strPart : folder);
        }
        ViewPicture();
    }
    if (HICON icon = AfxGetApp() ? AfxGetApp()->LoadIcon(147) : nullptr) {
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    CRect client;
    GetClientRect(&client);
    // Arranges the controls once for the opening size, before the user resizes anything.
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    return TRUE;
}

CString CSelect::ItemText(int id) const {
    TCHAR text[MAX_PATH] = {};
    ::GetDlgItemText(m_hWnd, id, text, MAX_PATH);
    return text;
}

CString CSelect::SelectedItem() const {
    const LRESULT sel = ListMessage(LB_GETCURSEL, 0, 0);
    // LB_GETTEXT takes no buffer size, so the length is checked first, leaving room for the
    // terminator. No selection gives a negative index and, like a text too long, an empty string.
    if (sel < 0 || ListMessage(LB_GETTEXTLEN, WPARAM(sel), 0) >= MAX_PATH)
        return CString();
    TCHAR item[MAX_PATH] = {};
    ListMessage(LB_GETTEXT, WPARAM(sel), LPARAM(item));
    return item;
}

void CSelect::OnSelChange() {
    if (m_nMode == 2)
        ViewPartFile();
    else
        ViewPicture();
}

// With the box ticked, the folder in edit field 1071 is listed and only the name part of
// m_strCurrent is looked for. With it clear, the image folder itself is listed and m_strCurrent is
// passed whole.
void CSelect::OnFolderCheck() {
    CString folder, name;
    SplitPictureField(m_strCurrent, folder, name);
    if (FolderOn()) {
        const CString edit = ItemText(1071);
        if (!FillPictureList(edit, name))
            ::CheckDlgButton(m_hWnd, 1072, BST_UNCHECKED);
    } else {
        FillPictureList(CString(), m_strCurrent);
    }
}

void CSelect::ViewPartFile() {
    const CString path = m_strHelpFolder + u"Text\\" + SelectedItem() + u".txt";
    // The value returned here is also the byte count shown in control 1067. When it is 0 the
    // method leaves the previous preview as it is.
    const DWORD size = FileExists(path);
    if (size == 0 || GetFileLength(path) == INVALID_FILE_SIZE)
        return;
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &error)) {
        ExceptionMessage(error, u" ViewPartFile");
        return;
    }
    std::string head(257, '\0');
    head.resize(file.Read(head.data(), UINT(head.size())));
    // The buffer first shrinks to the bytes read, then to the first NUL. Without a NUL find
    // returns npos, the largest value, and min keeps the full length: a 40 byte file leaves 40
    // characters.
    head.resize(std::min(head.size(), head.find('\0')));
    ::SetDlgItemText(m_hWnd, 1066, CString(q5::FromCp1251(head).c_str()));
    CString sizeText;
    sizeText.Format(u"%dБайт", int(size));
    ::SetDlgItemText(m_hWnd, 1067, sizeText);
}

void CSelect::OnOK() {
    m_strResult = ChooserResult(FolderOn(), ItemText(1071), SelectedItem());
    CDialog::OnOK();
}

void CSelect::ViewPicture() {
    const CString item = SelectedItem();
    if (item.IsEmpty())
        return;
    CString folder;
    if (FolderOn()) {
        folder = ItemText(1071);
        // The edit field may or may not end in a backslash. Folder A and item pic give
        // Image\A\pic.JPG either way.
        if (!folder.IsEmpty() && folder.Right(1) != u"\\")
            folder += u"\\";
    }
    const CString path = m_strHelpFolder + u"Image\\" + folder + item + u".JPG";
    if (FileExists(path) == 0)
        return;
    // The old pixels go before the load, as m_bmiPicture is about to describe another picture and
    // OnPaint uses the two together.
    m_pPictureBits.reset();
    const CSize size = LoadPictureDib(path, m_bmiPicture, m_pPictureBits);
    CString line;
    line.Format(u"%dx%d", int(size.cx), int(size.cy));
    ::SetDlgItemText(m_hWnd, 1067, line);
    Invalidate();
}

// Right of the list, below the size line, down to the list's bottom.
CRect CSelect::PreviewRect() const {
    CRect list, client;
    if (!m_hWnd || !::GetDlgItem(m_hWnd, 1065))
        return CRect();
    ::GetWindowRect(::GetDlgItem(m_hWnd, 1065), &list);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&list), 2);
    GetClientRect(&client);
    // The right edge is held at the left one or beyond. With the list ending at 200 in a client
    // 150 wide, both are 208 and the preview is empty, not inverted.
    return CRect(list.right + 8, list.top + 20, std::max(list.right + 8, client.right - 4), list.bottom);
}

void CSelect::OnPaint() {
    // Constructed before the mode is tested, because it validates the update region. Without it
    // WM_PAINT would keep coming in link mode.
    CPaintDC dc(this);
    if (m_nMode == 2)
        return;
    const CRect preview = PreviewRect();
    dc.FillSolidRect(&preview, RGB(255, 255, 255));
    if (!m_pPictureBits)
        return;
    // Larger pictures are cut at the preview's edges.
    dc.IntersectClipRect(&preview);
    DrawDib(&dc, preview.left, preview.top, m_bmiPicture, m_pPictureBits.get());
}

// The list keeps its width and takes the height; the text preview takes the
// width; OK stays left and Cancel right along the bottom, the size line
// between them.
void CSelect::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    HWND list = ::GetDlgItem(m_hWnd, 1065), ok = ::GetDlgItem(m_hWnd, IDOK), cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
    HWND text = ::GetDlgItem(m_hWnd, 1066);
    // WM_SIZE can arrive before the controls exist, and with a zero width when the dialog is
    // minimised. Neither gives anything to arrange.
    if (!list || !ok || !cancel || !text || cx == 0)
        return;
    auto rectOf = [&](HWND h) {
        CRect r;
        ::GetWindowRect(h, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    // Left and top edges and the fixed sizes are read back from the controls, so repeated resizing
    // does not shift them. Cancel takes its size from OK.
    const CRect l = rectOf(list), b = rectOf(ok), t = rectOf(text);
    // With cy 400, buttons 24 high and the list at 10, the buttons start at 372 and the list gets
    // 354, ending 8 pixels above them.
    const int buttonsY = cy - b.Height() - 4;
    ::MoveWindow(list, l.left, l.top, l.Width(), std::max(20, cy - b.Height() - 12 - l.top), TRUE);
    ::MoveWindow(text, t.left, t.top, std::max(20, cx - 8 - t.left), t.Height(), TRUE);
    ::MoveWindow(ok, 8, buttonsY, b.Width(), b.Height(), TRUE);
    ::MoveWindow(cancel, cx - b.Width() - 8, buttonsY, b.Width(), b.Height(), TRUE);
    // The size line between the buttons.
    if (HWND size = ::GetDlgItem(m_hWnd, 1067)) {
        // With cx 500 and buttons 75 wide, this line starts at 91 and is 318 wide, so it ends at
        // 409, 8 pixels before Cancel at 417.
        const CRect z = rectOf(size);
        ::MoveWindow(size, 8 + b.Width() + 8, buttonsY + (b.Height() - z.Height()) / 2,
                     std::max(20, cx - 2 * (b.Width() + 16)), z.Height(), TRUE);
    }
    Invalidate();
}
