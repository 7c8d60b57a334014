// CL: the core library's general helpers, as static operations only.
//
// Files, folders, binary settings and key/value texts (CL_Files.cpp), file
// mappings and storage cards (CL_Files.cpp), packed times, session paths and
// number texts (CL_Time.cpp, CL_Format.cpp), memory check, messages, help and
// version texts (CL_Messages.cpp), colour marks and control layout
// (CL_Drawing.cpp). The bit helpers and the message names live in the files
// of their own owners.
#pragma once

#include <platform/base.h>
#include <platform/kernel.h>

// Requests to the main window, which the host program answers:
// WM_MESSAGE_BOX (wParam: MB_ style, lParam: a new[]'ed UTF-16 text that the
// receiver shows and delete[]s) and WM_FATAL_ERROR (the process is ending).
#ifndef WM_MESSAGE_BOX
#define WM_MESSAGE_BOX (WM_USER + 25)
#endif
#ifndef WM_FATAL_ERROR
#define WM_FATAL_ERROR (WM_USER + 54)
#endif

class CDC;
class CWnd;
class CButton;
class CStatic;
class CEdit;
class CScrollBar;

class CL {
public:
    CL& operator=(const CL&) { return *this; }

    // ---- Files ----------------------------------------------------------
    // Length (low 32 bits) of the first entry matching the path when it is a
    // file; 0 when nothing matches, for a folder and for an empty file.
    static DWORD FileExists(LPCTSTR path);
    // True when the path names a folder; one trailing backslash is ignored.
    static bool FolderExists(LPCTSTR path);
    // The file's length; 0xFFFFFFFF when it cannot be opened for reading.
    static DWORD GetFileLength(LPCTSTR path);
    // The little-endian 32-bit word at the offset; 0 when unreadable.
    static UINT GetFileUINT(LPCTSTR path, DWORD offset);
    // Sum (mod 2^32) of the lengths of all files below the folder.
    static DWORD GetFilesLengthSimple(LPCTSTR folder);
    // Cuts the file to length bytes when it is longer.
    static void SetEndOfFileByName(const CString* path, DWORD length, BYTE logSource, int argument);
    // True when there is no such file (or it is empty), else the deletion's result.
    static bool RemoveWithoutSaving(const CString* path);
    // The file as stored UTF-16 text, at most its first 30,000 characters
    // (the most a window shows of a comment; the rest is never read); text
    // unchanged when there is no file.
    static void ReadInfoFile(LPCTSTR path, CString& text);

    // ---- Folders --------------------------------------------------------
    // Creates every folder along the path that ends at a backslash.
    static bool MyCreateDirectory(LPCTSTR path);
    // Removes the folder, then each empty parent up to the root.
    static bool MyRemoveDirectory(LPCTSTR path);
    // Deletes the matching entries of a folder, sub-folders with their content.
    static bool RemoveFiles(LPCTSTR folder, LPCTSTR pattern);
    // Empties the folder and removes it.
    static bool RemoveDir(LPCTSTR path);
    // Deletes every file of that name in the folder and below.
    static bool MyRemoveFilesInTree(LPCTSTR folder, LPCTSTR fileName);
    // Deletes the file of that name in each folder along the path.
    static void MyDeleteFiles(LPCTSTR path, LPCTSTR fileName);

    // ---- Binary settings files (raw image of one fixed-size record) ------
    static bool ReadIniFileFullFN(LPCTSTR path, void* record, UINT size, bool sizeCheck = true);
    static bool SaveIniFileFullFN(LPCTSTR path, const void* record, UINT size);
    // The same without a message: *error (when given) receives the error of
    // the call that failed, 0 on success.
    static bool SaveIniFileFullFN(LPCTSTR path, const void* record, UINT size, DWORD* error);
    // The same below the instrument folder (size check on).
    static bool ReadIniFile(LPCTSTR name, void* record, UINT size);
    static bool SaveIniFile(LPCTSTR name, const void* record, UINT size);
    // Bytes 4 (registration kind) and 6 of a session's "TwoCanalSetup.ini".
    static bool GetRegFromTwoCanalData(LPCTSTR path, BYTE& kind, BYTE* second = nullptr);

    // ---- Key/value text files -------------------------------------------
    // The value of the first matching "KEY = value" line, or the default.
    static void ReadFileString(const char* key, const CString* path, const CString* def, CString& value,
                               bool ignoreCase);

    // ---- File mappings --------------------------------------------------
    // Passing this as the memory-check number turns the fatal check off.
    // The check is for memory only: a file the card cannot make or hold
    // gives null with the layer's error (GetLastError) whatever the number.
    static constexpr int NO_MEM_CHECK = 0x7FFFFFFF;
    // Read-only / read-write view of a named mapping of the file (null file:
    // memory without a file), at least minSize bytes; null on failure.
    static void* GetFileMappingForView(const CString* file, DWORD minSize, LPCTSTR name, int checkNumber,
                                       DWORD* fileSize = nullptr);
    static void* GetFileMappingForWrite(const CString* file, DWORD minSize, LPCTSTR name, int checkNumber,
                                        DWORD* fileSize = nullptr);

    // ---- Storage cards --------------------------------------------------
    static void GetStorageCardS(CArray<CString, CString>* list);
    static bool GetFreeSpaceOnDrive(const CString* path, int& freeKB);
    // 0 when the card exists with more than kbNeeded free; else a box and 1.
    static int CheckStorageCard(LPCTSTR card, int kbNeeded, BYTE unused);

    // ---- Packed time and session paths ----------------------------------
    static int PMSaveTime(const SYSTEMTIME& st);
    static int PMSaveDate(const CTime* time);
    static void PMRestoreTime(int packed, SYSTEMTIME& st);
    static void SysTimeToPath(const SYSTEMTIME& st, CString& out);
    static bool PMReadSystemTimeFromPath(const CString* path, SYSTEMTIME& st);
    static bool PathIsSeance(LPCTSTR path);
    // Asks a date/time picker control for its time; 0 and out set when valid.
    static DWORD PM_GetPickerWndTime(HWND picker, CTime& out);

    // ---- Date, duration and number texts --------------------------------
    static void PMDateTimeFormat(const SYSTEMTIME* st, CString& out, int yearDigits);
    static void PMDateTimeFormatC(const CTime* time, CString& out, int kind);
    static void PMGetDayHourMin(__int64 seconds, CString& out, bool shortForm);
    static void PMGetDayHourMin2(__int64 seconds, CString& daysHours, CString& minutesSeconds);
    static void SWprintf_i(TCHAR* buffer, __int64 value);
    static void SWprintf_d(TCHAR* buffer, double value, int width, int decimals);
    static void PMExpFormat2(double value, TCHAR* buffer, int characters, bool eForm);
    static void PMExpFormat3(double value, int limit, TCHAR* buffer, int characters, bool eForm);
    static void SetStrLength(CString& text, int length, TCHAR ch);
    static void SetSpaceLength(CString& text, int column, TCHAR ch);

    // ---- Memory check, messages, help, versions -------------------------
    // Number base of the helpers' allocation sites.
    static constexpr int MEM_BASE = 37000;
    // Ends the process (exit code 8) when p is null; otherwise nothing.
    static void _CHECK_MEM(const void* p, int number);
    static void ExceptionMessage(CException* e, LPCTSTR context);
    static void MyFormatMessage(DWORD code, LPCTSTR context);
    static int _MESSAGE_DONOTSAVE(HWND owner);
    static int _SAVE_QUESTION(HWND owner);
    static void PM_ExecuteHelp(LPCTSTR topic);
#ifdef Q5_DESKTOP
    // The commander's HTML help: tried by PM_ExecuteHelp before the help
    // program is started, when the help window is not open (null: none).
    static void SetHtmlHelp(bool (*show)(LPCTSTR topic));
#endif
    static void GetResourceVersionString(CString& key, CString& out);
    static bool QueryMouseDriver();

    // ---- Bit packing and bit texts --------------------------------------
    static UINT PM_BytesToCode32(const BYTE* bits, int count);
    static void PM_Code32ToBytes(UINT value, BYTE* bits, int count);
    static WORD PM_Bytes8ToUSHORT_L(const BYTE* bits, int count, int first);
    static void PM_USHORTToBytes8_L(WORD value, BYTE* bits, int count, int first);
    static void PM_BYTEToBytes8(BYTE value, BYTE* bits, int skip);
    static BYTE PM_Bytes8ToBYTE(const BYTE* bits, int skip);
    static void fByteToStrHex(BYTE value, TCHAR* text);
    static void fHalfByteToStrBin(BYTE value, TCHAR* text);
    static void fByteToStrBin(BYTE value, TCHAR* text, int count);
    static bool PMCompareBytes(const void* a, const void* b, int length);

    // ---- Window message names -------------------------------------------
    static void GetMessName(UINT message, CStringA& name);

    // ---- Colour marks and text (solid pens, restored after drawing) -----
    // A 16-pixel mark beside a check box, marked while the box is checked.
    static void PM_PaintCanalRect1(CDC& dc, CButton* checkBox, COLORREF fill, COLORREF line, int lineWidth);
    // Fills r and draws one 3-pixel line per colour, at the centre of its step.
    static void PM_PaintMultiLine(CDC& dc, CRect& r, int count, COLORREF background, const COLORREF* colors);
    // One cell per colour with a line through its centre, and a base line.
    static void PM_PaintMultiRect(CDC& dc, CRect& r, int count, const COLORREF* colors, COLORREF line);
    // r becomes 16 pixels wide and filled; with draw, two lines beside x = left + 10.
    static void PM_PaintTwoLineInRect(CDC& dc, CRect& r, int draw, COLORREF fill, COLORREF color1,
                                      COLORREF color2, int lineWidth);
    // The rectangle in the current pen and brush, the channel letter at its top.
    static void PaintCanalMark(CDC* dc, CRect* r, BYTE channel);
    // The text (count <= 0: all of it) left and top aligned at (x, y).
    static void PMTextOut(CDC* dc, int x, int y, LPCTSTR text, int count);
    static POINT fPoint(int x, int y);

    // ---- Control layout -------------------------------------------------
    static long GetChildCount(CWnd* wnd);
    // Centres the children's horizontal span in width (0: the client width).
    // Control bars (tool and command bars) and scroll bars stay where they are.
    static void CenterControlsX(CWnd* parent, int width);
    // Places the present controls in a row ending at right, labels before it;
    // returns the row's width (each present control's width plus the gap).
    static int SetCtrlPosition(int left, int right, int gap, int top, int count, CWnd** controls,
                               CStatic* firstLabel, CStatic* secondLabel);
    static void SetScrollBarParam(CScrollBar* bar, int range, int position, int page);
    // Applies a scroll code (SB_LINEUP ... SB_BOTTOM) and clamps to [minimum, maximum].
    static void ScrollReaction(int& position, int code, int thumb, int line, int page, int maximum, int minimum);
    // Cuts the first character that is in the set (forbidden true) or not in
    // it (forbidden false) out of the edit.
    static void CheckEdit(CEdit& edit, LPCTSTR set, bool forbidden);

protected:
    // Moves r right by its width + 4, makes it 16 wide and fills it; when
    // marked, a line of lineWidth + 1 through its middle.
    static void PM_PaintCanalRect(CDC& dc, CRect& r, int marked, COLORREF fill, COLORREF line, int lineWidth);
};
