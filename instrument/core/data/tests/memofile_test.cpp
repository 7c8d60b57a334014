// Record files: the static side over stored files, the dynamic side that a
// recording grows, and reopening a file for appending.
#include "MemoFile.h"
#include "StorageFault.h"
#include "source_fixture.h"

#include <platform/files.h>
#include <platform/mapping.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

using fixture::Bytes;
using fixture::Folder;

namespace {

// A file of header words and records whose first byte is their number.
Bytes RecordFile(std::vector<std::uint32_t> header, int records, int size) {
    Bytes b(header.size() * 4 + std::size_t(records) * size, 0);
    for (std::size_t i = 0; i < header.size(); ++i)
        fixture::Put32(b, i * 4, header[i]);
    for (int r = 0; r < records; ++r)
        b[header.size() * 4 + std::size_t(r) * size] = std::uint8_t(r + 1);
    return b;
}

} // namespace

TEST(MemoFile, StaticOpenChecksHeaderAgainstLength) {
    q5::test::TempRoots roots;
    const Folder f = fixture::MakeFolder(roots, "memo");
    struct Case {
        const char* name;
        Bytes file;
        int headerWords, recordSize;
        int result, count, recordSizeAfter;
    };
    const Case cases[] = {
        {"sound", RecordFile({3}, 3, 16), 1, 16, 0, 3, 16},
        {"count above the records", RecordFile({3}, 2, 16), 1, 16, 3, 3, 16},
        {"count with bit 31", RecordFile({0x80000002u}, 2, 16), 1, 16, -1, 0, 16},
        {"count 0", RecordFile({0}, 2, 16), 1, 16, -1, 0, 16},
        {"empty", Bytes{}, 1, 16, -1, 0, 16},
        {"size from the file", RecordFile({2, 24}, 2, 24), 2, 16, 0, 2, 24},
        {"size 0 in the file", RecordFile({2, 0}, 2, 24), 2, 16, -1, 0, 0},
        {"shorter than its header", Bytes{1, 0}, 2, 16, -1, 0, 16},
    };
    BYTE mode = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.Write("PULSE.dat", c.file);
        CMemoFile memo(c.recordSize, c.headerWords);
        memo.m_pMode = &mode;
        EXPECT_EQ(memo.OpenStaticForView(f.ce + u"PULSE.dat"), c.result);
        EXPECT_EQ(memo.GetStaticRecordsCount(), c.count);
        EXPECT_EQ(memo.GetRecordLengthSt(), c.recordSizeAfter);
        // Records of a sound file are there; none outside the file, whatever the header claims.
        for (int i = 0; i < 4; ++i) {
            const BYTE* rec = memo.GetRecordPtr(i);
            const bool inFile = (c.result == 0 && i < c.count) || (c.result > 0 && i < 2);
            EXPECT_EQ(rec != nullptr, inFile) << i;
            if (rec) {
                EXPECT_EQ(rec[0], i + 1);
            }
        }
    }
    CMemoFile missing(16, 1);
    missing.m_pMode = &mode;
    EXPECT_EQ(missing.OpenStaticForView(f.ce + u"NONE.dat"), -1);
    EXPECT_FALSE(f.Exists("NONE.dat"));
}

// A stored file of the session's own writing, as a power loss may leave it:
// grown for records never written, or cut short of its count. The records
// it counts and holds whole are read; the rest is not.
TEST(MemoFile, CountedOpenReadsTheCountedRecordsTheFileHolds) {
    q5::test::TempRoots roots;
    const Folder f = fixture::MakeFolder(roots, "memo");
    struct Case {
        const char* name;
        Bytes file;
        int headerWords;
        int result, count;
    } cases[] = {
        {"sound", RecordFile({3, 16}, 3, 16), 2, 0, 3},
        {"room for 39, 12 counted", RecordFile({12, 16, 0, 0}, 39, 16), 4, 0, 12},
        {"a part record of room", [] { Bytes b = RecordFile({2}, 2, 16); b.resize(b.size() + 9); return b; }(), 1,
         0, 2},
        {"counted beyond its end", RecordFile({5, 16}, 2, 16), 2, 0, 2},
        {"none counted", RecordFile({0, 16}, 39, 16), 2, -1, 0},
        {"counted, nothing whole", RecordFile({4, 16}, 0, 16), 2, -1, 0},
    };
    BYTE mode = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.Write("JTF.dat", c.file);
        CMemoFile memo(16, c.headerWords);
        memo.m_pMode = &mode;
        EXPECT_EQ(memo.OpenStaticCounted(f.ce + u"JTF.dat"), c.result);
        EXPECT_EQ(memo.GetRecordsCount(), c.count);
        for (int i = 0; i < 6; ++i) {
            const BYTE* rec = memo.GetRecordPtr(i);
            EXPECT_EQ(rec != nullptr, i < c.count) << i;
            if (rec) {
                EXPECT_EQ(rec[0], i + 1);
            }
        }
    }
}

TEST(MemoFile, MappingNamesOfStaticOpensDiffer) {
    EXPECT_EQ(CMemoFile::MappingName(u"\\SD_CARD\\a\\PULSE.dat", u"DN"), CString(u"PULSEDN"));
    EXPECT_EQ(CMemoFile::MappingName(u"\\SD_CARD\\a.b\\JITTER", u"ST3"), CString(u"JITTERST3"));
    q5::test::TempRoots roots;
    const Folder a = fixture::MakeFolder(roots, "one");
    const Folder b = fixture::MakeFolder(roots, "two");
    a.Write("PULSE.dat", RecordFile({1}, 1, 8));
    Bytes other = RecordFile({2}, 2, 8);
    other[4] = 9;
    b.Write("PULSE.dat", other);
    BYTE mode = 4;
    CMemoFile first(8, 1), second(8, 1);
    first.m_pMode = second.m_pMode = &mode;
    ASSERT_EQ(first.OpenStaticForView(a.ce + u"PULSE.dat"), 0);
    ASSERT_EQ(second.OpenStaticForView(b.ce + u"PULSE.dat"), 0);
    // Same file name, different folders: each sees its own file.
    EXPECT_EQ(first.GetRecordPtr(0)[0], 1);
    EXPECT_EQ(second.GetRecordPtr(0)[0], 9);
    EXPECT_EQ(first.GetRecordsCount(), 1);
    EXPECT_EQ(second.GetRecordsCount(), 2);
}

TEST(MemoFile, LiveRecordsAndAppending) {
    q5::test::TempRoots roots;
    const Folder f = fixture::MakeFolder(roots, "dyn");
    const CString path = f.ce + u"SPECTR.dat";
    BYTE mode = 1;
    CMemoFile memo(12, 2);
    memo.m_pMode = &mode;
    BYTE live[40] = {};
    live[10] = 0x5A;
    memo.SetFramePtr(live, 10);
    EXPECT_EQ(memo.GetRecordPtr(0, 1), live + 10);
    EXPECT_EQ(memo.GetRecordsCount(), 0);
    EXPECT_EQ(memo.GetRecordPtr(1), nullptr);

    ASSERT_EQ(memo.OpenDynamic(path), 1);
    EXPECT_EQ(f.Read("SPECTR.dat"), Bytes(8, 0));
    const BYTE rec[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const BYTE prefix[2] = {0xAA, 0xBB};
    ASSERT_EQ(memo.AddDynamicRecord(rec), 1);
    ASSERT_EQ(memo.AddDynamicRecord(rec, 2, prefix), 1);
    EXPECT_EQ(memo.GetRecordsCount(), 2);
    EXPECT_EQ(memo.GetRecordPtr(2)[0], 0xAA);
    const Bytes file = f.Read("SPECTR.dat");
    ASSERT_EQ(file.size(), 8u + 24);
    EXPECT_EQ(file[0], 2);
    EXPECT_EQ(file[4], 12);
    EXPECT_EQ(file[8 + 11], 12);
    EXPECT_EQ(file[20], 0xAA);
    EXPECT_EQ(file[22], 1);
    EXPECT_EQ(file[31], 10);
    memo.CloseDynamic();

    // Reopened for a later recording: the records stay and new ones follow,
    // and the stored side reads all of them.
    ASSERT_EQ(memo.OpenDynamic(path), 1);
    EXPECT_EQ(memo.GetRecordsCount(), 2);
    ASSERT_EQ(memo.AddDynamicRecord(rec), 1);
    memo.CloseDynamic();
    mode = 4;
    CMemoFile viewer(99, 2);
    viewer.m_pMode = &mode;
    EXPECT_EQ(viewer.OpenStaticForView(path), 0);
    EXPECT_EQ(viewer.GetRecordsCount(), 3);
    EXPECT_EQ(viewer.GetRecordPtr(1)[0], 0xAA);
    EXPECT_EQ(viewer.GetRecordPtr(2)[0], 1);
}

TEST(MemoFile, ReopeningAFileThatIsNotSoundStartsItAnew) {
    q5::test::TempRoots roots;
    const Folder f = fixture::MakeFolder(roots, "bad");
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"count behind its records", RecordFile({1}, 5, 8)},
        {"count with bit 31", RecordFile({0x80000001u}, 1, 8)},
        {"cut inside a record", Bytes(4 + 8 + 3, 1)},
        {"other record size", RecordFile({2}, 2, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.Write("JITTER.dat", c.file);
        BYTE mode = 1;
        CMemoFile memo(8, 1);
        memo.m_pMode = &mode;
        ASSERT_EQ(memo.OpenDynamic(f.ce + u"JITTER.dat"), 1);
        EXPECT_EQ(memo.GetRecordsCount(), 0);
        const BYTE rec[8] = {7};
        ASSERT_EQ(memo.AddDynamicRecord(rec), 1);
        memo.CloseDynamic();
        mode = 4;
        CMemoFile viewer(8, 1);
        viewer.m_pMode = &mode;
        EXPECT_EQ(viewer.OpenStaticForView(f.ce + u"JITTER.dat"), 0);
        EXPECT_EQ(viewer.GetRecordsCount(), 1);
        EXPECT_EQ(viewer.GetRecordPtr(0)[0], 7);
    }
}

// A card that refuses the file or its growth (full, out of inodes): the
// call fails with the layer's error, the recording hears of it, the program
// goes on, and the file holds exactly the records written before.
TEST(MemoFile, ARefusedFileOrGrowthIsAStorageFailure) {
    struct Case {
        const char* name;
        bool refuseCreate;   // no inode for a new file
        int roomFor;         // records the card has room for (-1: not even the header)
        int kept;            // records in the file afterwards (-1: no file)
    };
    const Case cases[] = {
        {"full after two records", false, 2, 2},
        {"full at the header", false, -1, -1},
        {"no inode for the file", true, 0, -1},
    };
    constexpr int kSize = 12;
    std::vector<DWORD> heard;
    CStorageFault::Listen(&heard, [&heard](DWORD error) { heard.push_back(error); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        q5::test::TempRoots roots;
        const Folder f = fixture::MakeFolder(roots, "refused");
        q5::SetCreateHook([&c](const std::string& path) -> DWORD {
            return c.refuseCreate && path.ends_with("/PULSE.dat") ? ERROR_DISK_FULL : 0;
        });
        const unsigned long long room = c.roomFor < 0 ? 0 : 4ull + std::uint64_t(c.roomFor) * kSize;
        q5::SetSpaceClaimHook([room](const std::string& path, unsigned long long, unsigned long long to) -> DWORD {
            return path.ends_with("/PULSE.dat") && to > room ? ERROR_DISK_FULL : 0;
        });
        BYTE mode = 1;
        CMemoFile memo(kSize, 1);
        memo.m_pMode = &mode;
        const BYTE rec[kSize] = {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
        const bool opened = c.roomFor >= 0 && !c.refuseCreate;
        EXPECT_EQ(memo.OpenDynamic(f.ce + u"PULSE.dat"), opened ? 1 : 0);
        int added = 0;
        for (int i = 0; i < 4; ++i)
            added += memo.AddDynamicRecord(rec);
        EXPECT_EQ(added, std::max(c.kept, 0));
        EXPECT_EQ(memo.GetDynamicError(), DWORD(ERROR_DISK_FULL));
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard[0], DWORD(ERROR_DISK_FULL));
        // The records written stay in view; nothing is added once refused,
        // even when the card has room again.
        EXPECT_EQ(memo.GetRecordsCount(), std::max(c.kept, 0));
        for (int i = 1; i <= c.kept; ++i)
            ASSERT_NE(memo.GetRecordPtr(i), nullptr) << i;
        q5::SetSpaceClaimHook({});
        q5::SetCreateHook({});
        EXPECT_EQ(memo.AddDynamicRecord(rec), 0);
        memo.CloseDynamic();
        if (c.kept < 0) {
            EXPECT_FALSE(std::filesystem::exists(f.Path("PULSE.dat")));
            continue;
        }
        Bytes expected(4 + std::size_t(c.kept) * kSize, 0);
        fixture::Put32(expected, 0, std::uint32_t(c.kept));
        for (int i = 0; i < c.kept; ++i)
            std::copy(rec, rec + kSize, expected.begin() + 4 + i * kSize);
        EXPECT_EQ(f.Read("PULSE.dat"), expected);
    }
    CStorageFault::StopListening(&heard);
    // Nobody listens any more.
    EXPECT_FALSE(CStorageFault::Report(ERROR_DISK_FULL));
}
