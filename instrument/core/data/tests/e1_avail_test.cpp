// Defect classes, the availability windows, and the availability step of a
// port with its write-back into the ring of recent seconds.
#include "E1Avail.h"
#include "E1Errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(E1Errors, TypeMaskByFrameStructureAndPattern)
{
    struct Case {
        std::uint8_t fs, pattern;
        std::uint16_t mask;
    } cases[] = {
        {0, 1, 0x10B}, {0, 0, 0x00B}, {1, 1, 0x14F}, {2, 1, 0x15F}, {3, 1, 0x1EF},
        {4, 1, 0x1FF}, {4, 0, 0x0FF}, {5, 1, 0},     {255, 1, 0},
    };
    E1Errors errors;
    E1Errors copy;
    copy = errors;
    for (const Case& c : cases)
        EXPECT_EQ(copy.GetTypeMask(c.fs, c.pattern), c.mask) << int(c.fs) << "/" << int(c.pattern);
}

// A window fed with a string of seconds ('1' bad, '0' good) gives the string
// of its states after each second.
std::string Feed(CE1Avail w, const std::string& in, bool power = false)
{
    std::string out;
    for (char c : in)
        out += char('0' + (power ? w.AddBitPower(c == '1') : w.AddBit(c == '1')));
    return out;
}

TEST(E1Avail, WindowStatesForSecondSequences)
{
    struct Case {
        int n;
        bool power;
        const char* in;
        const char* states;
    } cases[] = {
        // Ten bad seconds make the window unavailable at the tenth.
        {9, false, "1111111111", "1111111110"},
        // Nine bad and a good one: stays available.
        {9, false, "11111111101", "11111111111"},
        // Unavailable until ten good seconds in a row, then available again.
        {9, false, "1111111111" "000000000" "1", "1111111110" "000000000" "0"},
        {9, false, "1111111111" "0000000000", "1111111110" "0000000001"},
        // A bad second among the good ones keeps it unavailable.
        {9, false, "1111111111" "00001000000000", "1111111110" "00000000000000"},
        // n = 0: a one-second window that follows the input.
        {0, false, "1010", "0101"},
        {-3, false, "110", "001"},
        // Without hysteresis: 0 only while all n+1 inputs are set.
        {2, true, "1110111", "1101110"},
        {2, false, "1110111", "1100000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Feed(CE1Avail(c.n), c.in, c.power), c.states) << c.n << " " << c.in;
    EXPECT_EQ(Feed(CE1Avail(), "1111111111"), "1111111110");  // default: ten seconds
}

TEST(E1Avail, StartMakesAvailableAndClearsTheWindow)
{
    CE1Avail w;
    for (int i = 0; i < 10; ++i)
        w.AddBit(true);
    EXPECT_EQ(w.GetState(), 0u);
    w.Start();
    EXPECT_EQ(w.GetState(), 1u);
    EXPECT_EQ(Feed(w, "111111111"), "111111111");
}

tagErrorsFrame Good()
{
    tagErrorsFrame f{};
    f.uBits = 2048000;
    return f;
}

TEST(E1Avail, InputsOfTheSevenWindows)
{
    struct Case {
        const char* what;
        void (*set)(tagErrorsFrame&);
        std::uint16_t inputs;
    } cases[] = {
        {"clean", [](tagErrorsFrame&) {}, 0x00},
        {"ratio 999", [](tagErrorsFrame& f) { f.uBits = 999 * 2048; f.uBitErrors = 2048; }, 0x01},
        {"ratio 1000 is not bad", [](tagErrorsFrame& f) { f.uBitErrors = 2048; }, 0x00},
        {"no bit errors, no bits", [](tagErrorsFrame& f) { f.uBits = 0; }, 0x00},
        {"PL", [](tagErrorsFrame& f) { f.usDefects2 = E1_DEF_PL; }, 0x01},
        {"LOS", [](tagErrorsFrame& f) { f.usDefects1 = E1_DEF_LOS; }, 0x0F},
        {"AIS in word 2", [](tagErrorsFrame& f) { f.usDefects2 = E1_DEF_AIS; }, 0x0F},
        {"LOF", [](tagErrorsFrame& f) { f.usDefects1 = E1_DEF_LOF; }, 0x0F},
        {"FAS 27", [](tagErrorsFrame& f) { f.usFAS = 27; }, 0x00},
        {"FAS 28", [](tagErrorsFrame& f) { f.usFAS = 28; }, 0x02},
        {"CRC-4 299", [](tagErrorsFrame& f) { f.usCRC4 = 299; }, 0x00},
        {"CRC-4 300", [](tagErrorsFrame& f) { f.usCRC4 = 300; }, 0x08},
        {"CRC-4 805", [](tagErrorsFrame& f) { f.usCRC4 = 805; }, 0x0C},
        {"RAI", [](tagErrorsFrame& f) { f.usDefects1 = E1_DEF_RAI; }, 0x70},
        {"E-bit 300", [](tagErrorsFrame& f) { f.usEBit = 300; }, 0x40},
        {"E-bit 805", [](tagErrorsFrame& f) { f.usEBit = 805; }, 0x60},
        {"bit 3, LOM, MRAI count nowhere",
         [](tagErrorsFrame& f) { f.usDefects1 = E1_DEF_ERR | E1_DEF_LOMCRC | E1_DEF_LOMCAS | E1_DEF_MRAI; }, 0x00},
    };
    for (const Case& c : cases) {
        tagErrorsFrame f = Good();
        c.set(f);
        EXPECT_EQ(CE1PortAvail::GetInputs(f), c.inputs) << c.what;
    }
}

// Runs a port over seconds given as letters: '.' clean, 'L' LOS, 'R' RAI;
// returns the final masks of all seconds, as the ring rewrote them.
struct PortRun {
    std::vector<std::uint16_t> masks;
    std::vector<int> changedAt;
};

PortRun RunPort(const std::string& seconds)
{
    PortRun run;
    CE1PortAvail port;
    tagErrorsFrame ring[E1_AVAIL_RING] = {};
    for (std::uint32_t s = 0; s < seconds.size(); ++s) {
        tagErrorsFrame f = Good();
        f.usAvail = 0x33;  // whatever the module sends is replaced
        if (seconds[s] == 'L') f.usDefects1 = E1_DEF_LOS;
        if (seconds[s] == 'R') f.usDefects2 = E1_DEF_RAI;
        f.uTimeSec = s;
        ring[s % E1_AVAIL_RING] = f;
        if (port.Step(ring, s))
            run.changedAt.push_back(static_cast<int>(s));
        run.masks.push_back(0);
        // The ring holds the newest masks of the last ten seconds.
        for (std::uint32_t back = 0; back < E1_AVAIL_RING && back <= s; ++back)
            run.masks[s - back] = ring[(s - back) % E1_AVAIL_RING].usAvail;
    }
    return run;
}

TEST(E1Avail, PortStepWritesTheNewMaskBackIntoTheRing)
{
    struct Case {
        const char* what;
        std::string seconds;
        std::vector<int> changedAt;
        std::string masks;  // per second: 'F' 0x7F, 'A' 0x70 (LOS), 'B' 0x0F (RAI)
    } cases[] = {
        {"first second changes from 0", "...", {0}, "FFF"},
        {"ten LOS at the start: never before second 0", "LLLLLLLLLL..", {0, 9}, "AAAAAAAAAAAA"},
        {"ten LOS in the middle", "..LLLLLLLLLL..", {0, 11}, "FFAAAAAAAAAAAA"},
        {"nine LOS and a good one", "..LLLLLLLLL.", {0}, "FFFFFFFFFFFF"},
        {"back after ten good seconds", "LLLLLLLLLL..........L", {0, 9, 19}, "AAAAAAAAAAFFFFFFFFFFF"},
        {"RAI windows", ".RRRRRRRRRR", {0, 10}, "FBBBBBBBBBB"},
    };
    for (const Case& c : cases) {
        const PortRun run = RunPort(c.seconds);
        EXPECT_EQ(run.changedAt, c.changedAt) << c.what;
        std::string masks;
        for (std::uint16_t m : run.masks)
            masks += m == 0x7F ? 'F' : m == 0x70 ? 'A' : m == 0x0F ? 'B' : '?';
        EXPECT_EQ(masks, c.masks) << c.what;
    }
}

} // namespace
