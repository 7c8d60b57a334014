/*
 * Turns the bytes of the settings file into a complete record, and the dialog's address list back
 * into that record. LoadPreCopy reads the file and passes the bytes, or null after a failure, to
 * PreparePreCopy, which fills every address slot not taken from the file. EditPreCopy lets the
 * dialog change the same record in place and saves it only after OK. Slot 0 holds the preferred
 * address: a command-line address or the dialog's current entry is moved there ahead of the
 * others.
 */
#include "PreCopy.h"

#include "Address.h"
#include "CL.h"

#include <platform/kernel.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kAddressChars = 16; // with the terminator

// Clears the whole field first, so the text stays terminated and nothing of a longer old address
// remains. The other fields of the entry are left alone, which StorePreCopyAddresses relies on.
void SetAddressText(tagPreCopyAddress& entry, const CString& text) {
    std::memset(entry.szAddress, 0, sizeof entry.szAddress);
    const int n = std::min(text.GetLength(), kAddressChars - 1);
    for (int i = 0; i < n; ++i)
        entry.szAddress[i] = text[i];
}

// A fresh entry holding only an address.
tagPreCopyAddress AddressEntry(const CString& text) {
    tagPreCopyAddress entry{};
    SetAddressText(entry, text);
    return entry;
}

} // namespace

CString DefaultPreCopyAddress(int i) {
    CString text;
    text.Format(_T("169.254.2.%d"), i + 1);
    return text;
}

void PreparePreCopy(tagPreCopy& rec, const BYTE* file, std::size_t size, const CString& commandAddress,
                    const SYSTEMTIME& now) {
    std::memset(&rec, 0, sizeof rec);
    int present = 0;
    if (file) {
        size = std::min(size, sizeof rec);
        std::memcpy(&rec, file, size);
        // Whole entries in the file: a full 1064 bytes gives 1064 / 104 = 10, and 232 bytes (24 +
        // 2 * 104) gives 2.
        present = int(size / sizeof(tagPreCopyAddress));
    } else {
        rec.stDate = now;
        rec.iKind = PRECOPY_KIND_USB;
    }
    if (!commandAddress.IsEmpty()) {
        // Cut to what an entry can hold, so the comparison with the stored texts below is like
        // with like.
        const CString address = commandAddress.Left(kAddressChars - 1);
        // The copy is needed because slots are rewritten one ahead of the entry being read. With
        // A, B, C stored and B given, the result is B, A, C; a new address in a full list pushes
        // out the last entry.
        tagPreCopyAddress stored[PRECOPY_ADDRESSES];
        std::memcpy(stored, rec.Addr, sizeof stored);
        rec.Addr[0] = AddressEntry(address);
        int n = 1;
        for (int i = 0; i < present && n < PRECOPY_ADDRESSES; ++i)
            if (PreCopyAddressText(stored[i]) != address)
                rec.Addr[n++] = stored[i];
        std::fill(std::begin(rec.Addr) + n, std::end(rec.Addr), tagPreCopyAddress{});
        present = n;
        rec.iKind = PRECOPY_KIND_FTP;
    }
    for (int i = present; i < PRECOPY_ADDRESSES; ++i)
        rec.Addr[i] = AddressEntry(DefaultPreCopyAddress(i));
}

CString CleanAddress(const CString& text) {
    CString out;
    int groupStart = 0; // where the current group starts in out
    for (int i = 0; i <= text.GetLength(); ++i) {
        if (i == text.GetLength() || text[i] == _T('.')) {
            // Leading zeros go, one digit stays.
            int zeros = 0;
            while (groupStart + zeros < out.GetLength() - 1 && out[groupStart + zeros] == _T('0'))
                ++zeros;
            out.Delete(groupStart, zeros);
            if (i < text.GetLength())
                out += _T('.');
            groupStart = out.GetLength();
            continue;
        }
        const TCHAR c = text[i];
        out += c >= _T('0') && c <= _T('9') ? c : _T('0');
    }
    return out;
}

CString PreCopyAddressText(const tagPreCopyAddress& entry) {
    CString text;
    // The bound keeps an unterminated field from being read on into bUser.
    for (int i = 0; i < kAddressChars && entry.szAddress[i]; ++i)
        text += TCHAR(entry.szAddress[i]);
    return text;
}

int ShownPreCopyKind(int kind, bool networkVisible) {
    return kind == PRECOPY_KIND_FTP && !networkVisible ? PRECOPY_KIND_USB : kind;
}

// list[i] must belong to rec.Addr[i], because the opaque fields are taken by that index. With A,
// B, C and current 2 the slots become C, A, B. A text that is too long uses up no slot, so the
// next one closes the gap.
void StorePreCopyAddresses(tagPreCopy& rec, const std::vector<CString>& list, int current) {
    const int count = std::min(int(list.size()), PRECOPY_ADDRESSES);
    tagPreCopyAddress old[PRECOPY_ADDRESSES];
    std::memcpy(old, rec.Addr, sizeof old);
    std::vector<int> order;
    if (current >= 0 && current < count)
        order.push_back(current);
    for (int i = 0; i < count; ++i)
        if (i != current)
            order.push_back(i);
    int slot = 0;
    for (int i : order) {
        if (list[std::size_t(i)].GetLength() > kAddressChars - 1)
            continue;
        rec.Addr[slot] = old[i];
        SetAddressText(rec.Addr[slot], CleanAddress(list[std::size_t(i)]));
        ++slot;
    }
}

CString PreCopyDatePrefix(const tagPreCopy& rec) {
    if (rec.iDateFilter != 1 && rec.iDateFilter != 2)
        return CString();
    CString path;
    CL::SysTimeToPath(rec.stDate, path);
    // 7 characters cover "2024_03" and 18 cover "2024_03\2024_03_05"; the closing backslash is
    // added here.
    return path.Left(rec.iDateFilter == 1 ? 7 : 18) + _T("\\");
}

CString PreCopyFileName() {
    CString folder = CAddress::KORVANE_FOLDER();
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != _T('\\'))
        folder += _T('\\');
    return folder + _T("PreCopy.ini");
}

void LoadPreCopy(tagPreCopy& rec, const CString& path, const CString& commandAddress) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    std::vector<BYTE> bytes(sizeof(tagPreCopy));
    CFile file;
    bool read = false;
    std::size_t size = 0;
    if (file.Open(path, CFile::modeRead | CFile::typeBinary)) {
        try {
            // The buffer is one record long, so anything beyond that in the file is ignored. A
            // read that throws leaves read false and counts as a missing file.
            size = file.Read(bytes.data(), UINT(bytes.size()));
            read = true;
        } catch (CException* e) {
            e->Delete();
        }
    }
    PreparePreCopy(rec, read ? bytes.data() : nullptr, size, commandAddress, now);
}

bool SavePreCopy(const tagPreCopy& rec, const CString& path) {
    return CL::SaveIniFileFullFN(path, &rec, sizeof rec);
}

bool EditPreCopy(CWnd* parent, tagPreCopy& rec, const CString& path) {
    CPreCopy dialog(parent);
    dialog.m_pPreCopy = &rec;
    if (dialog.DoModal() != IDOK)
        return false;
    // A failed save is shown by the writer; the import goes on with the record.
    SavePreCopy(rec, path);
    return true;
}
