// The import settings: the record's layout, its preparation and address
// cleaning as tables, the date prefixes, and the dialog driven as a user would.
#include "PreCopy.h"
#include "ImportTestText.h"

#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using import_test::Utf8;

// Starts from a zeroed structure, so the day of the week and the milliseconds stay 0. Nothing is
// validated: an impossible day such as 30 February passes through unchanged, and the last dialog
// test relies on that.
SYSTEMTIME Day(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    SYSTEMTIME st{};
    st.wYear = WORD(y);
    st.wMonth = WORD(m);
    st.wDay = WORD(d);
    st.wHour = WORD(h);
    st.wMinute = WORD(mi);
    st.wSecond = WORD(s);
    return st;
}

// Leaves out wDayOfWeek and wMilliseconds, so two times that differ only there compare equal; a
// test that cares about either must compare it separately. The vector lets a failed comparison
// print all six numbers.
std::vector<int> Fields(const SYSTEMTIME& s) { return {s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond}; }

// A stored record image, written field by field at the file's own offsets.
struct Image {
    // 1064 is a 24-byte head, two 4-byte integers and a 16-byte SYSTEMTIME, plus ten entries of
    // 104 bytes. The zero fill matters because Text writes no terminator.
    std::vector<BYTE> bytes = std::vector<BYTE>(1064, 0);
    // The writers do no bounds check, so the offset plus the size of the value must stay within
    // 1064.
    void Int(std::size_t at, std::int32_t v) { std::memcpy(&bytes[at], &v, 4); }
    void Word(std::size_t at, WORD v) { std::memcpy(&bytes[at], &v, 2); }
    // Copies the UTF-16 units up to the terminator but not the terminator itself. The stored text
    // ends at the next zero already in the image; written over non-zero bytes it would run on into
    // them.
    void Text(std::size_t at, const char16_t* t) {
        for (std::size_t i = 0; t[i]; ++i)
            Word(at + 2 * i, WORD(t[i]));
    }
    // Entry i starts at 24 + 104 * i, so entry 9 starts at 960 and ends exactly at 1064. The
    // address has the first 32 bytes of its entry, which is 15 characters and a terminator.
    void Address(int i, const char16_t* t) { Text(24 + 104 * std::size_t(i), t); }
    // Recognisable opaque bytes in the user, password and further fields.
    void Secrets(int i) {
        // The value depends on the entry and on the offset, so bytes taken from another entry or
        // another field do not match. It wraps at 256: entry 9 at offset 103 gives 160 + 112 =
        // 272, stored as 0x10.
        for (std::size_t k = 32; k < 104; ++k)
            bytes[24 + 104 * std::size_t(i) + k] = BYTE(0xA0 + i + k);
    }
};

TEST(PreCopyRecord, FieldsSitAtTheFileOffsets) {
    Image im;
    im.Int(0, 1);
    im.Int(4, 2);
    im.Word(8, 2012);
    // Offset 12 is skipped because a SYSTEMTIME keeps the day of the week between the month and
    // the day. The 999 goes to offset 22, the last field of the head, so a shifted head would be
    // noticed.
    im.Word(10, 3);
    im.Word(14, 5);
    im.Word(22, 999);
    im.Address(9, u"10.0.0.9");
    im.Secrets(9);
    tagPreCopy rec{};
    // Copies sizeof rec bytes out of the image, so the record must not grow past 1064 bytes and
    // must stay a plain structure that can be filled bytewise.
    std::memcpy(&rec, im.bytes.data(), sizeof rec);
    EXPECT_EQ(rec.iKind, 1);
    EXPECT_EQ(rec.iDateFilter, 2);
    EXPECT_EQ(Fields(rec.stDate), Fields(Day(2012, 3, 5)));
    EXPECT_EQ(rec.stDate.wMilliseconds, 999);
    EXPECT_EQ(PreCopyAddressText(rec.Addr[9]), CString(u"10.0.0.9"));
    // Within an entry the user bytes start at offset 32, the password at 64 and the further bytes
    // at 96. Index 7 of the last field is therefore offset 103, the final byte of the entry.
    EXPECT_EQ(rec.Addr[9].bUser[0], BYTE(0xA0 + 9 + 32));
    EXPECT_EQ(rec.Addr[9].bPassword[0], BYTE(0xA0 + 9 + 64));
    EXPECT_EQ(rec.Addr[9].bReserved[7], BYTE(0xA0 + 9 + 103));
}

TEST(PreCopyRecord, PreparationFromTheFileAndTheCommandLine) {
    const SYSTEMTIME now = Day(2026, 12, 15, 10, 30, 0);
    Image stored;
    // Kind 0 and date filter 1 both differ from the 1 and 0 expected without a file, and the
    // stored date differs from now, so a value taken from the wrong source is seen.
    stored.Int(0, 0);
    stored.Int(4, 1);
    stored.Word(8, 2012);
    stored.Word(10, 3);
    stored.Word(14, 5);
    for (int i = 0; i < 10; ++i) {
        const std::u16string text = u"10.1.1." + std::u16string(1, char16_t(u'0' + i));
        stored.Address(i, text.c_str());
        stored.Secrets(i);
    }
    const auto Default = [](int i) { return CString(DefaultPreCopyAddress(i)); };

    // A missing file: USB, no date restriction, now, the ten defaults.
    tagPreCopy rec{};
    // A null pointer with size 0 stands for a file that is not there. The "empty file" row below
    // passes a valid pointer with size 0 instead and expects kind 0, not 1.
    PreparePreCopy(rec, nullptr, 0, CString(), now);
    EXPECT_EQ(rec.iKind, 1);
    EXPECT_EQ(rec.iDateFilter, 0);
    EXPECT_EQ(Fields(rec.stDate), Fields(now));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(PreCopyAddressText(rec.Addr[i]), Default(i)) << i;
    // The defaults differ only in their last number, 1 to 10.
    EXPECT_EQ(Default(0).Left(Default(0).ReverseFind(u'.')), Default(9).Left(Default(9).ReverseFind(u'.')));
    EXPECT_EQ(Default(0).Mid(Default(0).ReverseFind(u'.')), CString(u".1"));
    EXPECT_EQ(Default(9).Mid(Default(9).ReverseFind(u'.')), CString(u".10"));

    struct Case {
        const char* what;
        std::size_t size;       // bytes of the stored image read
        const char16_t* address; // command line
        int kind;
        std::vector<int> from;  // stored entry of each slot, -1 a default, -2 the command line
    };
    const Case cases[] = {
        {"complete file", 1064, u"", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"longer file read to 1064", 2000, u"", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"500 bytes: four entries", 500, u"", 0, {0, 1, 2, 3, -1, -1, -1, -1, -1, -1}},
        {"empty file", 0, u"", 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"address stored as entry 3", 1064, u"10.1.1.3", 2, {-2, 0, 1, 2, 4, 5, 6, 7, 8, 9}},
        {"new address: nine stored follow", 1064, u"10.9.9.9", 2, {-2, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"address and a short file", 300, u"10.1.1.0", 2, {-2, 1, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    std::vector<BYTE> file = stored.bytes;
    // The "longer file" row passes a size of 2000, so the buffer must really be that long. The
    // filler is non-zero, so it cannot pass for an empty entry.
    file.resize(2000, 0x77);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tagPreCopy r{};
        PreparePreCopy(r, file.data(), c.size, CString(c.address), now);
        EXPECT_EQ(r.iKind, c.kind);
        // The filter and the date lie in the 24-byte head, so they are only expected from images
        // that hold all of it.
        if (c.size >= 24) {
            EXPECT_EQ(r.iDateFilter, 1);
            EXPECT_EQ(Fields(r.stDate), Fields(Day(2012, 3, 5)));
        }
        for (int i = 0; i < 10; ++i) {
            const int from = c.from[std::size_t(i)];
            const BYTE* entry = reinterpret_cast<const BYTE*>(&r.Addr[i]);
            if (from >= 0) {
                EXPECT_EQ(std::memcmp(entry, &stored.bytes[24 + 104 * std::size_t(from)], 104), 0) << i;
                continue;
            }
            // The command line's slot must have zero opaque bytes even when the same address was
            // stored with a user and a password, as in the "entry 3" row: the stored entry is
            // replaced and not moved to the front.
            EXPECT_EQ(PreCopyAddressText(r.Addr[i]), from == -2 ? CString(c.address) : Default(i)) << i;
            // A new entry carries no bytes of another one.
            for (std::size_t k = 32; k < 104; ++k)
                ASSERT_EQ(entry[k], 0) << i << " " << k;
        }
    }
}

TEST(PreCopyRecord, AddressCleaning) {
    // The wanted texts follow from reading each letter as 0 and then dropping leading zeros within
    // a group while keeping one digit. "1x" becomes "10", "0x1" becomes "001" and then "1", and
    // "000" becomes "0". Empty groups stay empty, so dots are neither added nor removed.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"007.012.0", u"7.12.0"},
        {u"1x.05", u"10.5"},
        {u"192.168.001.010", u"192.168.1.10"},
        {u"000.0.00", u"0.0.0"},
        {u"a.b", u"0.0"},
        {u"x", u"0"},
        {u"0x1", u"1"},
        {u"1..2", u"1..2"},
        {u".5.", u".5."},
        {u"", u""},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(CleanAddress(in), CString(want)) << Utf8(in);
}

TEST(PreCopyRecord, AddressListGoesBackCurrentFirstAndCleaned) {
    Image im;
    for (int i = 0; i < 10; ++i)
        im.Secrets(i);
    tagPreCopy rec{};
    std::memcpy(&rec, im.bytes.data(), sizeof rec);
    std::vector<CString> list = {u"10.0.0.1", u"007.012.0", u"1x.05", u"1234567890123456", u"4",
                                 u"5", u"6", u"7", u"8", u"9"};
    // Index 2 is the current entry, so "1x.05" moves to the front as "10.5" and the others keep
    // their order. The 16-character text would leave no room for a terminator and is dropped, so
    // nine entries are written.
    StorePreCopyAddresses(rec, list, 2);
    const std::vector<CString> want = {u"10.5", u"10.0.0.1", u"7.12.0", u"4", u"5", u"6", u"7", u"8", u"9"};
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(PreCopyAddressText(rec.Addr[i]), want[i]) << i;
    // Entries move with their opaque fields; the last slot was not written.
    EXPECT_EQ(std::memcmp(rec.Addr[0].bUser, &im.bytes[24 + 104 * 2 + 32], 72), 0);
    // "4" was at index 4 in the list and lands in slot 3, so slot 3 must hold the password bytes
    // of entry 4.
    EXPECT_EQ(std::memcmp(rec.Addr[3].bPassword, &im.bytes[24 + 104 * 4 + 64], 32), 0);
    EXPECT_EQ(std::memcmp(&rec.Addr[9], &im.bytes[24 + 104 * 9], 104), 0);
    // A 15-character address keeps its terminator.
    StorePreCopyAddresses(rec, {u"123.123.123.123"}, 0);
    EXPECT_EQ(PreCopyAddressText(rec.Addr[0]), CString(u"123.123.123.123"));
    EXPECT_EQ(rec.Addr[0].szAddress[15], 0);
}

TEST(PreCopyRecord, DatePrefixesAndKinds) {
    tagPreCopy rec{};
    rec.stDate = Day(2012, 3, 5, 14, 7, 9);
    // Filter 1 gives a month folder and filter 2 a day folder inside it, with month and day padded
    // to two digits. The time of day does not appear, and values outside 1 and 2 give no prefix.
    const std::pair<int, const char16_t*> prefixes[] = {
        {0, u""}, {1, u"2012_03\\"}, {2, u"2012_03\\2012_03_05\\"}, {3, u""}, {-1, u""}};
    for (const auto& [filter, want] : prefixes) {
        rec.iDateFilter = filter;
        EXPECT_EQ(PreCopyDatePrefix(rec), CString(want)) << filter;
    }
    // Kind 2 is shown as kind 1 unless the flag is true; kinds 0 and 1 come back unchanged.
    EXPECT_EQ(ShownPreCopyKind(2, false), 1);
    EXPECT_EQ(ShownPreCopyKind(2, true), 2);
    EXPECT_EQ(ShownPreCopyKind(0, false), 0);
    EXPECT_EQ(ShownPreCopyKind(1, false), 1);
}

// ---- The dialog -------------------------------------------------------------------

class PreCopyDialog : public ::testing::Test {
protected:
    void SetUp() override {
        q5::SetScreenSize(1280, 1024);
        RegisterPreCopyResources();
        m_path = CString(q5::UnmapPath(roots.Root() + "/prog/PreCopy.ini").c_str());
    }
    // The hook set by Run refers to Run's own parameter, which is gone once Run returns, so the
    // hook must not outlive the test.
    void TearDown() override { q5::ui::SetModalHook(nullptr); }

    fs::path Native() const { return roots.Root() + "/prog/PreCopy.ini"; }
    // Gives an empty vector when the file does not exist, so a test that expects content checks
    // the size before it indexes.
    std::vector<BYTE> File() const {
        std::ifstream f(Native(), std::ios::binary);
        return std::vector<BYTE>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    void Write(const std::vector<BYTE>& bytes) const {
        fs::create_directories(Native().parent_path());
        std::ofstream(Native(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        std::streamsize(bytes.size()));
    }
    // Runs the settings as the import does; the hook acts in the dialog and
    // names the button that ends it.
    bool Run(tagPreCopy& rec, std::function<UINT(HWND)> act) {
        // The callback returns a button number, so gtest's ASSERT macros, which need a void
        // function, cannot be used inside it. The tests copy what they see into locals and check
        // them after the dialog has closed.
        q5::ui::SetModalHook([&](HWND dlg, UINT id) {
            if (id != CPreCopy::IDD)
                return;
            const UINT end = act(dlg);
            ::SendMessage(::GetDlgItem(dlg, int(end)), BM_CLICK, 0, 0);
        });
        return EditPreCopy(nullptr, rec, m_path);
    }
    static bool Checked(HWND dlg, int id) { return ::IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
    static void Click(HWND dlg, int id) { ::SendMessage(::GetDlgItem(dlg, id), BM_CLICK, 0, 0); }

    q5::test::TempRoots roots;
    CString m_path;
};

TEST_F(PreCopyDialog, FirstImportOffersUsbAndTodayAndWrites1064Bytes) {
    tagPreCopy rec{};
    LoadPreCopy(rec, m_path, CString());
    SYSTEMTIME today{};
    ::GetLocalTime(&today);
    bool usb = false, any = false, pickerOff = false, hidden = false;
    SYSTEMTIME shown{};
    ASSERT_TRUE(Run(rec, [&](HWND dlg) {
        usb = Checked(dlg, CPreCopy::IDC_USB) && !Checked(dlg, CPreCopy::IDC_FLASH);
        any = Checked(dlg, CPreCopy::IDC_ANY_DATE);
        pickerOff = !::IsWindowEnabled(::GetDlgItem(dlg, CPreCopy::IDC_DATE));
        hidden = !::IsWindowVisible(::GetDlgItem(dlg, CPreCopy::IDC_FTP)) &&
                 !::IsWindowVisible(::GetDlgItem(dlg, CPreCopy::IDC_ADDRESSES)) &&
                 !::IsWindowVisible(::GetDlgItem(dlg, CPreCopy::IDC_ADDRESS));
        ::SendMessage(::GetDlgItem(dlg, CPreCopy::IDC_DATE), DTM_GETSYSTEMTIME, 0, LPARAM(&shown));
        // The picture is taken only when the variable names a folder. The forced redraw first
        // makes sure that all child controls are painted.
        if (const char* dir = std::getenv("Q5_COMMANDER_SCREENSHOT_DIR")) {
            ::RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
            q5::ui::SaveScreenPng(std::string(dir) + "/precopy369.png");
        }
        return UINT(IDOK);
    }));
    EXPECT_TRUE(usb);
    EXPECT_TRUE(any);
    EXPECT_TRUE(pickerOff);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(shown.wYear, today.wYear);
    EXPECT_EQ(shown.wDay, today.wDay);
    const std::vector<BYTE> file = File();
    ASSERT_EQ(file.size(), 1064u);
    // These are the low bytes of the two integers at offsets 0 and 4: kind 1, which is USB, and
    // filter 0, which is any date.
    EXPECT_EQ(file[0], 1);
    EXPECT_EQ(file[4], 0);
}

TEST_F(PreCopyDialog, KindTwoIsShownAndSavedAsUsbWithTheOpaqueFieldsKept) {
    Image im;
    im.Int(0, 2);
    im.Int(4, 2);
    im.Word(8, 2012);
    im.Word(10, 3);
    // The saved file is compared byte for byte at the end, and a date control fills in the day of
    // the week, so the image has to carry the matching one already.
    im.Word(12, 1); // a Monday
    im.Word(14, 5);
    for (int i = 0; i < 10; ++i) {
        im.Address(i, i == 1 ? u"007.012.0" : u"10.0.0.1");
        im.Secrets(i);
    }
    // A password of printable text that must never reach a window.
    im.Text(24 + 104 * 0 + 64, u"s3cret");
    Write(im.bytes);
    tagPreCopy rec{};
    LoadPreCopy(rec, m_path, CString());
    bool usb = false, day = false, pickerOn = false, leaked = false;
    SYSTEMTIME shown{};
    ASSERT_TRUE(Run(rec, [&](HWND dlg) {
        usb = Checked(dlg, CPreCopy::IDC_USB) && !Checked(dlg, CPreCopy::IDC_FTP);
        day = Checked(dlg, CPreCopy::IDC_DAY) && !Checked(dlg, CPreCopy::IDC_ANY_DATE);
        pickerOn = ::IsWindowEnabled(::GetDlgItem(dlg, CPreCopy::IDC_DATE));
        ::SendMessage(::GetDlgItem(dlg, CPreCopy::IDC_DATE), DTM_GETSYSTEMTIME, 0, LPARAM(&shown));
        for (HWND child = ::GetWindow(dlg, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            CString text;
            CWnd::FromHandle(child)->GetWindowText(text);
            leaked = leaked || text.Find(u"s3cret") >= 0;
        }
        return UINT(IDOK);
    }));
    EXPECT_TRUE(usb);
    EXPECT_TRUE(day);
    EXPECT_TRUE(pickerOn);
    EXPECT_FALSE(leaked);
    EXPECT_EQ(Fields(shown), Fields(Day(2012, 3, 5)));
    // Starting from the stored bytes and changing just the kind and entry 1 makes the final
    // comparison cover the rest as well: the date, the other addresses and the opaque bytes.
    std::vector<BYTE> want = im.bytes;
    want[0] = 1;                        // saved as USB
    // Entry 1 cleaned to "7.12.0".
    const char16_t cleaned[16] = u"7.12.0";
    // All 32 bytes of the field are replaced, zeros included. "7.12.0" is shorter than the stored
    // "007.012.0", so leftover characters behind the terminator would fail the comparison.
    std::memcpy(&want[24 + 104], cleaned, 32);
    EXPECT_EQ(File(), want);
}

TEST_F(PreCopyDialog, CancelAfterTheRadiosChangedLeavesTheFile) {
    Image im;
    im.Int(0, 1);
    im.Word(8, 2012);
    im.Word(10, 3);
    im.Word(14, 5);
    Write(im.bytes);
    tagPreCopy rec{};
    LoadPreCopy(rec, m_path, CString());
    bool flash = false, pickerOn = false;
    EXPECT_FALSE(Run(rec, [&](HWND dlg) {
        Click(dlg, CPreCopy::IDC_FLASH);
        Click(dlg, CPreCopy::IDC_MONTH);
        flash = Checked(dlg, CPreCopy::IDC_FLASH) && !Checked(dlg, CPreCopy::IDC_USB);
        pickerOn = ::IsWindowEnabled(::GetDlgItem(dlg, CPreCopy::IDC_DATE)) && Checked(dlg, CPreCopy::IDC_MONTH) &&
                   !Checked(dlg, CPreCopy::IDC_ANY_DATE);
        return UINT(IDCANCEL);
    }));
    EXPECT_TRUE(flash);
    EXPECT_TRUE(pickerOn);
    EXPECT_EQ(rec.iKind, 0); // changed in memory, never saved
    // The radio buttons write into the caller's record at once, so after Cancel the record no
    // longer matches the file. Filter 1 is the month that was clicked.
    EXPECT_EQ(rec.iDateFilter, 1);
    EXPECT_EQ(File(), im.bytes);
}

TEST_F(PreCopyDialog, TheChosenDayAndSourceAreSaved) {
    tagPreCopy rec{};
    LoadPreCopy(rec, m_path, CString());
    rec.stDate = Day(2012, 2, 30); // not a real date: the picker keeps its own
    SYSTEMTIME shown{};
    ASSERT_TRUE(Run(rec, [&](HWND dlg) {
        HWND picker = ::GetDlgItem(dlg, CPreCopy::IDC_DATE);
        ::SendMessage(picker, DTM_GETSYSTEMTIME, 0, LPARAM(&shown));
        Click(dlg, CPreCopy::IDC_DAY);
        Click(dlg, CPreCopy::IDC_FLASH);
        // The date is set after the day filter was chosen, since the picker is disabled while any
        // date is accepted. The hour 9 has to survive into the saved record.
        const SYSTEMTIME pick = Day(2012, 3, 5, 9, 0, 0);
        ::SendMessage(picker, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&pick));
        return UINT(IDOK);
    }));
    EXPECT_NE(Fields(shown), Fields(Day(2012, 2, 30)));
    const std::vector<BYTE> file = File();
    // The size is asserted first because the copy below reads a whole record from the buffer.
    ASSERT_EQ(file.size(), 1064u);
    tagPreCopy saved{};
    std::memcpy(&saved, file.data(), sizeof saved);
    EXPECT_EQ(saved.iKind, 0);
    EXPECT_EQ(saved.iDateFilter, 2);
    EXPECT_EQ(Fields(saved.stDate), Fields(Day(2012, 3, 5, 9, 0, 0)));
    EXPECT_EQ(PreCopyDatePrefix(saved), CString(u"2012_03\\2012_03_05\\"));
}

} // namespace
