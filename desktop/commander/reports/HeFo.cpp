/*
 * Keeps one process-wide block of header, heading and signature texts, moves it between memory and
 * "HeFo.ini", and prints it through CPrivatePrint. ReportLoadHeFo reads the file just while the
 * loaded flag is clear, so it has to run before the page and line routines, which take g_HeFo as
 * it stands. The session it reads for is the one SetHeFoGlobals recorded; with null there, the
 * program folder's file is used.
 */
#include "HeFo.h"
#include "FolderPath.h"

#include "Address.h"
#include "CL.h"
#include "Globals.h"
#include "GlobalsReports.h"
#include "PrivatePrint.h"
#include "ReportHooks.h"

CHeFo g_HeFo;

namespace {

const CGlobals* s_globals = nullptr;

} // namespace

CString CHeFo::Text(int entry) const {
    if (entry < 0 || entry >= HEFO_ENTRIES)
        return CString();
    const char16_t* t = Data.Entry[entry].szText;
    // The count stops at the end of the field as well as at a zero, so a text without a terminator
    // is not read past its array.
    int n = 0;
    while (n < int(std::size(Data.Entry[entry].szText)) && t[n])
        ++n;
    return CString(t, n);
}

void CHeFo::SetText(int entry, const CString& text) {
    if (entry < 0 || entry >= HEFO_ENTRIES)
        return;
    HeFoEntry& e = Data.Entry[entry];
    // The limit depends on the style already in the entry, so a caller sets iStyle before the
    // text. At most 80 of the 82 characters are filled, which leaves a terminating zero.
    const int n = std::min(text.GetLength(), HeFoTextLimit(e.iStyle));
    std::fill(std::begin(e.szText), std::end(e.szText), u'\0');
    for (int i = 0; i < n; ++i)
        e.szText[i] = text[i];
}

int HeFoTextLimit(int style) { return style >= 2 ? HEFO_HEADING_CHARS : HEFO_TEXT_CHARS; }

CString HeFoProgramFile() { return FolderWithBackslash(CAddress::KORVANE_FOLDER()) + HEFO_FILE_NAME; }

CString HeFoSessionFile(const CGlobals* g) {
    if (!g)
        return CString();
    const CString folder = ReportSessionPath(*g, g->m_Mode == 12);
    return folder.IsEmpty() ? CString() : FolderWithBackslash(folder) + HEFO_FILE_NAME;
}

void LoadHeFo(const CGlobals* g) {
    g_HeFo.Clear();
    CString file = HeFoSessionFile(g);
    if (file.IsEmpty() || CL::FileExists(file) == 0)
        file = HeFoProgramFile();
    CL::ReadIniFileFullFN(file, &g_HeFo.Data, sizeof g_HeFo.Data, true);
    // Texts of a foreign file always end within their field.
    for (HeFoEntry& e : g_HeFo.Data.Entry)
        e.szText[std::size(e.szText) - 1] = u'\0';
    // Set even when nothing could be read, so that ReportLoadHeFo does not look for a missing file
    // again with every report.
    g_HeFo.bLoaded = true;
}

bool SaveHeFo(const CString& path) { return CL::SaveIniFileFullFN(path, &g_HeFo.Data, sizeof g_HeFo.Data); }

void PrintPageHeader(CPrivatePrint* print, int page, bool atTop, int defaultSet) {
    int set = 0, variant = 0;
    print->GetFont(set, variant);
    if (defaultSet < 0 || !atTop)
        return;
    const int y = print->GetY();
    const HeFoEntry& header = g_HeFo.Data.Entry[HEFO_HEADER];
    // A block never loaded still gives the page its (empty) header line.
    print->SelectFont(defaultSet, g_HeFo.bLoaded ? header.iStyle : 0);
    // Alignment 1 becomes the print flag 1 and alignment 2 the flag 4; other values print at the
    // left.
    const int flags = !g_HeFo.bLoaded ? 0 : header.iAlign == 1 ? 1 : header.iAlign == 2 ? 4 : 0;
    print->PrintText(g_HeFo.bLoaded ? g_HeFo.Text(HEFO_HEADER) : CString(), flags);
    if (page > 1) {
        print->SetY(y);
        CString number;
        number.Format(u"Стр. %d", page);
        print->PrintText(number, 4);
    }
    print->PrintRule();
    print->SkipLines(1);
    print->SelectFont(set, variant);
}

void SetHeFoPageCallback(CPrivatePrint& print, int defaultSet) {
    // The default set is captured by value, since the callback runs after this call has returned.
    print.SetPageCallback(
        [defaultSet](CPrivatePrint* p, int page, bool atTop) { PrintPageHeader(p, page, atTop, defaultSet); });
}

void PrintHeadLines(CPrivatePrint* print, int textSet, int headingSet, bool headings) {
    const int first = headings ? HEFO_FIRST_HEADING : HEFO_FIRST_SIGNATURE;
    const int last = headings ? HEFO_LAST_HEADING : HEFO_LAST_SIGNATURE;
    for (int k = first; k <= last; ++k) {
        const CString text = g_HeFo.Text(k);
        // An empty entry takes no height, so entries 1 and 3 filled alone print one after the
        // other.
        if (text.IsEmpty())
            continue;
        const HeFoEntry& e = g_HeFo.Data.Entry[k];
        const bool heading = e.iStyle == 2 || e.iStyle == 3;
        print->SelectFont(heading ? headingSet : textSet, e.iStyle);
        print->PrintText(text, e.iAlign == 1 ? 1 : e.iAlign == 2 ? 4 : 0);
        if (heading)
            print->SkipPoints(2);
    }
}

void SetHeFoGlobals(const CGlobals* g) { s_globals = g; }

// ---- the report frame's hooks -------------------------------------------------

void ReportLoadHeFo() {
    if (!g_HeFo.bLoaded)
        LoadHeFo(s_globals);
}

void ReportPageHeader(CPrivatePrint* print, int page, bool top) {
    if (print)
        PrintPageHeader(print, page, top, print->DefaultFontSet());
}

void ReportHeadLines(CPrivatePrint* print, int fontFixed, int fontProp, bool signatures) {
    // The hook's flag asks for signatures and PrintHeadLines' flag for headings, hence the
    // negation.
    if (print)
        PrintHeadLines(print, fontFixed, fontProp, !signatures);
}
