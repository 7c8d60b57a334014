#include "PrintTesting.h"

#include <platform/commdlg.h>
#include <platform/ui.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace q5::test {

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
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + 1))
            s.replace(p, std::string(from).size(), to);
    return s;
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
    if (std::system(command.c_str()) == 0) {
        std::stringstream all;
        all << std::ifstream(name).rdbuf();
        const std::string html = all.str();
        static const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
        static const std::regex word(
            R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
        std::smatch m;
        std::string rest = html;
        while (std::regex_search(rest, m, page)) {
            PdfPage p;
            p.width = std::stod(m[1]);
            p.height = std::stod(m[2]);
            std::string body = m.suffix();
            const std::size_t end = body.find("</page>");
            std::string inside = body.substr(0, end);
            for (std::sregex_iterator it(inside.begin(), inside.end(), word), stop; it != stop; ++it)
                p.words.push_back(PdfWord{std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                                          std::stod((*it)[4]), Unescape((*it)[5])});
            pages.push_back(std::move(p));
            rest = end == std::string::npos ? std::string() : body.substr(end);
        }
    }
    std::remove(name);
    return pages;
}

void ChoosePdfPrinter(const std::u16string& file, std::function<void(HWND)> onPrintDialog) {
    q5::ui::SetModalHook([file, onPrintDialog](HWND d, UINT id) {
        if (id == q5::ui::kFileDialogTemplate) {
            ::SetDlgItemText(d, edt1, file.c_str());
            ::SendMessage(d, WM_COMMAND, IDOK, 0);
            return;
        }
        if (onPrintDialog)
            onPrintDialog(d);
        HWND list = ::GetDlgItem(d, cmb4);
        ::SendMessage(list, CB_SETCURSEL, ::SendMessage(list, CB_GETCOUNT, 0, 0) - 1, 0);
        ::SendMessage(d, WM_COMMAND, IDOK, 0);
    });
}

} // namespace q5::test
