/*
 * Turns the fields of the editor's form into the mark-up of one block in the 8-bit code page.
 * BuildBlock is the entry: for picture kinds it first puts out the A entries of the lines, then
 * the main entry with its tag and text. Nothing is kept between calls, and a refusal comes back as
 * a code that BuildBlockMessage puts into words.
 */
#include "PartBlock.h"

#include <platform/codepage.h>

#include <cstdio>

void AppendField(std::string& out, const CString& piece) {
    std::string bytes = q5::ToCp1251(std::u16string_view(piece.GetString(), size_t(piece.GetLength())));
    // Only line ends at the tail are cut; those inside the piece stay.
    while (!bytes.empty() && (bytes.back() == '\r' || bytes.back() == '\n'))
        bytes.pop_back();
    out += bytes;
}

std::string WriteLineEntry(const tagImageLine& line) {
    std::string out = "<\\A";
    // The flags go out as one character: 2 becomes '2', 5 becomes '5'.
    out.push_back(char(line.nFlags + '0'));
    const int points[4][2] = {{line.nBegX, line.nBegY},
                              {line.nMid1X, line.nMid1Y},
                              {line.nMid2X, line.nMid2Y},
                              {line.nEndX, line.nEndY}};
    char buffer[48];
    for (const auto& p : points) {
        std::snprintf(buffer, sizeof buffer, " %d,%d;", p[0], p[1]);
        out += buffer;
    }
    if (RGB(line.nRed, line.nGreen, line.nBlue) != IMAGE_LINE_DEFAULT_COLOR) {
        std::snprintf(buffer, sizeof buffer, " %d;%d;%d", line.nRed, line.nGreen, line.nBlue);
        out += buffer;
    }
    out += "/>";
    out += line.strLabel;
    out += "\r\n";
    return out;
}

BuildResult BuildBlock(const CBlockFields& fields, std::string& out) {
    const bool picture = fields.cKind == 'I' || fields.cKind == 'L';
    const bool link = fields.cKind == 'P' || fields.cKind == 'L';
    if (fields.cKind == 'I' && fields.strPicture.IsEmpty())
        return BUILD_NO_PICTURE;
    std::string text;
    if (picture)
        for (const auto& line : fields.lines)
            text += WriteLineEntry(line);
    text += "<\\";
    text.push_back(fields.cKind);
    text.push_back(fields.cStyle);
    text.push_back(' ');
    if (picture) {
        AppendField(text, fields.strPicture);
        text.push_back(';');
    }
    if (link && !fields.strLink.IsEmpty())
        AppendField(text, fields.strLink);
    // The gap is the third field of the tag, so picture "a" and gap 12 without a link give
    // "a;;12".
    if (picture && !fields.strGap.IsEmpty()) {
        text.push_back(';');
        AppendField(text, fields.strGap);
    }
    text += "/>";
    if (!fields.strText.IsEmpty())
        AppendField(text, fields.strText);
    else
        text.push_back(' ');
    text += "\r\n";
    const bool fits = text.size() <= size_t(MAX_BLOCK_CHARS);
    // The text is handed over even when it is too long, since the caller takes its length for the
    // message.
    out = std::move(text);
    return fits ? BUILD_OK : BUILD_TOO_LONG;
}

CString BuildBlockMessage(BuildResult result, size_t nLength) {
    CString msg;
    if (result == BUILD_NO_PICTURE)
        msg = u"Для типа I необходим рисунок";
    else if (result == BUILD_TOO_LONG)
        msg.Format(u"Слишком длинный блок (%d>%d) ", int(nLength), MAX_BLOCK_CHARS);
    return msg;
}
