// The session record a stored session offers, alone and in the daily view:
// its totals are what the session's files prove, whatever its own header
// says, and a session the loader refuses is no part of the daily view.
#include "MainSource.h"
#include "source_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using fixture::Folder;

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSeconds = 4000;
// Seconds 1000..1299 are severely errored (3000 bit errors in 2,048,000):
// G.821 counts them unavailable. Every 97th second outside them has one bit
// error: errored, not severe.
constexpr std::uint32_t kBadFrom = 1000, kBadTo = 1300;

void Second(std::uint32_t s, tagErrorsFrame* frames) {
    if (s >= kBadFrom && s < kBadTo)
        frames[0].uBitErrors = 3000;
    else if (s % 97 == 0)
        frames[0].uBitErrors = 1;
}

// The figures of that session, counted here from its pattern.
struct Totals {
    std::uint32_t seconds, unavailable, errored, severe;
    std::uint64_t bits, bitErrors;
};
Totals Expected(std::uint32_t seconds) {
    Totals t{seconds, 0, 0, 0, std::uint64_t{seconds} * 2048000, 0};
    for (std::uint32_t s = 0; s < seconds; ++s) {
        if (s >= kBadFrom && s < kBadTo) {
            ++t.unavailable;
            t.bitErrors += 3000;
        } else if (s % 97 == 0) {
            ++t.errored;
            t.bitErrors += 1;
        }
    }
    return t;
}

std::uint32_t Word(const BYTE* record, std::size_t offset) {
    std::uint32_t v;
    std::memcpy(&v, record + offset, 4);
    return v;
}
std::uint64_t Word64(const BYTE* record, std::size_t offset) {
    std::uint64_t v;
    std::memcpy(&v, record + offset, 8);
    return v;
}
// Seconds, G.821 available, errored and severely errored seconds, bits
// checked and bit errors.
Totals TotalsOf(const BYTE* record) {
    const std::uint32_t seconds = Word(record, 0x04), available = Word(record, 0x40);
    return {seconds, seconds - available, Word(record, 0x44), Word(record, 0x48), Word64(record, 0xF8),
            Word64(record, 0x100)};
}
void ExpectTotals(const BYTE* record, const Totals& want) {
    const Totals got = TotalsOf(record);
    EXPECT_EQ(got.seconds, want.seconds);
    EXPECT_EQ(got.unavailable, want.unavailable);
    EXPECT_EQ(got.errored, want.errored);
    EXPECT_EQ(got.severe, want.severe);
    EXPECT_EQ(got.bits, want.bits);
    EXPECT_EQ(got.bitErrors, want.bitErrors);
}

void SetHeader(const Folder& f, std::uint32_t value) {
    fixture::Bytes full = f.Read("A_FULL.dat");
    fixture::Put32(full, 4, value);
    f.Write("A_FULL.dat", full);
}

void Swap(const Folder& f, const std::string& a, const std::string& b) {
    fs::rename(f.Path(a), f.Path("x"));
    fs::rename(f.Path(b), f.Path(a));
    fs::rename(f.Path("x"), f.Path(b));
}

struct Source {
    BYTE mode = 4;
    CMainSource ms;
    Source() { ms.m_pMode = &mode; }
};

} // namespace

TEST(SessionRecord, OfferedTotalsAreWhatTheFilesProve) {
    q5::test::TempRoots roots;
    struct Case {
        const char* name;
        std::function<void(const Folder&)> damage;
        std::uint32_t seconds;   // the length the files prove
        bool recorded;           // the six records are those the recording wrote
    };
    const Case cases[] = {
        {"as recorded", [](const Folder&) {}, kSeconds, true},
        {"flipped header bit", [](const Folder& f) { SetHeader(f, kSeconds ^ 0x200000u); }, kSeconds, true},
        {"header 0xFFFFFFFF", [](const Folder& f) { SetHeader(f, 0xFFFFFFFFu); }, kSeconds, true},
        // A recorder that died left the second file behind the session record.
        {"second file cut to 3000 s", [](const Folder& f) { fs::resize_file(f.LevelFile(0, 0), 3000 * 28); }, 3000,
         false},
        // Without its second and minute files (compressed to 15 minutes).
        {"compressed, header 0xFFFFFFFF",
         [](const Folder& f) {
             fs::remove(f.LevelFile(0, 0));
             fs::remove(f.LevelFile(0, 1));
             SetHeader(f, 0xFFFFFFFFu);
         },
         kSeconds, false},
        // Hours and days alone: hours of full seconds count more bits than 32 bits hold.
        {"hours and days, header 0xFFFFFFFF",
         [](const Folder& f) {
             for (int lv = 0; lv < 3; ++lv)
                 fs::remove(f.LevelFile(0, lv));
             SetHeader(f, 0xFFFFFFFFu);
         },
         kSeconds, false},
        // The day file alone: its record is the session's; the 15 and 60
        // minutes it cannot cut are the file's own records, which agree.
        {"days alone, header 0xFFFFFFFF",
         [](const Folder& f) {
             for (int lv = 0; lv < 4; ++lv)
                 fs::remove(f.LevelFile(0, lv));
             SetHeader(f, 0xFFFFFFFFu);
         },
         kSeconds, true},
        // Without the minute file: the seconds alone are summed.
        {"no minute file, flipped header",
         [](const Folder& f) {
             fs::remove(f.LevelFile(0, 1));
             SetHeader(f, kSeconds ^ 0x200000u);
         },
         kSeconds, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder f = fixture::MakeFolder(roots, "r" + std::to_string(n++));
        fixture::Record(f, kSeconds, true, false, Second);
        const fixture::Bytes written = f.Read("A_FULL.dat");
        c.damage(f);
        const int startLevel = f.Exists("A_MIN.dat") || f.Exists("A_SEC.dat") ? 0 : 2;
        Source src;
        int level = 0;
        ASSERT_EQ(src.ms.LoadSavedFile(f.ce, 0, startLevel, level), c.seconds);
        const BYTE* full = src.ms.GetSavedView(0, 5);
        ASSERT_NE(full, nullptr);
        ASSERT_EQ(src.ms.GetRecCount(0, 5), 6u);
        ExpectTotals(full, Expected(c.seconds));
        // Records 1..5 hold the first 7 days, 24 hours, 120, 60, 15 minutes.
        const std::uint32_t periods[6] = {c.seconds, 604800, 86400, 7200, 3600, 900};
        for (int r = 1; r < 6; ++r) {
            SCOPED_TRACE(r);
            ExpectTotals(full + 300 * r, Expected(std::min(periods[r], c.seconds)));
        }
        if (c.recorded) {
            EXPECT_EQ(0, std::memcmp(full, written.data(), written.size()));
        }
        src.ms.UnloadSavedFile(0);
        EXPECT_EQ(src.ms.GetSavedView(0, 5), nullptr);
    }
}

TEST(SessionRecord, DailyViewLoadsEachSessionAsAlone) {
    q5::test::TempRoots roots;
    // Per day: its length and the damage done; refused days are left out.
    struct Day {
        std::uint32_t seconds;
        std::function<void(const Folder&)> damage;
        bool refused;
    };
    const Day days[] = {
        {3000, [](const Folder&) {}, false},
        {4000, [](const Folder& f) { SetHeader(f, 0xFFFFFFFFu); }, false},
        {2000, [](const Folder& f) { Swap(f, "A_FULL.dat", "A_SEC.dat"); }, true},
        {1500, [](const Folder& f) { SetHeader(f, 1500 ^ 0x200000u); }, false},
        {1000, [](const Folder& f) { fs::remove(f.Path("A_FULL.dat")); }, true},
        // A counter above the seconds: no session record.
        {800,
         [](const Folder& f) {
             fixture::Bytes full = f.Read("A_FULL.dat");
             fixture::Put32(full, 0x48, 801);  // severely errored seconds
             f.Write("A_FULL.dat", full);
         },
         true},
        {900, [](const Folder& f) { fs::resize_file(f.Path("A_FULL.dat"), 100); }, true},
        {2500, [](const Folder&) {}, false},
    };
    CStringArray folders;
    std::vector<fixture::Bytes> kept;
    std::uint64_t total = 0;
    int n = 0;
    for (const Day& d : days) {
        const Folder f = fixture::MakeFolder(roots, "d" + std::to_string(n++));
        fixture::Record(f, d.seconds, true, false, Second);
        const fixture::Bytes written = f.Read("A_FULL.dat");
        d.damage(f);
        folders.Add(f.ce);
        if (!d.refused) {
            kept.emplace_back(written.begin(), written.begin() + 300);
            total += d.seconds;
        }
    }
    Source src;
    src.mode = 12;
    EXPECT_EQ(src.ms.LoadMultyFiles(folders, 0), total);
    ASSERT_EQ(src.ms.GetFullViewRecords(0), kept.size());
    const BYTE* view = src.ms.GetSavedView(0, 5);
    ASSERT_NE(view, nullptr);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(0, std::memcmp(view + 300 * i, kept[i].data(), 300));
        ExpectTotals(view + 300 * i, Expected(Word(kept[i].data(), 4)));
        sum += src.ms.GetSecFromFull(0, int(i));
    }
    EXPECT_EQ(sum, total);

    // Nothing the loader accepts: an empty view.
    CStringArray refused;
    refused.Add(folders[2]);
    refused.Add(folders[4]);
    EXPECT_EQ(src.ms.LoadMultyFiles(refused, 0), 0u);
    EXPECT_EQ(src.ms.GetFullViewRecords(0), 0u);
    EXPECT_EQ(src.ms.GetSavedView(0, 5), nullptr);
}
