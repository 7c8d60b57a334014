// Test aid: the words of a PDF with their places, as pdftotext -bbox reads
// them (poppler-utils).
#pragma once

#include <platform/wintypes.h>

#include <functional>
#include <string>
#include <vector>

namespace q5::test {

struct PdfWord {
    double xMin, yMin, xMax, yMax;  // points from the page's top-left corner
    std::string text;               // UTF-8
};

struct PdfPage {
    double width = 0, height = 0;
    std::vector<PdfWord> words;
    // The first word equal to text, or null.
    const PdfWord* Find(const std::string& text) const;
    // The page's words joined by blanks.
    std::string Text() const;
};

// The pages of the file; empty when it cannot be read.
std::vector<PdfPage> ReadPdfWords(const std::string& pdfPath);

// Scripts the next print dialogs: the layer's PDF printer is chosen and
// the save dialog given the file (a Windows path); onPrintDialog sees each
// print dialog first.
void ChoosePdfPrinter(const std::u16string& file, std::function<void(HWND)> onPrintDialog = {});

} // namespace q5::test
