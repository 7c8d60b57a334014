// The commander's HTML report writer: one report file in a small fixed HTML
// dialect (borderless one-cell tables for lines, PRE blocks, tables,
// pictures). Its bytes are fixed, since the reports browser, HTML editors and
// earlier reports (new ones are appended before their end) rely on them.
// Texts are written in the thread's ANSI code page (1251); a character
// outside it becomes "?". The writer's own texts are not escaped.
#pragma once

#include <platform/base.h>

#include <cstddef>
#include <string>
#include <string_view>

// The write stream over one file. Writes are gathered and go to the file in
// blocks (a report is made of many small pieces); a block that cannot be
// written is reported by the write that sends it or by Close. A stream opened
// to append cuts the file at the end of what it wrote when it is closed, so no
// stale tail stays.
class CWriteStreamOnFile {
public:
    CWriteStreamOnFile() = default;
    CWriteStreamOnFile(const CWriteStreamOnFile&) = delete;
    CWriteStreamOnFile& operator=(const CWriteStreamOnFile&) = delete;
    virtual ~CWriteStreamOnFile();

    // Writes length bytes (-1: up to the terminating zero); *written (when
    // given) receives the count. 0 or the last error.
    virtual DWORD WriteStream(const char* bytes, int length, DWORD* written);
    virtual DWORD FlushStream();

    // Creates the file anew (write access, shared for reading); within a
    // report under the temporary name CReportCommit gives. 0 or the error.
    DWORD Create(LPCTSTR name);
    // Opens an existing file so that writing starts at its first "</body"
    // (at its end when there is none), read block by block. Within a report
    // (CReportCommit) the file itself is not written: its bytes up to there
    // are copied, before the first bytes written, into the file that
    // replaces it at the commit, and writing goes on there. 0 or the error.
    DWORD OpenAppend(LPCTSTR name);
    // Closes the file (cutting an appended one at the write position).
    // 0 or the error.
    DWORD Close();
    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }

private:
    // Sends the gathered bytes (after the head still to be copied); 0 or
    // the error.
    DWORD SendBuffer();
    // Copies the head of the file a report appends to into its new file,
    // once; 0 or the error.
    DWORD SendHead();

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    // The file whose first m_nHeadLength bytes go first (within a report).
    HANDLE m_hHeadFrom = INVALID_HANDLE_VALUE;
    ULONGLONG m_nHeadLength = 0;
    bool m_bAppend = false;
    bool m_bFailed = false; // a block could not be written
    std::string m_buffer;
};

class CPMHTML {
public:
    CPMHTML();
    CPMHTML(const CPMHTML&) = delete;
    CPMHTML& operator=(const CPMHTML&) = delete;
    virtual ~CPMHTML();

    // Opens (or reopens to append) the report; ".html" is added to a name
    // holding neither ".html" nor ".htm". True when open for writing; false
    // leaves the writer closed and later calls write nothing.
    bool Open(LPCTSTR fileName, LPCTSTR title = nullptr);
    void Close();
    bool IsOpen() const { return m_pStream != nullptr; }
    // True when a write, the final cut or the close of the file since the
    // last Open failed (kept after Close, so a caller can tell "not saved").
    bool WriteFailed() const { return m_bWriteFailed; }
    // The system error of the first write that failed (ERROR_WRITE_FAULT
    // when there was none, as for a text outside the code page).
    DWORD WriteError() const;
    // The system error of the last Open that failed (0 after one that opened).
    DWORD OpenError() const { return m_dwOpenError; }
    const CString& FileName() const { return m_strFileName; }

    // Colours 0x00BBGGRR for the indexes 0..5.
    void SetPalette(COLORREF c0, COLORREF c1, COLORREF c2, COLORREF c3, COLORREF c4, COLORREF c5);
    const CString& PaletteText(int index) const;

    // Flags: bit 1 centres, bit 4 aligns right (and wins).
    void WriteText(LPCTSTR text, int flags = 0, int textColour = 0, int backColour = 0);
    void BeginFont(int textColour);
    void LineBreaks(int count);
    void BeginPre();
    void EndPre();
    void WritePreLine(LPCTSTR text);

    void BeginTable(int columns, int border, int padding);
    void TableCaption(LPCTSTR text, int level);
    void TableHead(const CString* texts);
    void BeginTableBody();
    void EndTableBody();
    // Alignments: 1 centre, 2 right, other values left.
    void TableRow(const CString* texts, const int* alignments = nullptr, const BYTE* backColours = nullptr,
                  const BYTE* textColours = nullptr);
    void EndTable();
    // A picture lying beside the report, named without its folder; wider than
    // 640 pixels it is scaled down to 640.
    void Image(LPCTSTR name, int width, int height, bool breaks, int spacing);
    // The report's own markup (a layout table around others), as it stands.
    void WriteMarkup(LPCTSTR markup) { Put(markup ? std::u16string_view(markup) : std::u16string_view()); }

    // Filled by the reports: font-set index (2 is the fixed-pitch face),
    // style (0 normal, 1 bold, 2 large, 3 large bold), cells in PRE.
    int m_nFont = 0;
    int m_nStyle = 0;
    BYTE m_bPreCells = 0;

private:
    void EndFont();
    void Put(std::u16string_view text);
    void PutAscii(std::string_view text);
    // Appends text in the code page; false when it cannot be converted.
    static bool AppendConverted(std::u16string_view text, std::string& out);
    // The bytes of one table row, written at once.
    std::string m_row;

    CWriteStreamOnFile* m_pStream = nullptr;
    CString m_strFileName;
    int m_nColumns = 0;
    BYTE m_bInPre = 0;
    bool m_bWriteFailed = false;
    DWORD m_dwWriteError = 0;
    DWORD m_dwOpenError = 0;
    CString m_Palette[6];
};

// True when the path names a file that is not empty (its whole length
// counted): such a report file is appended to, any other made anew.
bool ReportFileHasBytes(LPCTSTR path);

// Replaces the first division sign of the text by "&divide;".
void HtmlEscapeDivide(CString& text);
// The same in a buffer of size characters (with its terminating zero): a
// text without room for the longer form is cut to the buffer, never overrun.
void HtmlEscapeDivide(LPTSTR buffer, std::size_t size);
// A text taken from a session file with "&", "<" and ">" written as
// "&amp;", "&lt;" and "&gt;", so that it cannot add markup to a report.
CString HtmlEscapeMarkup(const CString& text);
