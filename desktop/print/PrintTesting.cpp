/*
 * Runs pdftotext on a PDF and cuts the page sizes, word boxes and word texts out of its output
 * with plain string searches, so a test can look up printed words by text and place. A second part
 * hooks the modal dialogs, so that a print run picks a printer and a file name without a user. A
 * test sets the hook before it prints and reads the file afterwards.
 */
#include "PrintTesting.h"

#include <platform/commdlg.h>
#include <platform/ui.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace q5::test {

// The pointer leads into words, so it holds only as long as that vector is not changed.
const PdfWord* PdfPage::Find(const std::string& text) const {
    for (const PdfWord& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

std::string PdfPage::Text() const {
    std::string out;
    for (const PdfWord& w : words)
        out += (out.empty() ? "" : " ") + w.text;
    return out;
}

namespace {

std::string Unescape(std::string s) {
    // The ampersand entity comes last: "&amp;lt;" must end as the text "&lt;", and replacing it
    // first would turn it into "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + 1))
            s.replace(p, std::string(from).size(), to);
    return s;
}

// The number of the attribute NAME="..." in a tag, 0 without it.
double Attribute(const std::string& tag, const std::string& name) {
    // The blank before the name keeps a search from matching the tail of a longer attribute name.
    // The 3 added below skips that blank, the equals sign and the opening quote.
    const std::size_t at = tag.find(" " + name + "=\"");
    return at == std::string::npos ? 0.0 : std::strtod(tag.c_str() + at + name.size() + 3, nullptr);
}

} // namespace

std::vector<PdfPage> ReadPdfWords(const std::string& pdfPath) {
    char name[] = "/tmp/q5-pdfwords-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return {};
    close(fd);
    const std::string command = "pdftotext -enc UTF-8 -bbox '" + pdfPath + "' '" + name + "' 2>/dev/null";
    std::vector<PdfPage> pages;
    // When the command fails, the list stays empty; the temporary file is removed either way.
    if (std::system(command.c_str()) == 0) {
        std::stringstream all;
        all << std::ifstream(name).rdbuf();
        const std::string html = all.str();
        // pdftotext's bounding-box page: <page width=".." height=".."> with
        // <word xMin=".." yMin=".." xMax=".." yMax="..">text</word> inside.
        for (std::size_t at = html.find("<page "); at != std::string::npos; at = html.find("<page ", at)) {
            const std::size_t tagEnd = html.find('>', at);
            const std::size_t end = html.find("</page>", at);
            if (tagEnd == std::string::npos)
                break;
            const std::string tag = html.substr(at, tagEnd - at);
            PdfPage p;
            p.width = Attribute(tag, "width");
            p.height = Attribute(tag, "height");
            // A page without its closing tag is read to the end of the text, and the loop stops
            // after it.
            const std::string inside = html.substr(tagEnd + 1, end == std::string::npos ? end : end - tagEnd - 1);
            for (std::size_t w = inside.find("<word "); w != std::string::npos; w = inside.find("<word ", w)) {
                const std::size_t wEnd = inside.find('>', w);
                const std::size_t close = inside.find("</word>", w);
                if (wEnd == std::string::npos || close == std::string::npos || close < wEnd)
                    break;
                const std::string wTag = inside.substr(w, wEnd - w);
                p.words.push_back(PdfWord{Attribute(wTag, "xMin"), Attribute(wTag, "yMin"), Attribute(wTag, "xMax"),
                                          Attribute(wTag, "yMax"), Unescape(inside.substr(wEnd + 1, close - wEnd - 1))});
                w = close;
            }
            pages.push_back(std::move(p));
            if (end == std::string::npos)
                break;
            at = end;
        }
    }
    std::remove(name);
    return pages;
}

void ChoosePdfPrinter(const std::u16string& file, std::function<void(HWND)> onPrintDialog) {
    // The hook runs after this function has returned, so it holds copies of the file name and the
    // callback.
    q5::ui::SetModalHook([file, onPrintDialog](HWND d, UINT id) {
        if (id == q5::ui::kFileDialogTemplate) {
            ::SetDlgItemText(d, edt1, file.c_str());
            ::SendMessage(d, WM_COMMAND, IDOK, 0);
            return;
        }
        if (onPrintDialog)
            onPrintDialog(d);
        // The last entry of the printer list is taken: of three entries, index 2.
        HWND list = ::GetDlgItem(d, cmb4);
        ::SendMessage(list, CB_SETCURSEL, ::SendMessage(list, CB_GETCOUNT, 0, 0) - 1, 0);
        ::SendMessage(d, WM_COMMAND, IDOK, 0);
    });
}

} // namespace q5::test
