// The HTML report writer and its file stream.
#include "HtmlWriter.h"

#include "CL.h"
#include "ReportCommit.h"

#include <platform/codepage.h>
#include <platform/kernel.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::string_view CRLF = "\r\n";

std::u16string Num(long long value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

// ---- CWriteStreamOnFile -------------------------------------------------

CWriteStreamOnFile::~CWriteStreamOnFile() {
    Close();
}

namespace {
constexpr std::size_t kStreamBlock = 64 * 1024;
constexpr std::string_view kAppendBodyEnd = "</body";
// The blocks in which the end is looked for, and the head copied.
constexpr std::size_t kAppendScanBlock = 1u << 20;

// Copies the first length bytes of from (read from its position) to to, in
// blocks; 0 or the error of the call that failed.
DWORD CopyAppendHead(HANDLE from, HANDLE to, ULONGLONG length) {
    std::string block;
    for (ULONGLONG done = 0; done < length;) {
        const DWORD want = DWORD(std::min<ULONGLONG>(length - done, kAppendScanBlock));
        block.resize(want);
        DWORD read = 0, written = 0;
        if (!ReadFile(from, block.data(), want, &read, nullptr))
            return GetLastError() ? GetLastError() : DWORD(ERROR_READ_FAULT);
        if (read != want)
            return ERROR_READ_FAULT;
        if (!WriteFile(to, block.data(), want, &written, nullptr))
            return GetLastError() ? GetLastError() : DWORD(ERROR_WRITE_FAULT);
        if (written != want)
            return ERROR_WRITE_FAULT;
        done += want;
    }
    return 0;
}
} // namespace

DWORD CWriteStreamOnFile::SendHead() {
    if (m_hHeadFrom == INVALID_HANDLE_VALUE)
        return 0;
    LARGE_INTEGER start{};
    DWORD error = SetFilePointerEx(m_hHeadFrom, start, nullptr, FILE_BEGIN)
                      ? 0
                      : (GetLastError() ? GetLastError() : DWORD(ERROR_READ_FAULT));
    if (!error)
        error = CopyAppendHead(m_hHeadFrom, m_hFile, m_nHeadLength);
    CloseHandle(m_hHeadFrom);
    m_hHeadFrom = INVALID_HANDLE_VALUE;
    if (error)
        m_bFailed = true;
    return error;
}

DWORD CWriteStreamOnFile::SendBuffer() {
    if (const DWORD error = SendHead()) {
        m_buffer.clear();
        return error;
    }
    if (m_buffer.empty())
        return 0;
    DWORD done = 0;
    const BOOL ok = WriteFile(m_hFile, m_buffer.data(), DWORD(m_buffer.size()), &done, nullptr);
    const DWORD error = ok ? (done == m_buffer.size() ? 0 : DWORD(ERROR_WRITE_FAULT)) : GetLastError();
    m_buffer.clear();
    if (error)
        m_bFailed = true;
    return error;
}

DWORD CWriteStreamOnFile::WriteStream(const char* bytes, int length, DWORD* written) {
    if (written)
        *written = 0;
    if (!IsOpen())
        return ERROR_INVALID_HANDLE;
    if (length < 0)
        length = bytes ? int(std::strlen(bytes)) : 0;
    if (length == 0)
        return 0;
    m_buffer.append(bytes, std::size_t(length));
    if (written)
        *written = DWORD(length);
    return m_buffer.size() >= kStreamBlock ? SendBuffer() : 0;
}

DWORD CWriteStreamOnFile::FlushStream() {
    if (!IsOpen())
        return ERROR_INVALID_HANDLE;
    if (const DWORD error = SendBuffer())
        return error;
    return FlushFileBuffers(m_hFile) ? 0 : GetLastError();
}

DWORD CWriteStreamOnFile::Create(LPCTSTR name) {
    Close();
    // Within a report the file is made under a temporary name, and takes its
    // own when the whole report is written; it is made new, so nothing that
    // stood at that name (a link to nothing either) is written through.
    CReportCommit* commit = CReportCommit::Active();
    m_hFile = commit ? commit->CreateNewFile(name, FILE_SHARE_READ)
                     : CreateFile(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
    if (!IsOpen())
        return GetLastError();
    m_bAppend = false;
    m_bFailed = false;
    return 0;
}

DWORD CWriteStreamOnFile::OpenAppend(LPCTSTR name) {
    Close();
    // A report is never appended through a link to a file elsewhere.
    if (ReportEntryIsLink(name))
        return CReportCommit::kLinkError;
    HANDLE file = CreateFile(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    // Within a report the file is not written: its bytes up to the end go
    // into a new file, followed by what the report appends, that replaces
    // it when the whole report is in place (and only while it is the file
    // as opened here), so a report that fails leaves it as it was, and one
    // another writer changed meanwhile is never cut back or overwritten.
    CReportCommit* commit = CReportCommit::Active();
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (commit && (copy = commit->CreateReplacement(name, file, FILE_SHARE_READ)) == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        return error ? error : DWORD(ERROR_WRITE_FAULT);
    }
    auto fail = [&](DWORD error) {
        CloseHandle(file);
        if (copy != INVALID_HANDLE_VALUE) {
            CloseHandle(copy);
            DeleteFile(commit->TemporaryOf(name));
        }
        return error ? error : DWORD(ERROR_READ_FAULT);
    };
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size))
        return fail(GetLastError());
    // The first "</body" is looked for block by block: a large file costs
    // its reading, never its size in memory.
    const ULONGLONG length = ULONGLONG(size.QuadPart);
    ULONGLONG position = length, offset = 0;
    std::string block;
    std::size_t carried = 0; // bytes of the block before offset, kept for a match across blocks
    while (offset < length) {
        const DWORD want = DWORD(std::min<ULONGLONG>(length - offset, kAppendScanBlock));
        block.resize(carried + want);
        DWORD read = 0;
        if (!ReadFile(file, block.data() + carried, want, &read, nullptr))
            return fail(GetLastError());
        if (read != want)
            return fail(ERROR_READ_FAULT);
        const std::size_t at = block.find(kAppendBodyEnd);
        if (at != std::string::npos) {
            position = offset - carried + at;
            break;
        }
        offset += want;
        carried = std::min(block.size(), kAppendBodyEnd.size() - 1);
        block.erase(0, block.size() - carried);
    }
    if (copy != INVALID_HANDLE_VALUE) {
        // The head is copied with the first bytes written (at the latest on
        // closing), so that the files are written in the order the report
        // writes them; the file stays open (and shared for reading only)
        // till then.
        m_hFile = copy;
        m_hHeadFrom = file;
        m_nHeadLength = position;
        m_bAppend = false;
        m_bFailed = false;
        return 0;
    }
    LARGE_INTEGER at{};
    at.QuadPart = LONGLONG(position);
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
        return fail(GetLastError());
    m_hFile = file;
    m_bAppend = true;
    m_bFailed = false;
    return 0;
}

DWORD CWriteStreamOnFile::Close() {
    if (!IsOpen())
        return 0;
    DWORD error = SendBuffer();
    // What follows the new end of an appended file is the old end or a tail
    // another program left: it goes, unless the append failed.
    if (m_bAppend && !error && !m_bFailed && !SetEndOfFile(m_hFile))
        error = GetLastError();
    if (!CloseHandle(m_hFile) && !error)
        error = GetLastError();
    if (m_hHeadFrom != INVALID_HANDLE_VALUE) { // a head not sent: the write failed before
        CloseHandle(m_hHeadFrom);
        m_hHeadFrom = INVALID_HANDLE_VALUE;
    }
    m_hFile = INVALID_HANDLE_VALUE;
    m_bAppend = false;
    return error;
}

DWORD CPMHTML::WriteError() const {
    return m_bWriteFailed && !m_dwWriteError ? DWORD(ERROR_WRITE_FAULT) : m_dwWriteError;
}

bool ReportFileHasBytes(LPCTSTR path) {
    WIN32_FIND_DATAW fd{};
    HANDLE h = path && *path ? ::FindFirstFileW(path, &fd) : INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE)
        return false;
    ::FindClose(h);
    // The whole length: a file of a multiple of 4 GiB is no empty one.
    return !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && (fd.nFileSizeLow != 0 || fd.nFileSizeHigh != 0);
}

// ---- CPMHTML ------------------------------------------------------------

CPMHTML::CPMHTML() = default;

CPMHTML::~CPMHTML() {
    Close();
}

void CPMHTML::PutAscii(std::string_view text) {
    if (!m_pStream || text.empty())
        return;
    DWORD written = 0;
    const DWORD error = m_pStream->WriteStream(text.data(), int(text.size()), &written);
    if (error != 0 || written != text.size()) {
        if (!m_bWriteFailed)
            m_dwWriteError = error ? error : DWORD(ERROR_WRITE_FAULT);
        m_bWriteFailed = true;
    }
}

bool CPMHTML::AppendConverted(std::u16string_view input, std::string& out) {
    // Plain ASCII (the digits of table cells) is the same in the code page.
    if (std::all_of(input.begin(), input.end(), [](char16_t c) { return c < 0x80; })) {
        out.append(input.begin(), input.end());
        return true;
    }
    // A character beyond the 16-bit range is one character outside the code
    // page: one "?", not one for each half of its surrogate pair.
    auto high = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    auto low = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    std::u16string joined;
    std::u16string_view text = input;
    if (std::any_of(input.begin(), input.end(), high)) {
        joined.reserve(input.size());
        for (std::size_t i = 0; i < input.size(); ++i) {
            const bool pair = high(input[i]) && i + 1 < input.size() && low(input[i + 1]);
            joined += pair ? char16_t(0xFFFD) : input[i];
            i += pair ? 1 : 0;
        }
        text = joined;
    }
    const int length = int(text.size());
    const int bytes = WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return false;
    const std::size_t at = out.size();
    out.resize(at + std::size_t(bytes));
    if (WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), length, out.data() + at, bytes, nullptr, nullptr) !=
        bytes) {
        out.resize(at);
        return false;
    }
    return true;
}

void CPMHTML::Put(std::u16string_view input) {
    if (!m_pStream || input.empty())
        return;
    std::string converted;
    if (!AppendConverted(input, converted)) {
        m_bWriteFailed = true;
        return;
    }
    PutAscii(converted);
}

bool CPMHTML::Open(LPCTSTR fileName, LPCTSTR title) {
    if (m_pStream)
        return true;
    m_strFileName = fileName;
    if (m_strFileName.Find(u".html") < 0 && m_strFileName.Find(u".htm") < 0)
        m_strFileName += u".html";
    m_bWriteFailed = false;
    m_dwWriteError = 0;
    m_dwOpenError = 0;

    auto* stream = new CWriteStreamOnFile;
    const bool append = ReportFileHasBytes(m_strFileName);
    const DWORD error = append ? stream->OpenAppend(m_strFileName) : stream->Create(m_strFileName);
    if (error != 0) {
        delete stream;
        m_dwOpenError = error;
        return false;
    }
    m_pStream = stream;
    if (append) {
        PutAscii("\r\n<br><br>\r\n");
    } else {
        m_nFont = 0;
        m_nStyle = 0;
        PutAscii("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.1 Final//RU  \"><META \"charset=Windows-1251\"><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">");
        PutAscii("\r\n<html>\r\n\r\n<head>\r\n\r\n<title>\r\n");
        Put(title ? std::u16string_view(title) : std::u16string_view(u"Zentor Q-5 Report"));
        PutAscii("\r\n</title>\r\n\r\n</head>\r\n<br>");
        PutAscii("\r\n<body TEXT=#000000 bgColor=\"#ffffff\">\r\n");
    }
    m_nColumns = 0;
    SetPalette(0xFFFFFF, 0x00FFFF, 0x0000F0, 0x00C000, 0x800000, 0xC0C0C0);
    return true;
}

void CPMHTML::Close() {
    if (!m_pStream)
        return;
    PutAscii("\r\n</body>\r\n\r\n</html>\r\n");
    if (m_nColumns > 0)
        EndTable();
    if (const DWORD error = m_pStream->Close()) {
        if (!m_bWriteFailed)
            m_dwWriteError = error;
        m_bWriteFailed = true;
    }
    delete m_pStream;
    m_pStream = nullptr;
}

void CPMHTML::SetPalette(COLORREF c0, COLORREF c1, COLORREF c2, COLORREF c3, COLORREF c4, COLORREF c5) {
    const COLORREF colours[6] = {c0, c1, c2, c3, c4, c5};
    static constexpr char hex[] = "0123456789abcdef";
    for (int i = 0; i < 6; ++i) {
        CString text(u'#');
        for (int shift : {0, 8, 16}) { // red, green, blue
            const unsigned byte = (colours[i] >> shift) & 0xFF;
            text += char16_t(hex[byte >> 4]);
            text += char16_t(hex[byte & 0xF]);
        }
        m_Palette[i] = text;
    }
}

const CString& CPMHTML::PaletteText(int index) const {
    // An index outside the palette takes its first colour rather than
    // reading past it.
    return m_Palette[index >= 0 && index < 6 ? index : 0];
}

void CPMHTML::BeginFont(int textColour) {
    if (m_nStyle == 1 || m_nStyle == 3)
        PutAscii("<b>");
    std::u16string tag = u"<font";
    if (m_nFont == 2)
        tag += u" face=\"Courier new\"";
    if (m_nStyle == 2 || m_nStyle == 3)
        tag += u" size=\"+1\"";
    else if (m_nFont == 2)
        tag += u" size=\"-1\"";
    tag += u" color=\"";
    tag += textColour != 0 ? PaletteText(textColour).Str() : std::u16string(u"#000000");
    tag += u"\">";
    Put(tag);
}

void CPMHTML::EndFont() {
    PutAscii("</font>");
    if (m_nStyle == 1 || m_nStyle == 3)
        PutAscii("</b>");
}

void CPMHTML::WriteText(LPCTSTR text, int flags, int textColour, int backColour) {
    if (m_bInPre) {
        WritePreLine(text);
        return;
    }
    const char16_t* alignment = u"left";
    if (flags & 1)
        alignment = u"center";
    if (flags & 4)
        alignment = u"right";
    BeginFont(textColour);
    PutAscii("<table border=\"0\"><tr>");
    BeginFont(textColour);
    Put(u"<td ALIGN=\"" + std::u16string(alignment) + u"\" BGCOLOR=" + PaletteText(backColour).Str() + u">");
    if (text && *text) {
        Put(text);
        PutAscii("</td>");
    }
    EndFont();
    PutAscii("</tr></table>");
    EndFont();
}

void CPMHTML::LineBreaks(int count) {
    for (int i = 0; i < count; ++i)
        PutAscii("<br>");
}

void CPMHTML::BeginPre() {
    if (m_bInPre)
        return;
    PutAscii("\r\n<pre>\r\n");
    m_bInPre = 1;
}

void CPMHTML::EndPre() {
    if (!m_bInPre)
        return;
    PutAscii("\r\n</pre>\r\n");
    m_bInPre = 0;
}

void CPMHTML::WritePreLine(LPCTSTR text) {
    if (text)
        Put(text);
    PutAscii(CRLF);
}

void CPMHTML::BeginTable(int columns, int border, int padding) {
    m_nColumns = columns;
    Put(u"<table cellpadding=" + Num(padding) + u" border=\"" + Num(border) + u"\">");
}

void CPMHTML::TableCaption(LPCTSTR text, int level) {
    std::u16string piece = u"<CAPTION>";
    if (level != 0)
        piece += u"<H" + Num(7 - level) + u">";
    if (text)
        piece += text;
    if (level != 0)
        piece += u"</H" + Num(7 - level) + u">";
    piece += u"</CAPTION>";
    Put(piece);
}

void CPMHTML::TableHead(const CString* texts) {
    PutAscii("<THEAD><TR>");
    for (int i = 0; texts && i < m_nColumns; ++i) {
        PutAscii("<TH>");
        if (m_bPreCells)
            PutAscii("<PRE>");
        Put(texts[i].Str());
        if (m_bPreCells)
            PutAscii("</PRE>");
        PutAscii("</TH>");
    }
    PutAscii("</TR></THEAD>");
}

void CPMHTML::BeginTableBody() {
    PutAscii("<TBODY>");
}

void CPMHTML::EndTableBody() {
    PutAscii("</TBODY>");
}

void CPMHTML::TableRow(const CString* texts, const int* alignments, const BYTE* backColours,
                       const BYTE* textColours) {
    // The row's bytes gathered and written once; a coloured text's font tags
    // go through the writer between the pieces.
    std::string& row = m_row;
    row.assign("<TR>");
    auto flush = [&]() {
        PutAscii(row);
        row.clear();
    };
    for (int i = 0; texts && i < m_nColumns; ++i) {
        row += "<TD";
        if (backColours) {
            row += " BGCOLOR=";
            AppendConverted(PaletteText(backColours[i]).Str(), row);
        }
        if (alignments)
            row += alignments[i] == 1 ? " ALIGN=CENTER" : alignments[i] == 2 ? " ALIGN=RIGHT" : " ALIGN=LEFT";
        row += ">";
        if (m_bPreCells)
            row += "<PRE>";
        if (textColours) {
            flush();
            BeginFont(textColours[i]);
            row += "\r\n<p>\r\n";
        }
        if (!AppendConverted(texts[i].Str(), row) && m_pStream)
            m_bWriteFailed = true;
        if (textColours) {
            row += "\r\n</p>\r\n";
            flush();
            EndFont();
        }
        if (m_bPreCells)
            row += "</PRE>";
        row += "</TD>";
    }
    row += "</TR>";
    flush();
}

void CPMHTML::EndTable() {
    m_nColumns = 0;
    PutAscii("</table>");
}

void CPMHTML::Image(LPCTSTR name, int width, int height, bool breaks, int spacing) {
    if (width > 640) {
        height = int((long long)height * 640 / width);
        width = 640;
    }
    const std::u16string alt = name ? std::u16string(name) : std::u16string();
    std::u16string attributes;
    if ((long long)width * height != 0) {
        attributes = u" WIDTH=\"" + Num(width) + u"\" HEIGHT=\"" + Num(height) + u"\" ALIGN=\"left\"";
        if (spacing != 0)
            attributes += u" HSPACE=\"" + Num(spacing) + u"\"";
        attributes += u" BORDER=\"0\" ALT=\"" + alt + u"\"";
    } else {
        attributes = u" ALIGN=\"left\" BORDER=\"0\" ALT=\"" + alt + u"\"";
    }
    if (breaks)
        PutAscii("<br>");
    PutAscii("<table border=\"0\">");
    Put(u"<img" + attributes + u" src=\"" + alt + u"\">");
    PutAscii("</table>");
    if (breaks)
        PutAscii("<br>");
}

// ---- Escapes ------------------------------------------------------------

void HtmlEscapeDivide(CString& text) {
    const int at = text.Find(char16_t(0x00F7));
    if (at < 0)
        return;
    text.Str().replace(std::size_t(at), 1, u"&divide;");
}

void HtmlEscapeDivide(LPTSTR buffer, std::size_t size) {
    if (!buffer || size == 0)
        return;
    // The text ends at its zero or, lacking one, at the end of the buffer.
    const std::size_t length = std::find(buffer, buffer + size, u'\0') - buffer;
    CString text(std::u16string_view(buffer, length));
    HtmlEscapeDivide(text);
    const std::size_t kept = std::min(std::size_t(text.GetLength()), size - 1);
    std::copy_n(text.GetString(), kept, buffer);
    buffer[kept] = u'\0';
}

CString HtmlEscapeMarkup(const CString& text) {
    std::u16string out;
    out.reserve(text.Str().size());
    for (char16_t c : text.Str()) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        default: out += c;
        }
    }
    return CString(std::move(out));
}
