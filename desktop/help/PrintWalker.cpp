/*
 * Prints help parts by walking their entries and turning each kind into calls on the page printer
 * m_Print. BeginPrint opens the job and its fonts, PrintPart does the entries, and EndPrint closes
 * the job. Texts go in two steps: PrintEntryText wraps and measures, EndEntryText prints, so that
 * a page break can be settled between them. Pictures work likewise: LoadPrintPicture measures and
 * keeps the bits in m_pPrintBits, PrintPicture prints and releases them. PrintPageFrame is called
 * back by the printer for head and foot lines.
 */
#include "PrintWalker.h"

#include "HelpText.h"
#include "HelpUtil.h"
#include "PictureStore.h"

#include <platform/codepage.h>
#include <platform/tchar.h>

#include <algorithm>

const char16_t* const kPrintMakerName = u"Korvane";
const char16_t* const kPrintNoticeFormat = u"%c Korvane. Zentor Q-5. Справочная система Lumetra";

// Both outputs are set for a null field too: an empty name and gap 0. "pic;a;12" gives "pic" and
// 12, and the number is held to 0 to 10000, in points.
void ParsePictureField(const char* pszField, CString& strName, int& nGap) {
    nGap = 0;
    CString field(q5::FromCp1251(pszField ? pszField : "").c_str());
    field.Trim();
    strName = field;
    const int semi = field.Find(u';');
    if (semi >= 0) {
        strName = field.Left(semi);
        const int second = field.Find(u';', semi + 1);
        if (second >= 0)
            nGap = int(std::clamp<LONGLONG>(_ttoi64(field.Mid(second + 1).GetString()), 0, 10000));
    }
    strName.Trim();
}

CPrintWalker::CPrintWalker() {
    // The callback keeps this, so the walker must stay at its address while m_Print can call it.
    m_Print.SetPageCallback([this](CPrivatePrint* p, int page, bool top) { PrintPageFrame(p, page, top); });
}

// ---- jobs --------------------------------------------------------------------

bool CPrintWalker::BeginPrint() {
    if (m_Print.OpenPrinter(&m_szPrinter) < 0)
        return false;
    // A document that cannot start (no file to write, the save dialog
    // cancelled) prints nothing; only a cancel goes unsaid.
    if (m_Print.StartDocument() < 0) {
        // The error code is read before EndDocument, since further system calls may overwrite it.
        const DWORD error = ::GetLastError();
        m_Print.EndDocument();
        m_szPrinter.Empty();
        if (error != ERROR_PRINT_CANCELLED)
            MyFormatMessage(error, u" StartDoc");
        return false;
    }
    // The font set numbers outlive the job; -1 means not added yet, so later jobs use the same
    // sets again.
    if (m_nPrintFixedFont == -1)
        m_nPrintFixedFont = m_Print.AddFontSet(u"Courier New");
    if (m_nPrintFixedFont == -1) {
        // The document was started: it is ended, empty.
        m_Print.EndDocument();
        m_szPrinter.Empty();
        return false;
    }
    if (m_nPrintFont == -1)
        m_nPrintFont = m_Print.AddFontSet(u"Arial");
    m_Print.ResetMargins();
    m_Print.SetLineSpacing(1);
    // The callback is switched on before the first page begins and after the margins are reset, as
    // the foot line is placed by them.
    m_Print.SetPageCallbackOn(true);
    m_Print.BeginPage();
    m_Print.PrintText(CString(), 2);
    m_Print.MoveY(m_Print.PointsToDeviceY(1));
    return true;
}

bool CPrintWalker::EndPrint() {
    m_Print.EndLastPage();
    const bool ended = m_Print.EndDocument();
    if (!ended)
        MyFormatMessage(::GetLastError(), u" EndDoc");
    m_szPrinter.Empty();
    return ended;
}

bool CPrintWalker::PrintCurrentPart(const CPartDocument& doc) {
    if (!BeginPrint())
        return false;
    PrintPart(doc);
    return EndPrint();
}

bool CPrintWalker::PrintAllParts(int nParts, const std::function<const CPartDocument*(int)>& load) {
    if (!BeginPrint())
        return false;
    for (int i = 0; i < nParts; ++i) {
        // A part that load cannot give is skipped, but its two empty lines are still printed.
        if (const CPartDocument* doc = load(i))
            PrintPart(*doc);
        m_Print.PrintText(CString(), 2);
        m_Print.PrintText(CString(), 2);
    }
    return EndPrint();
}

void CPrintWalker::PrintPageFrame(CPrivatePrint* pPrint, int nPage, bool bTop) {
    CPrivatePrint& print = *pPrint;
    int set = -1, variant = -1;
    // The frame can come in the middle of an entry, so the font in use is noted here and selected
    // again at the end.
    print.GetFont(set, variant);
    if (m_nSystemFontSet == -1) {
        m_nSystemFontSet = print.AddFontSet(u"System");
        if (m_nSystemFontSet == -1)
            return;
        // Adding the set must not change the font for the head line, so the noted one is selected
        // again.
        print.SelectFont(set, variant);
    }
    if (bTop) {
        const int y0 = print.GetY();
        print.PrintText(kPrintMakerName, 1);
        if (nPage > 1) {
            // Going back to y0 puts the page number on the same line as the maker's name.
            print.SetY(y0);
            CString number;
            number.Format(u"Стр. %d", nPage);
            print.PrintText(number, 4);
        }
        print.PrintRule();
        print.PrintText(CString(), 2);
    } else {
        print.SelectFont(m_nSystemFontSet, 0);
        // The foot stands below the bottom margin; it is kept on the paper.
        const int lines = 2 * (print.PointsToDeviceY(1) + print.GetTextSize(u"A").cy);
        // The smaller position wins. With a page of 3300, a bottom margin of 100 and two lines
        // taking 120, the choice is between 3200 and 3180, so the foot starts at 3180.
        print.SetY(std::min(print.GetPageSize().cy - print.GetMargins().bottom, print.GetPageSize().cy - lines));
        print.PrintText(u"_______", 1);
        CString notice;
        notice.Format(kPrintNoticeFormat, 169);
        print.PrintText(notice, 1);
    }
    if (set >= 0)
        print.SelectFont(set, variant);
}

// ---- the part ----------------------------------------------------------------

void CPrintWalker::PrintPart(const CPartDocument& doc) {
    // Lines of picture n wait for the next I or L entry; A entries past the
    // last picture slot are dropped.
    std::vector<CImageLineArray> lines(MAX_PAGE_PICTURES);
    int n = 0;
    const CImageLineArray none;
    auto linesOf = [&](int k) -> const CImageLineArray& { return k < MAX_PAGE_PICTURES ? lines[size_t(k)] : none; };
    // The lines of a picture are used once, by its I or L entry.
    auto NextPicture = [&] {
        if (n < MAX_PAGE_PICTURES)
            FreeImageLines(lines[size_t(n)]);
        ++n;
    };
    for (int i = 0; i < doc.m_nEntries; ++i) {
        const char* tag = doc.m_apszTag[i] ? doc.m_apszTag[i] : "";
        const char* text = doc.m_apszText[i] ? doc.m_apszText[i] : "";
        // The tag holds the kind, then the style, then the field. Each step checks for the
        // terminator first, so a short tag gives style 0 and an empty field.
        const char style = tag[0] ? tag[1] : 0;
        const char* field = style ? tag + 2 : "";
        switch (doc.Kind(i)) {
        case 'A':
            if (n < MAX_PAGE_PICTURES)
                AddImageLine(tag + 1, text, lines[size_t(n)]);
            break;
        case 'I': {
            int gap = 0;
            const int d = LoadPrintPicture(field, gap);
            if (d > 0) {
                // The height is asked for before anything is drawn, so that the picture and its
                // lines start on the same page.
                m_Print.NeedHeight(d);
                const int bottom = PrintPicture(gap);
                PrintPictureLines(linesOf(n), gap);
                // Labels may have moved the print position, so it is set back to the picture's
                // bottom.
                m_Print.SetY(bottom);
            }
            NextPicture();
            break;
        }
        case 'L': {
            int gap = 0;
            int width = 0;
            const int d = LoadPrintPicture(field, gap, &width);
            int e = linesOf(n).empty() ? width : GetPrintLinesWidth(width, linesOf(n));
            if (d > 0 && e != 0)
                e += m_Print.PointsToDeviceX(4);
            // x is where the text would start right of picture, lines and gap. PrintEntryText sets
            // it to 0 when too little width remains, and the steps below follow that choice.
            int x = e + gap;
            const int f = PrintEntryText(text, style, x);
            const int m = std::max(d, f);
            m_Print.NeedHeight(m);
            // Y is read only after NeedHeight, which may have started a new page.
            const int g = m_Print.GetY();
            int h = g;
            if (d > 0) {
                h = PrintPicture(gap);
                PrintPictureLines(linesOf(n), gap);
            }
            const bool beside = x > 0;
            m_Print.SetY(beside ? g : h);
            EndEntryText(x);
            // Beside a picture the taller of the two counts: with g 1000, picture 300 and text
            // 180, the next entry starts at 1300 plus one point. Otherwise the end of the text
            // counts.
            m_Print.SetY((beside ? g + m : m_Print.GetY()) + m_Print.PointsToDeviceX(1));
            NextPicture();
            break;
        }
        case 'P': {
            int x = 0;
            m_Print.NeedHeight(PrintEntryText(text, style, x));
            EndEntryText(0);
            break;
        }
        default:
            break;
        }
    }
}

// ---- entries -----------------------------------------------------------------

void CPrintWalker::SelectStyleFont(char cStyle) {
    switch (cStyle) {
    case '0': m_Print.SelectFont(m_nPrintFont, 1); break;
    case '1': m_Print.SelectFont(m_nPrintFont, 0); break;
    case '5': m_Print.SelectFont(m_nPrintFont, 3); break;
    case '9': m_Print.SelectFont(m_nPrintFixedFont, 0); break;
    // An unknown style keeps the font selected before.
    default: break;
    }
}

int CPrintWalker::PrintEntryText(const char* pszText, char cStyle, int& x) {
    SelectStyleFont(cStyle);
    m_strPrintText = ConvertHelpText(pszText ? pszText : "", cStyle == '9');
    // Line ends carry no meaning on paper: the closing ones go, others are blanks.
    while (!m_strPrintText.empty() && (m_strPrintText.back() == u'\r' || m_strPrintText.back() == u'\n'))
        m_strPrintText.pop_back();
    std::replace_if(m_strPrintText.begin(), m_strPrintText.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; },
                    u' ');
    m_bHasPrintText = true;
    const int printable = m_Print.GetPrintableSize().cx;
    int c = printable - x;
    // A column narrower than a third of the page is given up. With 900 printable and x 650, 250 is
    // less than 300, so x becomes 0 and the text takes the full 900; x 500 would leave 400 and
    // stay.
    if (c < printable / 3) {
        x = 0;
        c = printable;
    }
    return m_Print.WrapText(m_strPrintText, c);
}

void CPrintWalker::EndEntryText(int x) {
    // Without a text from PrintEntryText nothing is printed, and the flag is cleared below so that
    // a text prints once.
    if (!m_bHasPrintText)
        return;
    m_Print.PrintWrapped(m_Print.GetMargins().left + x);
    m_strPrintText.clear();
    m_bHasPrintText = false;
}

int CPrintWalker::LoadPrintPicture(const char* pszField, int& nGap, int* pWidth) {
    CString name;
    ParsePictureField(pszField, name, nGap);
    m_pPrintBits.reset();
    CSize size(0, 0);
    if (!name.IsEmpty()) {
        const CString file = FindPictureFile(m_strImageFolder + name);
        if (!file.IsEmpty())
            size = LoadPictureDib(file, m_PrintInfo, m_pPrintBits);
    }
    if (size.cx <= 0 || size.cy <= 0 || !m_pPrintBits) {
        m_pPrintBits.reset();
        // The gap is parsed in points and leaves in device units on both ways out. pWidth is not
        // written here, so callers set it to 0 beforehand.
        nGap = m_Print.PointsToDeviceX(nGap);
        return 0;
    }
    if (pWidth) {
        // Beside the picture at least 180 points must remain for text. With 500 points printable,
        // a width of 300 and a gap of 30 need 510, so the picture claims the whole width and
        // PrintEntryText moves the text below it.
        const int printable = m_Print.GetPrintableSize().cx;
        *pWidth = printable >= m_Print.PointsToDeviceX(size.cx + nGap + 180) ? m_Print.PointsToDeviceX(size.cx)
                                                                           : printable;
    }
    nGap = m_Print.PointsToDeviceX(nGap);
    return m_Print.PointsToDeviceX(size.cy + 1);
}

int CPrintWalker::PrintPicture(int nGap) {
    m_Print.MoveY(m_Print.PointsToDeviceY(2));
    const CPoint corner = m_Print.PrintPicture(m_PrintInfo, m_pPrintBits.get(), m_Print.GetMargins().left + nGap,
                                               m_Print.GetY());
    // The bits are used up here, so each picture needs its own LoadPrintPicture first.
    m_pPrintBits.reset();
    return corner.y;
}

void CPrintWalker::PrintPictureLines(const CImageLineArray& lines, int nGap) {
    m_Print.SelectFont(m_nPrintFont, 0);
    for (const tagImageLine& line : lines) {
        const COLORREF color = RGB(line.nRed, line.nGreen, line.nBlue);
        // The flags pack two values: bit 0 concerns the label's placing and the rest is the pen.
        // Flags 5 give pen 2 with bit 0 set.
        const int pen = line.nFlags / 2;
        std::vector<CPoint> points{CPoint(line.nBegX, line.nBegY)};
        // A middle point of (0, 0) means unused, so a line has one to three segments.
        for (CPoint mid : {CPoint(line.nMid1X, line.nMid1Y), CPoint(line.nMid2X, line.nMid2Y)})
            if (mid.x != 0 || mid.y != 0)
                points.push_back(mid);
        points.emplace_back(line.nEndX, line.nEndY);
        for (size_t k = 1; k < points.size(); ++k)
            m_Print.PrintLine(nGap, pen, color, points[k - 1].x, points[k - 1].y, points[k].x, points[k].y);
        if (!line.strLabel.empty()) {
            const int t = m_Print.PrintMultiLine(nGap, line.nFlags & 1, line.strLabel, line.nEndX, line.nEndY);
            // A vertical stroke through the end point, as tall as the label: half of t on either
            // side.
            m_Print.PrintLine(nGap, 1, color, line.nEndX, line.nEndY + t / 2, line.nEndX, line.nEndY - t / 2);
        }
    }
}

int CPrintWalker::GetPrintLinesWidth(int nStart, const CImageLineArray& lines) {
    // The same font as in PrintPictureLines must be selected, or the measured labels would not
    // match the printed ones.
    m_Print.SelectFont(m_nPrintFont, 0);
    int width = nStart;
    for (const tagImageLine& line : lines) {
        int w = m_Print.PointsToDeviceX(line.nEndX + 2);
        // Only labels with bit 0 clear add width to the right of the end point, and the widest
        // piece of a label counts. At one unit per point, a start of 200, an end at 190 and a
        // label of 40 give 190 + 2 + 40 = 232.
        if (!line.strLabel.empty() && !(line.nFlags & 1)) {
            int label = 0;
            for (const std::u16string& piece : SplitLabel(line.strLabel))
                label = std::max(label, int(m_Print.GetTextSize(CString(piece.c_str(), int(piece.size()))).cx));
            w += label;
        }
        width = std::max(width, w);
    }
    return width;
}
