// Fuzzes appending a report to an existing file: the input's first byte says
// how much of the rest is the old file; the remaining bytes are texts to
// write. The report never writes before the first "</body" (the old end
// when there is none), so the bytes before it stay as they were, and the
// file ends with exactly one body end after them.
#include "HtmlWriter.h"

#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static q5::test::TempRoots roots;
    static const std::string path = q5::MapPath(u"C:\\report.html");
    if (size == 0)
        return 0;
    const std::size_t oldSize = std::min<std::size_t>(std::size_t(data[0]) * 8, size - 1);
    const std::string old(reinterpret_cast<const char*>(data + 1), oldSize);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << old;
    }
    const std::size_t kept = std::min(old.find("</body"), old.size());

    CPMHTML html;
    if (!html.Open(u"C:\\report.html"))
        std::abort();
    // The rest in pieces: each byte pair a UTF-16 character, a zero ends a piece.
    std::u16string piece;
    int step = 0;
    auto flush = [&] {
        switch (step++ % 4) {
        case 0: html.WriteText(piece.c_str(), piece.size() % 6, int(piece.size() % 7), 0); break;
        case 1: html.LineBreaks(int(piece.size() % 3)); break;
        case 2: html.WritePreLine(piece.c_str()); break;
        default: {
            html.BeginTable(2, 1, 2);
            const CString cells[2] = {CString(piece.c_str()), CString(u"x")};
            html.TableRow(cells);
            html.EndTable();
        }
        }
        piece.clear();
    };
    for (std::size_t i = 1 + oldSize; i + 1 < size; i += 2) {
        const char16_t c = char16_t(data[i] | data[i + 1] << 8);
        if (c == 0)
            flush();
        else
            piece += c;
    }
    flush();
    html.Close();
    if (html.WriteFailed())
        std::abort();

    std::ifstream in(path, std::ios::binary);
    const std::string now{std::istreambuf_iterator<char>(in), {}};
    if (now.size() < kept || now.compare(0, kept, old, 0, kept) != 0)
        std::abort();
    static const std::string end = "\r\n</body>\r\n\r\n</html>\r\n";
    if (now.size() < end.size() || now.compare(now.size() - end.size(), end.size(), end) != 0)
        std::abort();
    return 0;
}
