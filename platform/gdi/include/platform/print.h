// Printer device contexts: pages drawn with the ordinary drawing functions
// become a PDF file; a job for a named printer is handed to CUPS (lp).
//
// The printer is A4 at 300 dpi. The printable area leaves a margin of
// PRINTER_MARGIN pixels (50 px, about 4.2 mm) on every side:
//   PHYSICALWIDTH x PHYSICALHEIGHT = 2480 x 3508, PHYSICALOFFSETX/Y = 50,
//   HORZRES x VERTRES = 2380 x 3408, LOGPIXELSX/Y = 300.
// Device point (0,0) is the top-left corner of the printable area.
#pragma once

#include <platform/dc.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#define ERROR_INVALID_PRINTER_NAME 1801L
#define ERROR_PRINT_CANCELLED 63L

constexpr int SP_ERROR = -1;

struct DOCINFOW {  // declared in dc.h
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;    // a file to print to, or null for the printer
    LPCWSTR lpszDatatype;
    DWORD fwType;
};
using DOCINFO = DOCINFOW;
using LPDOCINFO = DOCINFOW*;


namespace q5 {

constexpr int PRINTER_DPI = 300;
constexpr int PRINTER_PAGE_WIDTH = 2480;   // A4, 210 mm
constexpr int PRINTER_PAGE_HEIGHT = 3508;  // A4, 297 mm
constexpr int PRINTER_MARGIN = 50;

// A printer context whose jobs are written to pdfPath (a Linux path) unless
// StartDoc names another output file.
HDC CreatePrinterDC(const std::string& pdfPath);

// The printer names CUPS knows (lpstat -e); empty when CUPS is unreachable.
std::vector<std::string> ListPrinters();

// The layer's own printer, there on every machine: it writes each job to a
// PDF file. CreateDC by this name gives its context; a job that StartDoc
// does not send to a file of its own asks for one through the chooser (the
// print dialog's module installs one that shows the save dialog). No CUPS
// name has a blank, so this one never hides a real printer.
constexpr char16_t kPdfPrinterName[] = u"Файл PDF";
bool IsPdfPrinter(std::u16string_view name);
// Answers the Linux path of the PDF to write, or "" when the user cancels.
using PdfFileChooser = std::function<std::string()>;
// Installs the chooser (an empty one removes it); answers the one before.
PdfFileChooser SetPdfFileChooser(PdfFileChooser chooser);

} // namespace q5

// driver null or "WINSPOOL"; device the printer's name (kPdfPrinterName or
// a CUPS name). A name that is empty or that neither knows fails with
// ERROR_INVALID_PRINTER_NAME.
HDC CreateDC(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* init);

// Job functions: StartDoc answers a job id (> 0); all answer SP_ERROR (or a
// value <= 0) on failure with GetLastError set.
int StartDoc(HDC dc, const DOCINFOW* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
