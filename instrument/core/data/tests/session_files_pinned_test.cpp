// Every file of a few kinds of session, written through availability and
// every statistics level into memory, pinned by length and checksum. The
// values were taken from the code before the per-second path was made
// faster: any change of a byte of any file fails here.
#include "ArchiveFiles.h"
#include "ArchiveFilesSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// A small deterministic generator, so that the sessions are the same on
// every machine.
struct PinnedRandom {
    // Must not start at zero: the shifts and XORs would keep it zero and every draw would be 0.
    std::uint64_t s;
    // Advances the state by one xorshift step and returns its bits 11 to 42. An added, dropped or
    // reordered draw in a pattern shifts the later draws and so changes the checksums.
    std::uint32_t Next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<std::uint32_t>(s >> 11);
    }
    // True once in n calls on average.
    bool OneIn(std::uint32_t n) { return Next() % n == 0; }
};

// 64-bit FNV-1a over the bytes in file order. An empty file runs no step and gives the start value
// 0xcbf29ce484222325, which is why the pinned rows of length 0 carry it.
std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

// The setup of a session and the pattern that fills its frames. RecordPinned calls the pattern
// once for each s from 0 to seconds - 1, in order, with one generator for the whole session.
struct PinnedSession {
    const char* name;
    std::uint32_t seconds;
    // A port that is false here still gets a frame each second, but its files are pinned as empty.
    bool portA, portB, normal;
    // The two frames of second s; may set the jitter measurement first.
    std::function<void(std::uint32_t s, tagErrorsFrame* frames, CE1SessionStats& stats, PinnedRandom& rnd)> second;
    // Start state of PinnedRandom, so not zero. It has no effect on patterns that leave their
    // generator parameter unnamed.
    std::uint64_t seed;
};

// The base frame of each second. A pattern writes just what differs from it, and nothing carries
// over from the second before.
tagErrorsFrame PinnedClean()
{
    tagErrorsFrame f{};
    f.uBits = 2048000;
    f.usLevel = 100;
    return f;
}

// The benchmark's day: sparse errors, CRC-4 and E-bit errors, fifteen
// defect seconds every hour on both ports.
void PinnedBenchDay(std::uint32_t s, tagErrorsFrame* frames, CE1SessionStats&, PinnedRandom&)
{
    for (int port = 0; port < 2; ++port) {
        tagErrorsFrame& f = frames[port];
        f.uTimeSec = s + 1;
        f.usLevel = static_cast<std::uint16_t>(100 + s % 7);
        f.iFreqDev = static_cast<std::int32_t>(s % 11) - 5;
        // The three periods share no factor, but the errors still meet at times: second 0 gets all
        // three together with a defect.
        if (s % 97 == 0) f.uBitErrors = 3000;
        if (s % 131 == 0) f.usCRC4 = 320;
        if (s % 53 == 0) f.usEBit = 12;
        if (s % 3600 < 15) f.usDefects1 = port == 0 ? 0x001 : 0x040;
    }
}

// Long unavailable periods past the day's end: loss of signal for over an
// hour, severe bit-error bursts around the ten-second window, far-end
// defects and CRC-4 and E-bit bursts over the thresholds.
void PinnedLongUnavailable(std::uint32_t s, tagErrorsFrame* frames, CE1SessionStats&, PinnedRandom& rnd)
{
    tagErrorsFrame& a = frames[0];
    tagErrorsFrame& b = frames[1];
    // A round of 20000 seconds, not a real day. The session's 100000 seconds run through it five
    // times, with s / 20000 going from 0 to 4 and lengthening two of the bursts below.
    const std::uint32_t inDay = s % 20000;
    if (inDay >= 3000 && inDay < 7100)
        a.usDefects1 = 0x001;  // LOS
    // The division drops its remainder first, so a burst keeps one length within its round: at s =
    // 49000, 49000 / 20000 = 2 and 5 + 2 * 3 = 11 seconds, the first length over ten.
    if (inDay >= 9000 && inDay < 9000 + 5 + s / 20000 * 3)
        a.uBitErrors = 4000;  // severe, for 5, 8, 11, 14, 17 seconds
    if (inDay >= 12000 && inDay < 12011)
        a.usCRC4 = 900;
    // The first multiple of 600 above 14000 is 14400, so each round has ten such bursts, from
    // 14400 to 19800, their count climbing from 20 to 31.
    if (inDay % 600 < 12 && inDay > 14000)
        a.usFAS = static_cast<std::uint16_t>(20 + inDay % 600);
    // Comes after the burst of 4000 and replaces its value on a hit, so a random lower count can
    // break a burst. The value is drawn only on a hit.
    if (rnd.OneIn(40))
        a.uBitErrors = rnd.Next() % 5000;
    if (inDay >= 1000 && inDay < 5000)
        b.usDefects2 = 0x040;  // RAI
    // Lasts 9, 10, 11, 12 and 13 seconds in the five rounds: just below, at and above ten.
    if (inDay >= 15000 && inDay < 15009 + s / 20000)
        b.usEBit = 810;
    if (inDay >= 16000 && inDay < 16400)
        b.usDefects1 = 0x002;  // AIS
    if (rnd.OneIn(25))
        b.usCRC4 = static_cast<std::uint16_t>(rnd.Next() % 400);
    if (rnd.OneIn(31))
        b.usEBit = static_cast<std::uint16_t>(rnd.Next() % 900);
    a.iFreqDev = static_cast<std::int32_t>(rnd.Next() % 61) - 30;
    b.usLevel = static_cast<std::uint16_t>(rnd.Next() % 300);
}

// Slips, every defect bit, sums that wrap their minute fields and a jitter
// measurement that changes port and values.
void PinnedSlipsAndDefects(std::uint32_t s, tagErrorsFrame* frames, CE1SessionStats& stats, PinnedRandom& rnd)
{
    // First true at s = 5, so five seconds are handled before this pattern sets any jitter.
    if (s % 37 == 5) {
        tagJitterSecFrame j{};
        // The first draw picks no port one time in three; otherwise a second draw picks port 0 or
        // 1.
        j.usPort = static_cast<std::uint16_t>(rnd.Next() % 3 == 0 ? E1_JITTER_NO_PORT : rnd.Next() % 2);
        for (std::uint16_t& v : j.usJit)
            v = static_cast<std::uint16_t>(rnd.Next() % 2000);
        stats.SetJitter(j);
    }
    for (int port = 0; port < 2; ++port) {
        tagErrorsFrame& f = frames[port];
        if (rnd.OneIn(3)) {
            f.bSlipMinus = static_cast<std::uint8_t>(rnd.Next());
            f.bSlipPlus = static_cast<std::uint8_t>(rnd.Next());
        }
        if (rnd.OneIn(6))
            f.usDefects1 = static_cast<std::uint16_t>(1u << (rnd.Next() % 9));
        if (rnd.OneIn(9))
            f.usDefects2 = static_cast<std::uint16_t>(rnd.Next() & 0x1FF);
        if (rnd.OneIn(4)) {
            f.usMFAS = static_cast<std::uint16_t>(rnd.Next());
            f.usCRC4 = static_cast<std::uint16_t>(rnd.Next() % 1200);
            f.usEBit = static_cast<std::uint16_t>(rnd.Next() % 1200);
            f.usFAS = static_cast<std::uint16_t>(rnd.Next() % 64);
        }
        if (rnd.OneIn(5)) {
            // From 0x7FFFFFF0 to 0x8000000F, on both sides of 2^31. Two such seconds can reach
            // 2^32 and three surely pass it, so a 32-bit sum over them wraps.
            f.uBits = 0x7FFFFFF0u + rnd.Next() % 0x20;
            f.uBitErrors = rnd.Next() << 3;
            f.uCodeErrors = rnd.Next() << 2;
        }
        f.iFreqDev = static_cast<std::int32_t>(rnd.Next() % 200001) - 100000;
        f.usLevel = static_cast<std::uint16_t>(rnd.Next());
        f.usAvail = static_cast<std::uint16_t>(rnd.Next());  // replaced by the path
    }
}

// The delay registration on port B alone, its clock starting mid-minute:
// delays with gaps of no value, and jitter measured on B.
void PinnedDelayMidMinute(std::uint32_t s, tagErrorsFrame* frames, CE1SessionStats& stats, PinnedRandom& rnd)
{
    if (s == 0) {
        tagJitterSecFrame j{};
        j.usPort = 1;
        j.usJit[0] = 12;
        j.usJit[1] = 7;
        j.usJit[2] = 3;
        stats.SetJitter(j);
    }
    // Port A is not recorded in this session, but its frame is filled first and uses draws, so
    // skipping it would change port B's values.
    for (int port = 0; port < 2; ++port) {
        tagErrorsFrame& f = frames[port];
        // The clock starts at 37 and reaches a full minute at s = 23, out of step with the count
        // of seconds since the start.
        f.uTimeSec = 37 + s;
        // The first 90 seconds of every 700 have no value, and there the || skips the draw of
        // OneIn. Elsewhere about one second in 17 is a gap.
        if (s % 700 < 90 || rnd.OneIn(17)) {
            // The marker itself or one or two above it, so values past E1_NO_DELAY occur too.
            f.uBits = E1_NO_DELAY + rnd.Next() % 3;
            f.uBitErrors = E1_NO_DELAY;
        } else {
            f.uBits = 1000 + rnd.Next() % 500;
            f.uBitErrors = 480 + rnd.Next() % 250;
        }
        // Of the four spells, the one at 1400 falls into a long gap, as 1400 % 700 = 0; those at
        // 400, 2400 and 3400 do not.
        if (s % 1000 >= 400 && s % 1000 < 420)
            f.usDefects1 = 0x004;  // LOF
        f.iFreqDev = static_cast<std::int32_t>(rnd.Next() % 21) - 10;
        f.bSlipPlus = static_cast<std::uint8_t>(rnd.OneIn(50));
    }
}

// A short session on port A that ends in the middle of a minute, just
// after a period boundary's nine provisional seconds.
void PinnedShortMidMinute(std::uint32_t s, tagErrorsFrame* frames, CE1SessionStats&, PinnedRandom&)
{
    tagErrorsFrame& a = frames[0];
    if (s % 13 == 0) a.uBitErrors = 1 + s;
    // Seconds 890 to 904, across the quarter-hour boundary at 900. The session's last second is
    // 912.
    if (s >= 890 && s < 905) a.usDefects1 = 0x100;  // pattern loss
    if (s % 17 == 0) a.usCRC4 = 301;
    if (s % 19 == 0) a.usEBit = 806;
    if (s % 7 == 0) a.bSlipMinus = 1;
    a.usLevel = static_cast<std::uint16_t>(50 + s % 101);
}

// The names are the keys into kPinnedFiles, so a renamed or added session fails until its rows
// there follow.
const PinnedSession kPinnedSessions[] = {
    {"bench_day", 86400, true, true, true, PinnedBenchDay, 1},
    {"long_unavailable", 100000, true, true, true, PinnedLongUnavailable, 0x51A7E},
    {"slips_defects", 7300, true, true, true, PinnedSlipsAndDefects, 0xD3F3C7},
    {"delay_mid_minute", 3700, false, true, false, PinnedDelayMidMinute, 0xDE1A7},
    {"short_mid_minute", 913, true, false, true, PinnedShortMidMinute, 1},
};

struct PinnedFile {
    const char* session;
    // Null in the results of RecordPinned, whose names are built at run time and returned in a
    // separate list.
    const char* file;  // port letter and level, or "J"
    // In bytes: level 0 of bench_day has 2419200 for 86400 seconds, 28 a second, and its J file
    // 691200, 8 a second.
    std::uint64_t length;
    std::uint64_t fnv;
};

// Taken from the code as it wrote the files before.
const PinnedFile kPinnedFiles[] = {
    {"bench_day", "A0", 2419200, 0x0898bc86014fa839ull},
    {"bench_day", "A1", 155520, 0x73ff46146463fe93ull},
    {"bench_day", "A2", 17664, 0x81ab41a14c3c8901ull},
    {"bench_day", "A3", 4416, 0x287570731b3270bbull},
    {"bench_day", "A4", 300, 0x9fe3f5ab296f13d3ull},
    {"bench_day", "A5", 1800, 0x4577c09bd470cae4ull},
    {"bench_day", "B0", 2419200, 0x5884c0704a52214dull},
    {"bench_day", "B1", 155520, 0x2394732271838cecull},
    {"bench_day", "B2", 17664, 0x806c69e92f15864eull},
    {"bench_day", "B3", 4416, 0xb484245a880bedaeull},
    {"bench_day", "B4", 300, 0x0c9da736a72bcf77ull},
    {"bench_day", "B5", 1800, 0xbef9829d72afe57dull},
    {"bench_day", "J", 691200, 0x5bba5a088e478b25ull},
    {"long_unavailable", "A0", 2800000, 0xb9a0af2fb7a02e84ull},
    {"long_unavailable", "A1", 180036, 0x85c687c962927077ull},
    {"long_unavailable", "A2", 20608, 0x7242b2e487579274ull},
    {"long_unavailable", "A3", 5152, 0x491e06594c6c7d3cull},
    {"long_unavailable", "A4", 600, 0xa6adc573b7efe60dull},
    {"long_unavailable", "A5", 1800, 0x3ec989711b9e19bfull},
    {"long_unavailable", "B0", 2800000, 0x1e50e5a37966cdb7ull},
    {"long_unavailable", "B1", 180036, 0x31f22d3728a52945ull},
    {"long_unavailable", "B2", 20608, 0x6925ccc44d789dcbull},
    {"long_unavailable", "B3", 5152, 0x5f22c501702be81cull},
    {"long_unavailable", "B4", 600, 0x36c0eac300f4fcf0ull},
    {"long_unavailable", "B5", 1800, 0x9756a06b8e6d7c9full},
    {"long_unavailable", "J", 800000, 0xd99f1f067e441925ull},
    {"slips_defects", "A0", 204400, 0x1d8a68ef9912ea75ull},
    {"slips_defects", "A1", 13176, 0xc01ba3b9a9a1d662ull},
    {"slips_defects", "A2", 1656, 0x392be7f73b71bde1ull},
    {"slips_defects", "A3", 552, 0xc3f1233281314cbdull},
    {"slips_defects", "A4", 300, 0xe69216c6c3d78d70ull},
    {"slips_defects", "A5", 1800, 0x7d469b01496aef84ull},
    {"slips_defects", "B0", 204400, 0xf2e9618fddda9edfull},
    {"slips_defects", "B1", 13176, 0x471195d887647b0bull},
    {"slips_defects", "B2", 1656, 0x2bc6e37991a30705ull},
    {"slips_defects", "B3", 552, 0x07bfa0a021e39fecull},
    {"slips_defects", "B4", 300, 0x6f78c2b22aac757eull},
    {"slips_defects", "B5", 1800, 0x0c2b392197f52c74ull},
    {"slips_defects", "J", 58400, 0x9fe741b6a01d7d24ull},
    {"delay_mid_minute", "A0", 0, 0xcbf29ce484222325ull},
    {"delay_mid_minute", "A1", 0, 0xcbf29ce484222325ull},
    {"delay_mid_minute", "A2", 0, 0xcbf29ce484222325ull},
    {"delay_mid_minute", "A3", 0, 0xcbf29ce484222325ull},
    {"delay_mid_minute", "A4", 0, 0xcbf29ce484222325ull},
    {"delay_mid_minute", "A5", 0, 0xcbf29ce484222325ull},
    {"delay_mid_minute", "B0", 103600, 0x84b083ce325de38eull},
    {"delay_mid_minute", "B1", 6696, 0x44dfb87336c36ee1ull},
    {"delay_mid_minute", "B2", 920, 0x4f1c2e4700809f95ull},
    {"delay_mid_minute", "B3", 368, 0xf2144501543c8b50ull},
    {"delay_mid_minute", "B4", 300, 0xe8bd94961dffc3c9ull},
    {"delay_mid_minute", "B5", 1800, 0x41ee30c02e8e9570ull},
    {"delay_mid_minute", "J", 29600, 0xe8bc18d4f4749625ull},
    {"short_mid_minute", "A0", 25564, 0x36d8de661b6190caull},
    {"short_mid_minute", "A1", 1728, 0x602dd45a73d977b3ull},
    {"short_mid_minute", "A2", 368, 0x7f62cc8b38ad3317ull},
    {"short_mid_minute", "A3", 184, 0x871c369692f94753ull},
    {"short_mid_minute", "A4", 300, 0x6e194b45953803abull},
    {"short_mid_minute", "A5", 1800, 0x1bf016fd65216a94ull},
    {"short_mid_minute", "B0", 0, 0xcbf29ce484222325ull},
    {"short_mid_minute", "B1", 0, 0xcbf29ce484222325ull},
    {"short_mid_minute", "B2", 0, 0xcbf29ce484222325ull},
    {"short_mid_minute", "B3", 0, 0xcbf29ce484222325ull},
    {"short_mid_minute", "B4", 0, 0xcbf29ce484222325ull},
    {"short_mid_minute", "B5", 0, 0xcbf29ce484222325ull},
    {"short_mid_minute", "J", 7304, 0xaa1c2574a7f63a1aull},
};

// Runs one session from start to end and measures its files. The names are appended, so the caller
// must pass an empty list for the indexes of both lists to match.
std::vector<PinnedFile> RecordPinned(const PinnedSession& session, std::vector<std::string>& names)
{
    // Declared before stats, which is given its address, so that it is destroyed after it.
    CE1MemoryArchive archive;
    CE1SessionStats stats(session.portA, session.portB, session.normal, &archive);
    PinnedRandom rnd{session.seed};
    for (std::uint32_t s = 0; s < session.seconds; ++s) {
        tagErrorsFrame frames[2] = {PinnedClean(), PinnedClean()};
        // Must come before HandleFrameData, as it fills the frames and may set the jitter for the
        // same second.
        session.second(s, frames, stats, rnd);
        stats.HandleFrameData(frames);
    }
    // The files are read only after this call, and the pinned values describe them in that state.
    stats.End();
    std::vector<PinnedFile> out;
    const auto add = [&](std::string name, const std::vector<std::uint8_t>& bytes) {
        names.push_back(std::move(name));
        out.push_back({session.name, nullptr, bytes.size(), Fnv1a(bytes)});
    };
    for (int port = 0; port < 2; ++port) {
        for (int level = 0; level < E1_LEVELS; ++level)
            add(std::string(1, port == 0 ? 'A' : 'B') + std::to_string(level), archive.GetFile(port, level));
    }
    add("J", archive.GetJitterFile());
    return out;
}

// Looks up each recorded file by session and file name. The checks do not stop the test at a
// failure, so one run reports every difference and builds the complete table.
TEST(SessionFilesPinned, EveryFileOfEveryKindOfSessionKeepsItsBytes)
{
    std::string table;  // the lines of the pinned table, to renew it deliberately
    std::size_t checked = 0;
    for (const PinnedSession& session : kPinnedSessions) {
        std::vector<std::string> names;
        const std::vector<PinnedFile> files = RecordPinned(session, names);
        for (std::size_t i = 0; i < files.size(); ++i) {
            char line[160];
            // The form of a row in kPinnedFiles; the padding to 16 digits keeps leading zeros, as
            // in 0x0898bc86014fa839.
            std::snprintf(line, sizeof(line), "    {\"%s\", \"%s\", %llu, 0x%016llxull},\n", session.name,
                          names[i].c_str(), static_cast<unsigned long long>(files[i].length),
                          static_cast<unsigned long long>(files[i].fnv));
            table += line;
            const PinnedFile* pinned = nullptr;
            for (const PinnedFile& p : kPinnedFiles) {
                // Compares the text, not the pointers. Without a break the last of two equal rows
                // counts.
                if (std::string(p.session) == session.name && names[i] == p.file)
                    pinned = &p;
            }
            if (!pinned) {
                ADD_FAILURE() << "not pinned: " << session.name << " " << names[i];
                continue;
            }
            EXPECT_EQ(files[i].length, pinned->length) << session.name << " " << names[i];
            EXPECT_EQ(files[i].fnv, pinned->fnv) << session.name << " " << names[i];
            ++checked;
        }
    }
    // Five sessions of 13 files make the 65 rows. A row that no session produced, or a duplicate,
    // goes unnoticed in the loop and fails here.
    EXPECT_EQ(checked, std::size(kPinnedFiles));
    // Prints the matching rows too, so the output can replace the table as a whole.
    if (::testing::Test::HasFailure())
        std::fputs(table.c_str(), stdout);
}

} // namespace
