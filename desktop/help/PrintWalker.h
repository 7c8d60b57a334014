// Printing of help parts: the current part (F5) or every part of the index
// (F6), walked entry by entry on the shared page printer. Texts are wrapped
// again for the paper, pictures print one pixel to one point with their
// picture lines, folds hide nothing, and every page gets a head line (the
// maker's name, the page number from page 2 on) and a foot line.
#pragma once

#include "ImageLine.h"
#include "PartDocument.h"
#include "PictureFile.h"

#include <PrivatePrint.h>

#include <functional>
#include <string>
#include <vector>

// The page frame's texts: the maker's name on the head line, and the notice
// line at the foot (its %c becomes the character 169).
extern const char16_t* const kPrintMakerName;
extern const char16_t* const kPrintNoticeFormat;

// A picture field (after the style character): the picture's name (white
// space cut, up to the first ";") and the number after the second ";"
// (0 without one).
void ParsePictureField(const char* pszField, CString& strName, int& nGap);

class CPrintWalker {
public:
    CPrintWalker();

    // Folder of the pictures, ending with "\".
    CString m_strImageFolder;
    // Printer name for the next job; emptied after every job, so each job
    // shows the print dialog.
    CString m_szPrinter;
    CPrivatePrint m_Print;

    // F5: the loaded part. False when nothing was printed.
    bool PrintCurrentPart(const CPartDocument& doc);
    // F6: every part in order, two empty lines between them; load(i) gives
    // part i or null.
    bool PrintAllParts(int nParts, const std::function<const CPartDocument*(int)>& load);

    bool BeginPrint();
    void PrintPart(const CPartDocument& doc);
    bool EndPrint(); // false (said) when the document could not be finished
    void PrintPageFrame(CPrivatePrint* pPrint, int nPage, bool bTop);

    // Entry helpers (device units unless said).
    int PrintEntryText(const char* pszText, char cStyle, int& x);
    void EndEntryText(int x);
    // Loads the picture of a field; answers its printed height (0 without a
    // picture) and the gap in device units; with pWidth, the room it takes
    // beside a text.
    int LoadPrintPicture(const char* pszField, int& nGap, int* pWidth = nullptr);
    int PrintPicture(int nGap);
    void PrintPictureLines(const CImageLineArray& lines, int nGap);
    int GetPrintLinesWidth(int nStart, const CImageLineArray& lines);

    int m_nPrintFixedFont = -1;
    int m_nPrintFont = -1;
    int m_nSystemFontSet = -1;

private:
    void SelectStyleFont(char cStyle);

    std::u16string m_strPrintText;
    bool m_bHasPrintText = false;
    BITMAPINFOHEADER m_PrintInfo = {};
    CPixelBuffer m_pPrintBits;
};
