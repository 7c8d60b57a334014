// Record stores behind the text tables.
#include "ObjectStore.h"

#include <gtest/gtest.h>

#include <platform/testing.h>

#include <cstring>
#include <filesystem>
#include <platform/cfile.h>

TEST(ObjectStore, GrowStepByRecordSize) {
    struct Case {
        unsigned short size, step;
    };
    // The steps fit 1024 / size in whole numbers with a floor of 32: size 31 gives 33, while 33
    // would give 31 and so gets 32. Size 0 must not divide and gets 32 too.
    const Case cases[] = {{100, 32}, {16, 64}, {0, 32}, {1, 1024}, {33, 32}, {31, 33}, {2000, 32}};
    for (const Case& c : cases) {
        CObjectStore store(c.size);
        EXPECT_EQ(store.GetGrowStep(), c.step) << c.size;
    }
    CObjectStore store(100);
    BYTE rec[100] = {};
    // One record more than the first step of 32 holds, so the store grows twice, to 64. GetSize
    // counts the bytes in use, 33 * 100, not the capacity.
    for (int i = 0; i < 33; ++i) {
        rec[0] = BYTE(i);
        EXPECT_EQ(store.Add(rec), i);
    }
    EXPECT_EQ(store.GetCapacity(), 64);
    EXPECT_EQ(store.GetSize(), 3300);
    EXPECT_EQ(store.GetRecPtr(32)[0], 32);
    EXPECT_EQ(store.GetRecPtr(33), nullptr);
    CObjectStore sized(8, 5);
    EXPECT_EQ(sized.GetCapacity(), 5);
    EXPECT_EQ(sized.GetCount(), 0);
}

TEST(ObjectStore, DeleteAndPut) {
    CObjectStore store(4);
    store.AddHeader(u"head");
    for (std::uint32_t v : {10u, 11u, 12u})
        store.Add(&v);
    EXPECT_FALSE(store.Delete(3));
    EXPECT_FALSE(store.Delete(-1));
    // Deleting record 0 moves the later ones down, so 11 and 12 are then found at 0 and 1.
    EXPECT_TRUE(store.Delete(0));
    ASSERT_EQ(store.GetCount(), 2);
    std::uint32_t v;
    std::memcpy(&v, store.GetRecPtr(0), 4);
    EXPECT_EQ(v, 11u);
    std::memcpy(&v, store.GetRecPtr(1), 4);
    EXPECT_EQ(v, 12u);
    const std::uint32_t put = 99;
    // Put only overwrites: index 2 equals the count and is refused, not appended. A null source
    // fails even at a valid index.
    EXPECT_TRUE(store.Put(&put, 1));
    EXPECT_FALSE(store.Put(&put, 2));
    EXPECT_FALSE(store.Put(nullptr, 0));
    EXPECT_EQ(store.HeaderRowCount(), 1);
    // One record is left after this, so the header row must survive.
    store.Delete(0);
    EXPECT_EQ(store.HeaderRowCount(), 1);
    store.Delete(0); // the only record: the headers go too
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_EQ(store.HeaderRowCount(), 0);
    BYTE* p = nullptr;
    EXPECT_FALSE(store.GetPtr(p, 0));
    // The count may not pass the capacity, whatever is asked for.
    store.SetCountOnly(1000);
    EXPECT_LE(store.GetCount(), store.GetCapacity());
}

TEST(ObjectStore, SaveAndLoadWholeRecords) {
    q5::test::TempRoots roots;
    CObjectStore out(100);
    BYTE rec[100];
    for (int i = 0; i < 3; ++i) {
        // Record i is filled with i + 1, so byte 99 of record 1 reads back as 2.
        std::memset(rec, i + 1, sizeof rec);
        out.Add(rec);
    }
    // CREATE_ALWAYS creates the file but not its folder.
    std::filesystem::create_directories(roots.Instrument());
    HANDLE h = CreateFile(u"\\store.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(out.Save(h));
    EXPECT_FALSE(out.Save(INVALID_HANDLE_VALUE));
    // Save leaves the position behind the 300 bytes written; without the rewind Load would find
    // nothing.
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    CObjectStore in(100);
    // All 250 bytes are consumed although only 200 are kept, which is why the 100 asked for below
    // are no longer there.
    EXPECT_TRUE(in.Load(h, 250)); // two whole records and a part
    EXPECT_EQ(in.GetCount(), 2);
    EXPECT_EQ(in.GetRecPtr(1)[99], 2);
    EXPECT_TRUE(in.Load(h, 0));
    EXPECT_FALSE(in.Load(h, 100)); // only 50 bytes left
    EXPECT_FALSE(in.Load(INVALID_HANDLE_VALUE, 10));
    CloseHandle(h);
    CObjectStore empty(8);
    EXPECT_FALSE(empty.Save(INVALID_HANDLE_VALUE));
}

TEST(ObjectStore, SharedAndUserRecordsAreNotFreedHere) {
    std::uint32_t user[3] = {1, 2, 3};
    {
        CObjectStore store(4);
        // The store works directly on the caller's array, which is full at 3 records. The next Add
        // therefore has to move to memory of its own and must leave the array, which lives on the
        // stack, unfreed.
        store.SetBuffer(reinterpret_cast<BYTE*>(user), 3);
        EXPECT_EQ(store.GetCount(), 3);
        const std::uint32_t more = 4;
        EXPECT_EQ(store.Add(&more), 3); // grows into its own copy
        EXPECT_EQ(user[2], 3u);
        std::uint32_t v;
        std::memcpy(&v, store.GetRecPtr(0), 4);
        EXPECT_EQ(v, 1u);
    }
    CObjectStore owner(4);
    owner.Add(&user[0]);
    {
        // Sharing gives the same record address, not a copy; the owner outlives this scope and
        // must keep its record.
        CObjectStore sharing(&owner);
        EXPECT_EQ(sharing.GetCount(), 1);
        EXPECT_EQ(sharing.GetRecPtr(0), owner.GetRecPtr(0));
        EXPECT_EQ(sharing.HeaderRowCount(), 0);
    }
    CObjectStore attached;
    attached.Attach(&owner);
    EXPECT_EQ(attached.GetSizeOfObject(), 4);
    // Detach drops the record size as well: the step is back at 32, the value for size 0, where
    // 4-byte records would give 1024 / 4 = 256.
    attached.Detach();
    EXPECT_EQ(attached.GetCount(), 0);
    EXPECT_EQ(attached.GetGrowStep(), 32);
    EXPECT_EQ(owner.GetCount(), 1);
}

// Row numbers count the header rows first, so with one header record 0 is row 1.
TEST(ObjectStore, RowsOfTheThreeKinds) {
    CStatusList status(4);
    status.AddHeader(u"Заголовок");
    status.AddText(u"Ошибка", RGB(255, 0, 0));
    status.AddText(u"ok", RGB(0, 255, 0));
    CString text = u"keep";
    status.GetText(0, text);
    EXPECT_EQ(text, CString(u"Заголовок"));
    status.GetText(1, text);
    EXPECT_EQ(text, CString(u"Ошиб")); // at most the width
    status.GetText(2, text);
    EXPECT_EQ(text, CString(u"ok"));
    EXPECT_EQ(status.GetColor(0), 0u);
    EXPECT_EQ(status.GetColor(1), RGB(255, 0, 0));
    // Row 3 lies past one header and two records. Rows out of range leave the caller's text as it
    // was.
    text = u"keep";
    status.GetText(3, text);
    status.GetText(-1, text);
    EXPECT_EQ(text, CString(u"keep"));
    EXPECT_EQ(status.GetSizeOfObject(), 14);

    CTableList table(5);
    table.Set3Colors(1, 2, 3);
    table.AddHeader(u"h");
    table.AddTableText("abcdefgh", 1);
    table.AddTableText("\xC0\xC1", 5); // cp1251 "АБ", colour index out of range
    // The one-argument form returns the stored single-byte text, cut to the width of 5. The header
    // row has none, and row 3 is past the end.
    EXPECT_STREQ(table.GetText(1L), "abcde");
    EXPECT_EQ(table.GetText(0L), nullptr);
    EXPECT_EQ(table.GetText(3L), nullptr);
    table.GetText(2, text);
    EXPECT_EQ(text, CString(u"АБ"));
    // Colour index 1 picks the second of the three colours; index 5 and the header row give 0.
    EXPECT_EQ(table.GetColor(1), 2u);
    EXPECT_EQ(table.GetColor(2), 0u);
    EXPECT_EQ(table.GetColor(0), 0u);
    // The last argument is a record index, not a row: record 0 shows up as row 1. With two
    // records, index 2 is refused.
    EXPECT_TRUE(table.ReplaceTableText("x", 2, 0));
    EXPECT_EQ(table.GetColor(1), 3u);
    EXPECT_FALSE(table.ReplaceTableText("x", 2, 2));

    CMemList mem(4);
    const std::uint32_t v = 7;
    mem.Add(&v);
    mem.GetText(0, text);
    EXPECT_EQ(text, CString(u"АБ")); // no function: unchanged
    EXPECT_EQ(mem.GetColor(0), 0u);
    // The callbacks get the raw record, whose first byte is the low byte of v, 7; hence "0:7" and
    // the colour 7 * 2.
    mem.SetTextFunc([](int index, unsigned char* rec, CString& t, CGlobals*) { t.Format(u"%d:%d", index, rec[0]); });
    mem.SetColorFunc([](int, unsigned char* rec, CGlobals*) { return COLORREF(rec[0] * 2); });
    mem.GetText(0, text);
    EXPECT_EQ(text, CString(u"0:7"));
    EXPECT_EQ(mem.GetColor(0), 14u);
    mem.Clear();
    EXPECT_EQ(mem.GetCount(), 0);
}
