// Common dialogs: file open and save, folder choice and the print dialog,
// with their structures, flags and results at the Windows values, and the
// class-library wrappers CFileDialog and CPrintDialog.
//
// They are dialogs of the layer (template ids below, so that tests can drive
// them through q5::ui::SetModalHook). Paths are Windows paths, mapped by the
// kernel's roots. Printers are those CUPS lists and, after them, the layer's
// own PDF printer (q5::kPdfPrinterName), which asks where to write through
// the save dialog; "print to file" writes a PDF.
#pragma once

#include <platform/dialog.h>

#include <string>

namespace q5::ui {
constexpr UINT kFileDialogTemplate = 0x7E10;
constexpr UINT kFolderDialogTemplate = 0x7E11;
constexpr UINT kPrintDialogTemplate = 0x7E12;
} // namespace q5::ui

// Control ids of the dialogs.
constexpr int stc1 = 0x0440;  // the current folder
constexpr int stc2 = 0x0441;  // the folder dialog's instruction
constexpr int lst1 = 0x0460;  // the folder's entries ("[..]" and "[folder]" first)
constexpr int cmb1 = 0x0470;  // file types
constexpr int cmb4 = 0x0473;  // printers
constexpr int edt1 = 0x0480;  // file name; first page
constexpr int edt2 = 0x0481;  // last page
constexpr int edt3 = 0x0482;  // the file printed to
constexpr int chx1 = 0x0410;  // print to file
constexpr int rad1 = 0x0420;  // all pages
constexpr int rad2 = 0x0421;  // selection
constexpr int rad3 = 0x0422;  // pages from .. to

// ---- errors (CommDlgExtendedError) -------------------------------------------
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD PDERR_NODEVICES = 0x1007;
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr DWORD PDERR_CREATEICFAILURE = 0x100A;
constexpr DWORD PDERR_PRINTERNOTFOUND = 0x100B;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
// 0 after a success or a cancel; the reason of the last failure otherwise.
DWORD CommDlgExtendedError();

// ---- file open and save ------------------------------------------------------
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_NODEREFERENCELINKS = 0x00100000;
constexpr DWORD OFN_LONGNAMES = 0x00200000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;
constexpr DWORD OFN_DONTADDTORECENT = 0x02000000;
constexpr DWORD OFN_FORCESHOWHIDDEN = 0x10000000;

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;  // pairs of description and patterns ("*.txt;*.log"), ending in an empty text
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;  // 1-based
    LPWSTR lpstrFile;    // in: a proposed name; out: the full path
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
using OPENFILENAME = OPENFILENAMEW;
using LPOPENFILENAMEW = OPENFILENAMEW*;
using LPOPENFILENAME = OPENFILENAMEW*;

// TRUE when the user chose a file; FALSE on cancel or failure (see
// CommDlgExtendedError; with FNERR_BUFFERTOOSMALL the first WORD of
// lpstrFile holds the characters needed).
BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
#define GetOpenFileName GetOpenFileNameW
#define GetSaveFileName GetSaveFileNameW

// ---- folder choice -------------------------------------------------------------
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x0002;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BIF_USENEWUI = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;

struct SHITEMID {
    USHORT cb;  // size with this field
    BYTE abID[1];
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);

struct BROWSEINFOW {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPWSTR pszDisplayName;  // MAX_PATH characters: the chosen folder's name
    LPCWSTR lpszTitle;      // the instruction above the folders
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
using BROWSEINFO = BROWSEINFOW;
using LPBROWSEINFOW = BROWSEINFOW*;
using LPBROWSEINFO = BROWSEINFOW*;

// The chosen folder as an item list (free it with CoTaskMemFree), or null
// when the user cancelled.
PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW info);
// The folder's Windows path into MAX_PATH characters.
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path);
void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* block);
#define SHBrowseForFolder SHBrowseForFolderW
#define SHGetPathFromIDList SHGetPathFromIDListW

// ---- printing --------------------------------------------------------------------
constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_NOWARNING = 0x00000080;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_RETURNIC = 0x00000200;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
constexpr DWORD PD_SHOWHELP = 0x00000800;
constexpr DWORD PD_ENABLEPRINTHOOK = 0x00001000;
constexpr DWORD PD_ENABLESETUPHOOK = 0x00002000;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
constexpr DWORD PD_USEDEVMODECOPIESANDCOLLATE = 0x00040000;
constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;
constexpr DWORD PD_NONETWORKBUTTON = 0x00200000;

using LPPRINTHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPSETUPHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// hDevMode and hDevNames stay null: the layer has no device settings; the
// chosen printer is the wrappers' GetDeviceName.
struct PRINTDLGW {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPPRINTHOOKPROC lpfnPrintHook;
    LPSETUPHOOKPROC lpfnSetupHook;
    LPCWSTR lpPrintTemplateName;
    LPCWSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
};
using PRINTDLG = PRINTDLGW;
using LPPRINTDLGW = PRINTDLGW*;
using LPPRINTDLG = PRINTDLGW*;

// TRUE when the user chose a printer (or a file); with PD_RETURNDC hDC is a
// printer context the caller deletes. PD_RETURNDEFAULT without a CUPS
// printer fails with PDERR_NODEFAULTPRN.
BOOL PrintDlgW(LPPRINTDLGW pd);
#define PrintDlg PrintDlgW

namespace q5::ui {
// The print dialog with what PRINTDLG cannot carry: the printer chosen (its
// CUPS name; "" when printing to a file) and the file printed to.
BOOL RunPrintDialog(PRINTDLGW& pd, std::u16string& device, std::u16string& file);
} // namespace q5::ui

// ---- class-library wrappers ----------------------------------------------------

class CCommonDialog : public CDialog {
    DECLARE_DYNAMIC(CCommonDialog)
public:
    explicit CCommonDialog(CWnd* parent) : CDialog(0, parent) {}
};

class CFileDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    // The filter separates descriptions and patterns with '|' and ends in "||".
    explicit CFileDialog(BOOL openFileDialog, LPCTSTR defExt = nullptr, LPCTSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr,
                         CWnd* parent = nullptr);
    INT_PTR DoModal() override;
    CString GetPathName() const { return CString(m_szFileName); }
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;

    OPENFILENAME m_ofn{};

protected:
    BOOL m_bOpenFileDialog;
    std::u16string m_strFilter;
    std::u16string m_strDefExt;
    TCHAR m_szFileName[MAX_PATH] = {};
    TCHAR m_szFileTitle[MAX_PATH] = {};
};

class CPrintDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CPrintDialog)
public:
    explicit CPrintDialog(BOOL printSetupOnly,
                          DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                        PD_NOSELECTION,
                          CWnd* parent = nullptr);
    INT_PTR DoModal() override;
    // The default printer without a dialog.
    BOOL GetDefaults();
    CString GetDeviceName() const { return CString(m_device.c_str()); }
    CString GetDriverName() const { return CString(u"winspool"); }
    CString GetPortName() const;
    // The context the dialog returned (PD_RETURNDC); the caller deletes it.
    HDC GetPrinterDC() const { return m_pd.hDC; }
    // A new context for the chosen printer or file.
    HDC CreatePrinterDC();
    int GetCopies() const { return m_pd.nCopies ? m_pd.nCopies : 1; }
    BOOL PrintCollate() const { return (m_pd.Flags & PD_COLLATE) != 0; }
    BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
    BOOL PrintAll() const { return !PrintRange() && !PrintSelection(); }
    BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
    BOOL PrintToFile() const { return (m_pd.Flags & PD_PRINTTOFILE) != 0; }
    int GetFromPage() const { return PrintRange() ? m_pd.nFromPage : -1; }
    int GetToPage() const { return PrintRange() ? m_pd.nToPage : -1; }
    DEVMODEW* GetDevMode() const { return nullptr; }

    PRINTDLG& m_pd;

protected:
    PRINTDLG m_pdActual{};
    std::u16string m_device;
    std::u16string m_file;
};

// ---- colour ------------------------------------------------------------------------
// A flat dialog: 48 basic colours, 16 custom colours, red/green/blue edits, a
// sample of the current colour and "add to custom colours". It always shows
// all of it, so CC_FULLOPEN and CC_PREVENTFULLOPEN change nothing; every colour
// is solid.

namespace q5::ui {
constexpr UINT kColorDialogTemplate = 0x7E13;
constexpr int kBasicColorCount = 48;   // 6 rows of 8
constexpr int kCustomColorCount = 16;  // 2 rows of 8
// Control ids of the swatches: basic colour i is kColorBasicFirst + i.
constexpr int kColorBasicFirst = 0x0500;
constexpr int kColorCustomFirst = 0x0540;
} // namespace q5::ui

constexpr int COLOR_RED = 706;      // edit, 0..255
constexpr int COLOR_GREEN = 707;
constexpr int COLOR_BLUE = 708;
constexpr int COLOR_CURRENT = 709;  // sample of the current colour
constexpr int COLOR_ADD = 712;      // puts the current colour into the next custom slot

constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;
constexpr DWORD CC_SHOWHELP = 0x00000008;
constexpr DWORD CC_ENABLEHOOK = 0x00000010;
constexpr DWORD CC_ENABLETEMPLATE = 0x00000020;
constexpr DWORD CC_ENABLETEMPLATEHANDLE = 0x00000040;
constexpr DWORD CC_SOLIDCOLOR = 0x00000080;
constexpr DWORD CC_ANYCOLOR = 0x00000100;

using LPCCHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSECOLORW {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;      // in with CC_RGBINIT: the colour preselected; out: the colour chosen
    COLORREF* lpCustColors;  // 16 custom colours, written back on OK
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;  // not called: the layer has no hooks for its dialogs
    LPCWSTR lpTemplateName;
};
using CHOOSECOLOR = CHOOSECOLORW;
using LPCHOOSECOLORW = CHOOSECOLORW*;
using LPCHOOSECOLOR = CHOOSECOLORW*;

// TRUE when the user chose a colour with OK; FALSE on cancel or failure
// (CDERR_STRUCTSIZE, CDERR_INITIALIZATION without custom colours).
BOOL ChooseColorW(LPCHOOSECOLORW cc);
#define ChooseColor ChooseColorW

// The dialog object itself is the window, so derived classes add message-map
// entries and their own OnInitDialog (calling this one first).
class CColorDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CColorDialog)
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }
    // While the dialog is up it selects the colour; before, it preselects it.
    void SetCurrentColor(COLORREF color);
    // The custom colours shared by all colour dialogs of the program.
    static COLORREF* PASCAL GetSavedCustomColors() { return clrSavedCustom; }
    static COLORREF clrSavedCustom[16];

    BOOL OnInitDialog() override;

    CHOOSECOLOR m_cc{};

protected:
    void OnOK() override;
    // The program's own map entries come first; the swatches and edits after.
    BOOL OnCommand(WPARAM w, LPARAM l) override;

private:
    void Select(COLORREF color, int swatch);
    void ShowRgb(COLORREF color);
    COLORREF RgbFromEdits();
    void AddCustom();

    COLORREF m_current = 0;
    COLORREF m_custom[16] = {};
    int m_selected = -1;   // control id of the framed swatch, -1 when none
    int m_nextCustom = 0;  // the slot "add" fills
    bool m_showing = false;  // edits being set by the dialog itself
};
