// The help window: a thin window over the part document, the page layout,
// the picture store, the navigator and the search.
#pragma once

#include "ColorTextML.h"
#include "FindText.h"
#include "HelpNavigator.h"
#include "HelpWindowBase.h"
#include "PageLayout.h"
#include "PartDocument.h"
#include "PartEditor.h"
#include "PartStates.h"
#include "PictureStore.h"
#include "PrintWalker.h"

#include <memory>

class CLumetraDlg;
// Null until OnInitDialog has shown the first part. The destructor clears it only if it still
// points to the window being destroyed.
extern CLumetraDlg* g_pHelpWindow;

// Key lookups of "default.txt": (upper, key, file, default). The index is
// read once, whole (CKeyValueFile).
using HelpKeyReader = CString (*)(bool bUpper, const char* pszKey, const CString& strFile, const CString& strDefault);

// Owns all that a page needs: document, fold states, pictures, layout and text windows. Call order
// matters: the constructor reads the index, and fonts and the first page come only with
// OnInitDialog.
class CLumetraDlg : public CBDialog {
public:
    // strFolder: the program folder (without the trailing backslash).
    explicit CLumetraDlg(const CString& strFolder, const CString& strCommandLine, HelpKeyReader read);
    ~CLumetraDlg() override;

    // Rebuilds the page from m_nav and m_states; pointers got from TextWindow are invalid
    // afterwards.
    void ShowPart(bool bPush);
    void DrawPictures(CDC* pDC);
    void FillPictureRects(CDC* pDC, COLORREF color, int sx, int sy);
    void Search(int nMode, const CString& strFind);

    // Tests look at the pieces.
    const CHelpNavigator& Navigator() const { return m_nav; }
    const CPageLayout& Page() const { return m_page; }
    const CPictureStore& Pictures() const { return m_pictures; }
    // Null for a hidden fold member. nSlot is not range-checked and must be below
    // MAX_PART_ENTRIES.
    CColorTextML* TextWindow(int nSlot) const { return m_apText[nSlot].get(); }
    bool IndexMissing() const { return m_bIndexMissing; }

    CString m_strTitle = u"Help";
    bool m_bEditor = false;
    // Entry number of the last search hit, or -1 when there is none; a new page resets it.
    int m_nFoundEntry = -1;

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL SetFormPositions() override;
    void OnKeyF5() override;
    void OnKeyF6() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnContents();
    afx_msg void OnPrevPart();
    afx_msg void OnNextPart();
    afx_msg void OnBack();
    afx_msg void OnFind();
    afx_msg void OnFoldAll();
    afx_msg void OnUnfoldAll();
    afx_msg void OnEditor();
    DECLARE_MESSAGE_MAP()

private:
    class CMetrics;
    void ReadIndex();
    void CreateFonts();
    void DeleteFonts();
    void PlaceWindow();
    void LayoutPart();
    void ClearPage();
    void Navigate(int nPart);
    void ScrollToStored();
    bool EditorShowsCurrentPart() const;
    void DistributeAllPictures();
    // Changes the folds of the part shown and shows it again from its top.
    void ShowFromTop(void (CPartStates::*change)(int));
    void RefreshToolbar();
    // Guards the uses of m_strParts and m_aScroll at the current part, which have no valid index
    // without it.
    bool HasPage() const { return m_nav.HasParts() && !m_bIndexMissing; }
    BOOL OnTopic(const COPYDATASTRUCT* pData);
    CFont* FontOfStyle(char cStyle);

    CString m_strFolder;
    CString m_strCommandLine;
    // May be null: default.txt is then not read, the title stays "Help" and editor mode stays off.
    HelpKeyReader m_read;
    bool m_bIndexMissing = false;
    CStatic m_stcFont;
    CHelpNavigator m_nav;
    CPartDocument m_doc;
    CPartStates m_states;
    CPictureStore m_pictures;
    CPageLayout m_page;
    // Indexed by layout slot, parallel to m_page.m_apText; the entry number is in the window's
    // control ID.
    std::unique_ptr<CColorTextML> m_apText[MAX_PART_ENTRIES];
    // The five fonts are made by CreateFonts and owned here; the text windows and the editor only
    // use them.
    CFont* m_pFontBold = nullptr;
    CFont* m_pFontNormal = nullptr;
    CFont* m_pFontLarge = nullptr;
    CFont* m_pFontTable = nullptr;
    CFont* m_pFontLabel = nullptr;
    // Must be reset before the fonts are deleted, as DeleteFonts does. CMetrics is complete only
    // in the source file, so the destructor is defined there too.
    std::unique_ptr<CMetrics> m_pMetrics;
    std::unique_ptr<CFindText> m_pFind;
    std::unique_ptr<CPartEditor> m_pEditor;
    CPrintWalker m_printer;

public:
    CFindText* FindDialog() const { return m_pFind.get(); }
    CPartEditor* Editor() const { return m_pEditor.get(); }
};
