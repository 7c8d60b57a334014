// Test aid: the words of a PDF with their places, as pdftotext -bbox reads
// them (poppler-utils).
#pragma once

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

} // namespace q5::test
