// The help program's small helpers: files and folders, a text at a point,
// one key of a key/value file, and telling the user about errors.
#pragma once

#include <platform/base.h>
#include <platform/gdi.h>
#include <platform/kernel.h>

#include <cstdint>
#include <string>
#include <vector>

// Sent to the main window before the program ends for lack of memory.
constexpr UINT WM_FATAL_ERROR = 1078;

// The file's size (low 32 bits); 0 for a folder, for nothing and for an
// empty file.
DWORD FileExists(const CString& strPath);
// The same with all 64 bits of the size.
ULONGLONG FileSize(const CString& strPath);
// True when the path, with one trailing backslash cut, is a folder.
bool FolderExists(const CString& strPath);
// The folders MyCreateDirectory walks through, in order: every prefix up to
// a later backslash (after "X:\", or after the server of a path that
// begins with a backslash); none for a backslash path shorter than 4
// characters or without a backslash from position 4 on.
std::vector<CString> DirectoryPrefixes(const CString& strPath);
// Creates the missing folders of the path (its last part only when the path
// ends with a backslash); false after a reported failure.
bool MyCreateDirectory(const CString& strPath);
// The file's size, or INVALID_FILE_SIZE when it cannot be opened or measured.
DWORD GetFileLength(const CString& strPath);
// Draws the first nCount characters (all when nCount < 1) with their top
// left corner at x, y.
void PMTextOut(CDC* pDC, int x, int y, const CString& strText, int nCount);
// The value in decimal ("-" for negatives); answers the number of
// characters written (at most 20 and the terminator).
int SWprintf_i(TCHAR* pszOut, int64_t nValue);
// The value of the key in the key/value file, or the default. bUpper
// upper-cases text and key (every code-page 1251 letter), so the value
// comes back upper-cased.
void ReadFileString(bool bUpper, const char* pszKey, const CString& strFile, const CString& strDefault,
                    CString& strOut);
// A key/value file read once for many keys (the index's part keys), with
// ReadFileString's answers.
class CKeyValueFile {
public:
    // False, after telling the user as ReadFileString does, when the file
    // cannot be opened.
    bool Open(const CString& strFile);
    CString Read(bool bUpper, const char* pszKey, const CString& strDefault) const;

private:
    std::string m_text;
};
// Tells the main window, says "Memory problem" and ends with exit code 8.
[[noreturn]] void ExitOnMemoryProblem();
// "Error:" + the exception's text + " " + the context, with the main
// window's title as caption.
void ExceptionMessage(const CException& e, const CString& strContext);
// The system's text of the code + " " + the context; nothing for code 0.
void MyFormatMessage(DWORD dwError, const CString& strContext);
