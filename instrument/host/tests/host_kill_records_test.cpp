// The stand-in killed while it records: every minute, 15-minute, hour, day
// and session record it left holds what its seconds sum to, the sums made
// here from the 28-byte second records alone. One kill lies past an hour's
// boundary, one past a day's (periods count from the session's start).
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace host_kill_records {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

Bytes Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint64_t Le(const Bytes& b, std::size_t at, int size) {
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | b.at(at + std::size_t(i));
    return v;
}

// What a run of seconds sums to, from their packed records.
struct Sums {
    std::uint64_t seconds = 0, los = 0, fas = 0, mfas = 0, crc = 0, ebit = 0, bits = 0, bitErrors = 0, codeErrors = 0,
                  slipMinus = 0, slipPlus = 0;
    std::uint64_t levelMin = 0xFFFF, levelMax = 0;
};

Sums SumSeconds(const Bytes& sec, std::uint64_t from, std::uint64_t count) {
    Sums s;
    for (std::uint64_t i = from; i < from + count; ++i) {
        const std::size_t at = std::size_t(i) * 28;
        std::uint32_t w[7];
        for (int k = 0; k < 7; ++k)
            w[k] = std::uint32_t(Le(sec, at + 4 * std::size_t(k), 4));
        s.seconds += 1;
        const std::uint32_t defects = (w[0] >> 23) | ((w[0] >> 14) & 0x1FF);
        s.los += defects & 1;
        s.fas += w[0] & 0xFFF;
        s.mfas += w[1] & 0x3FF;
        s.bits += w[1] >> 10;
        s.crc += w[2] & 0x3FF;
        s.bitErrors += w[2] >> 10;
        s.ebit += w[3] & 0x3FF;
        s.codeErrors += w[3] >> 10;
        s.levelMin = std::min<std::uint64_t>(s.levelMin, w[5] & 0xFFFF);
        s.levelMax = std::max<std::uint64_t>(s.levelMax, w[5] & 0xFFFF);
        s.slipPlus += w[6] & 0xFF;
        s.slipMinus += (w[6] >> 16) & 0xFF;
    }
    return s;
}

// A record as the same fields, read at its level's offsets.
Sums MinuteRecord(const Bytes& b, std::size_t at) {
    Sums s;
    s.seconds = Le(b, at + 0x02, 1);
    s.los = Le(b, at + 0x03, 1);
    s.mfas = Le(b, at + 0x3E, 2);
    s.crc = Le(b, at + 0x40, 2);
    s.ebit = Le(b, at + 0x42, 2);
    s.fas = Le(b, at + 0x44, 4);
    s.bits = Le(b, at + 0x48, 4);
    s.bitErrors = Le(b, at + 0x4C, 4);
    s.codeErrors = Le(b, at + 0x50, 4);
    s.slipMinus = Le(b, at + 0x54, 2);
    s.slipPlus = Le(b, at + 0x56, 2);
    s.levelMin = Le(b, at + 0x5C, 2);
    s.levelMax = Le(b, at + 0x64, 2);
    return s;
}

Sums HourRecord(const Bytes& b, std::size_t at) {
    Sums s;
    s.seconds = Le(b, at + 0x02, 2);
    s.los = Le(b, at + 0x04, 2);
    s.fas = Le(b, at + 0x7C, 4);
    s.mfas = Le(b, at + 0x80, 4);
    s.crc = Le(b, at + 0x84, 4);
    s.ebit = Le(b, at + 0x88, 4);
    const std::uint64_t high = Le(b, at + 0x8C, 4);
    s.bits = (((high >> 16) & 0xFF) << 32) | Le(b, at + 0x90, 4);
    s.bitErrors = (((high >> 8) & 0xFF) << 32) | Le(b, at + 0x94, 4);
    s.codeErrors = ((high & 0xFF) << 32) | Le(b, at + 0x98, 4);
    s.slipMinus = Le(b, at + 0x9C, 4);
    s.slipPlus = Le(b, at + 0xA0, 4);
    s.levelMin = Le(b, at + 0xA8, 2);
    s.levelMax = Le(b, at + 0xB0, 2);
    return s;
}

Sums DayRecord(const Bytes& b, std::size_t at) {
    Sums s;
    s.seconds = Le(b, at + 0x04, 4);
    s.los = Le(b, at + 0x08, 4);
    s.mfas = Le(b, at + 0xE4, 4);
    s.crc = Le(b, at + 0xE8, 4);
    s.ebit = Le(b, at + 0xEC, 4);
    s.fas = Le(b, at + 0xF0, 8);
    s.bits = Le(b, at + 0xF8, 8);
    s.bitErrors = Le(b, at + 0x100, 8);
    s.codeErrors = Le(b, at + 0x108, 8);
    s.slipMinus = Le(b, at + 0x110, 4);
    s.slipPlus = Le(b, at + 0x114, 4);
    s.levelMin = Le(b, at + 0x11C, 2);
    s.levelMax = Le(b, at + 0x124, 2);
    return s;
}

// A record holds the sums of its seconds, field by field. A kill can land
// while the record of the second being added is written field by field: in
// the record that second is still adding to (the period in progress, the
// session record), each field holds either its seconds or one second fewer.
void ExpectSame(const Sums& record, const Sums& seconds, const std::string& what, const Sums* fewer = nullptr) {
    SCOPED_TRACE(what);
    const auto field = [&](auto member, const char* name) {
        if (fewer && record.*member == (*fewer).*member)
            return;
        EXPECT_EQ(record.*member, seconds.*member) << name;
    };
    field(&Sums::seconds, "seconds");
    field(&Sums::los, "los");
    field(&Sums::fas, "fas");
    field(&Sums::mfas, "mfas");
    field(&Sums::crc, "crc");
    field(&Sums::ebit, "ebit");
    field(&Sums::bits, "bits");
    field(&Sums::bitErrors, "bitErrors");
    field(&Sums::codeErrors, "codeErrors");
    field(&Sums::slipMinus, "slipMinus");
    field(&Sums::slipPlus, "slipPlus");
    field(&Sums::levelMin, "levelMin");
    field(&Sums::levelMax, "levelMax");
}

// Checks one port's files in the session folder; gives the seconds its
// session record counts.
std::uint64_t ExpectRecordsHoldTheirSeconds(const fs::path& folder, char port) {
    const std::string p(1, port);
    const Bytes sec = Slurp(folder / (p + "_SEC.dat"));
    const Bytes full = Slurp(folder / (p + "_FULL.dat"));
    if (full.size() < 1800) {
        ADD_FAILURE() << folder << " " << p << "_FULL.dat";
        return 0;
    }
    const std::uint64_t n = Le(full, 4, 4);
    if (sec.size() < n * 28) {
        ADD_FAILURE() << folder << " " << p << ": " << n << " seconds counted, " << sec.size() / 28 << " held";
        return n;
    }
    // The session record and the first 15, 60, 120, 1440 and 10,080 minutes.
    const std::uint64_t spans[6] = {n, 10080 * 60, 1440 * 60, 120 * 60, 60 * 60, 15 * 60};
    for (int r = 0; r < 6; ++r) {
        const std::uint64_t count = std::min(n, spans[r]);
        const Sums fewer = SumSeconds(sec, 0, count ? count - 1 : 0);
        ExpectSame(DayRecord(full, std::size_t(r) * 300), SumSeconds(sec, 0, count),
                   p + "_FULL record " + std::to_string(r), count == n ? &fewer : nullptr);
    }
    // The periods begun: each holds its seconds up to the session's end.
    struct Level {
        const char* file;
        std::uint64_t seconds, size;
        Sums (*read)(const Bytes&, std::size_t);
    } levels[] = {{"_MIN.dat", 60, 108, MinuteRecord},
                  {"_MIN15.dat", 900, 184, HourRecord},
                  {"_HOUR.dat", 3600, 184, HourRecord},
                  {"_DAY.dat", 86400, 300, DayRecord}};
    for (const Level& l : levels) {
        const Bytes b = Slurp(folder / (p + l.file));
        const std::uint64_t periods = (n + l.seconds - 1) / l.seconds;
        if (b.size() < periods * l.size) {
            ADD_FAILURE() << folder << " " << p << l.file << " holds " << b.size() << " bytes for " << periods;
            continue;
        }
        for (std::uint64_t i = 0; i < periods; ++i) {
            const std::string what = p + l.file + " record " + std::to_string(i);
            const std::uint64_t number = Le(b, std::size_t(i * l.size), l.size == 300 ? 4 : 2);
            // The period in progress is rewritten from its running copy at a
            // minute's end and numbered last: a kill in between leaves it
            // unnumbered, its content not yet its own.
            if (i + 1 == periods && number == 0)
                continue;
            EXPECT_EQ(number, i + 1) << what;
            const std::uint64_t from = i * l.seconds;
            const Sums record = l.read(b, std::size_t(i * l.size));
            std::uint64_t count = std::min(l.seconds, n - from);
            // Killed after a second reached this level and before the session
            // record, the period in progress holds that one second more.
            if (i + 1 == periods && record.seconds == count + 1 && count < l.seconds && sec.size() >= (n + 1) * 28)
                count += 1;
            const Sums fewer = SumSeconds(sec, from, count ? count - 1 : 0);
            ExpectSame(record, SumSeconds(sec, from, count), what, i + 1 == periods ? &fewer : nullptr);
        }
    }
    return n;
}

// Starts the stand-in for a long recording, kills it once its session
// record counts the target second, and checks the records it left.
void KillAfterAndCheck(std::uint32_t target) {
    SCOPED_TRACE(testing::Message() << "killed after second " << target);
    q5::test::TempRoots roots;
    const std::string card = roots.CreateCard();
    std::string program = std::string(Q5_BIN_DIR) + "/zentor-q5";
    std::string quiet = "--quiet", secondsFlag = "--seconds", seconds = "200000";
    char* argv[] = {program.data(), quiet.data(), secondsFlag.data(), seconds.data(), nullptr};
    const std::string out = roots.Root() + "/out.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(o, 1);
        ::dup2(o, 2);
        ::execve(program.c_str(), argv, environ);
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    const fs::path data = fs::path(card) / "Korvane/E1/DATA";
    fs::path folder;
    std::uint32_t counted = 0;
    // Bounded: a build many times slower still passes the target long before.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(280);
    while (counted < target && std::chrono::steady_clock::now() < until) {
        if (folder.empty() && fs::exists(data))
            for (const auto& e : fs::recursive_directory_iterator(data))
                if (e.path().filename() == "A_FULL.dat")
                    folder = e.path().parent_path();
        if (!folder.empty()) {
            std::ifstream in(folder / "A_FULL.dat", std::ios::binary);
            std::uint32_t words[2] = {};
            if (in.read(reinterpret_cast<char*>(words), sizeof words))
                counted = words[1];
        }
        std::this_thread::yield();
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_GE(counted, target) << Slurp(out).size();
    const std::uint64_t a = ExpectRecordsHoldTheirSeconds(folder, 'A');
    const std::uint64_t b = ExpectRecordsHoldTheirSeconds(folder, 'B');
    EXPECT_GE(a, target);
    // Killed between the ports' writes, port A may count one second more.
    EXPECT_LE(b, a);
    EXPECT_LE(a, b + 1);
}

// What a kill leaves is the files' matter, not the threads': the thread
// sanitizer's build, there for the races and several times slower, leaves
// these out (its runs widen the moments a kill can land in a record's
// first writing, which the checks above do not allow for), as it would
// take several minutes for the day's boundary.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HOST_KILL_RECORDS_SKIPPED 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define HOST_KILL_RECORDS_SKIPPED 1
#endif
#ifndef HOST_KILL_RECORDS_SKIPPED
TEST(HostKillRecords, MinuteAndWiderRecordsHoldTheirSecondsAfterAKill) {
    for (const std::uint32_t target : {59u, 61u, 901u, 3601u})
        KillAfterAndCheck(target);
}

// A day of seconds takes the stand-in about a minute and a half under the
// address sanitizer.
TEST(HostKillRecords, ADayBoundaryCrossedBeforeTheKill) {
    KillAfterAndCheck(86401);
}
#endif
#undef HOST_KILL_RECORDS_SKIPPED

} // namespace host_kill_records
