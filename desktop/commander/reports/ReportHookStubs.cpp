// The least bodies of the report hooks: each is replaced by the piece that
// owns it (the settings report, the headers and footers, the browser).
#include "ReportHooks.h"

#include <PrivatePrint.h>

void ReportLoadHeFo() {}

void ReportPageHeader(CPrivatePrint* print, int page, bool top) {
    // Only the page number, from page 2, until the running header lands.
    if (!print || !top || page < 2)
        return;
    CString number;
    number.Format(u"Стр. %d", page);
    print->PrintText(number, 4);
    print->SkipLines(1);
}

void ReportHeadLines(CPrivatePrint*, int, int, bool) {}

void ShowHeadFootEditor(CWnd*, CGlobals*) {}

void ShowReportsBrowser(CWnd*, CGlobals*) {}
