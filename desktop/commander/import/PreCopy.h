#pragma once
// The import settings: the record kept in "PreCopy.ini" beside the program,
// the functions that prepare, clean and save it, and the dialog that edits it.

#include <platform/ui.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// One entry of the address list of a network source. Only the address is
// ever read as text; the user and password fields travel as opaque bytes
// from the file back to the file and are never shown or logged.
struct tagPreCopyAddress {
    char16_t szAddress[16]; // terminated
    BYTE bUser[32];
    BYTE bPassword[32];
    BYTE bReserved[8];
};

struct tagPreCopy {
    std::int32_t iKind;       // 0 card in a card reader, 1 the instrument over USB (2 is shown and saved as 1)
    std::int32_t iDateFilter; // 0 any date, 1 the date's month, 2 the date's day
    SYSTEMTIME stDate;
    tagPreCopyAddress Addr[10];
};

static_assert(sizeof(SYSTEMTIME) == 16);
static_assert(sizeof(tagPreCopyAddress) == 104);
static_assert(offsetof(tagPreCopyAddress, bUser) == 32);
static_assert(offsetof(tagPreCopyAddress, bPassword) == 64);
static_assert(offsetof(tagPreCopyAddress, bReserved) == 96);
static_assert(sizeof(tagPreCopy) == 1064);
static_assert(offsetof(tagPreCopy, iDateFilter) == 4);
static_assert(offsetof(tagPreCopy, stDate) == 8);
static_assert(offsetof(tagPreCopy, Addr) == 24);

constexpr int PRECOPY_ADDRESSES = 10;
constexpr int PRECOPY_KIND_CARD = 0;
constexpr int PRECOPY_KIND_USB = 1;
constexpr int PRECOPY_KIND_FTP = 2;

// Prepares the record from the bytes read of "PreCopy.ini" (file null when
// it is missing or unreadable: today's date and USB). A command-line address
// becomes entry 0 and the kind 2; the stored entries that differ from it
// follow; the entries not present get their default addresses.
void PreparePreCopy(tagPreCopy& rec, const BYTE* file, std::size_t size, const CString& commandAddress,
                    const SYSTEMTIME& now);
// The default address of entry i (0..9).
CString DefaultPreCopyAddress(int i);
// Every character but digits and dots becomes "0"; each dot-separated group
// loses its leading zeros but keeps one digit.
CString CleanAddress(const CString& text);
// An entry's address text (up to its terminator, at most 16 characters).
CString PreCopyAddressText(const tagPreCopyAddress& entry);
// The kind the source radios show: 2 becomes 1 while the network source is hidden.
int ShownPreCopyKind(int kind, bool networkVisible);
// Writes the dialog's list back: the current entry first, then the others in
// list order, each only when at most 15 characters long, cleaned. An entry
// moves with its opaque fields; slots not written keep what they held.
void StorePreCopyAddresses(tagPreCopy& rec, const std::vector<CString>& list, int current);
// The folder prefix of the date filter: "" (0), "YYYY_MM\" (1) or
// "YYYY_MM\YYYY_MM_DD\" (2).
CString PreCopyDatePrefix(const tagPreCopy& rec);

// "PreCopy.ini" in the program folder.
CString PreCopyFileName();
// Reads and prepares the record as above (path: PreCopyFileName()).
void LoadPreCopy(tagPreCopy& rec, const CString& path, const CString& commandAddress);
// Saves the whole record (1064 bytes); false with the failure shown.
bool SavePreCopy(const tagPreCopy& rec, const CString& path);
// Runs the settings dialog on the record and saves it after OK; false when
// the import is abandoned (Cancel: the file stays as it was).
bool EditPreCopy(CWnd* parent, tagPreCopy& rec, const CString& path);

// The dialog template and icon of the settings dialog.
void RegisterPreCopyResources();

class CPreCopy : public CDialog {
public:
    enum { IDD = 369 };
    enum {
        IDC_USB = 1757,
        IDC_FTP = 1758,
        IDC_ADDRESSES = 1759,
        IDC_ANY_DATE = 1760,
        IDC_MONTH = 1761,
        IDC_DAY = 1762,
        IDC_DATE = 1763,
        IDC_FLASH = 1764,
        IDC_ADDRESS = 1788,
    };
    static constexpr UINT IDI_ICON = 359;

    explicit CPreCopy(CWnd* parent);

    tagPreCopy* m_pPreCopy = nullptr; // edited in place; set before DoModal

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    afx_msg void OnUsb();
    afx_msg void OnFlash();
    afx_msg void OnFtp();
    afx_msg void OnAnyDate();
    afx_msg void OnMonth();
    afx_msg void OnDay();
    DECLARE_MESSAGE_MAP()

private:
    void SetKind(int kind);
    void SyncSourceRadios();
    void SetDateFilter(UINT checked);

    CComboBox m_Addresses;
    CIPAddressCtrl m_Address;
    CDateTimeCtrl m_Date;
    HICON m_hIcon = nullptr;
    int m_nCurrent = 0;
};
