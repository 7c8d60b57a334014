// What the report frame calls in the report pieces built beside it: the
// page headers and footers with their editor and the reports browser, each
// answered by the piece that owns it.
#pragma once

#include <platform/base.h>

class CGlobals;
class CPrivatePrint;
class CWnd;

// Loads the page header and footer block when it is not loaded yet.
void ReportLoadHeFo();
// The page callback of every report (running header; "Стр. N" from page 2).
void ReportPageHeader(CPrivatePrint* print, int page, bool top);
// The heading lines (signatures false) or the signature lines (true).
void ReportHeadLines(CPrivatePrint* print, int fontFixed, int fontProp, bool signatures);

// Commands 32847 (the header and footer editor) and 32851 (the reports
// browser) of the main window.
void ShowHeadFootEditor(CWnd* parent, CGlobals* globals);
void ShowReportsBrowser(CWnd* parent, CGlobals* globals);

