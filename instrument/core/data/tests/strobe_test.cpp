// The test strobe read from "TESTS\TestNN.dat" and the bit packing helpers.
#include "CL.h"
#include "Strobe.h"

#include <platform/msgbox.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test gets fresh temporary roots. The TESTS folder does not exist until the first Write, and
// the test without a folder relies on that.
class StrobeTest : public ::testing::Test {
protected:
    fs::path Tests() const { return fs::path(m_roots.CreateCard()) / "Korvane" / "E1" / "TESTS"; }
    void Write(const std::string& name, const std::string& bytes) {
        fs::create_directories(Tests());
        // Binary mode keeps the line ends as spelled, so both "\r\n" and "\n" really reach the
        // parser.
        std::ofstream(Tests() / name, std::ios::binary) << bytes;
    }
    // Values at t = 0 .. count-1 without variation.
    static std::vector<UINT> Values(CStrobe& s, UINT count) {
        std::vector<UINT> v;
        for (UINT t = 0; t < count; ++t)
            v.push_back(s.Get(t));
        return v;
    }

    q5::test::TempRoots m_roots;
};

// With no file to read, the period is the largest signed 32-bit value and there is no generator,
// so even a call asking for variation has to return 0.
TEST_F(StrobeTest, NoTestsFolderGivesZeroEverywhere) {
    CStrobe s("PULSE", 0);
    EXPECT_EQ(s.GetPeriod(), 0x7FFFFFFFu);
    EXPECT_EQ(s.GetGenerator(), nullptr);
    for (UINT t : {0u, 1u, 1000u})
        EXPECT_EQ(s.Get(t), 0u);
    EXPECT_EQ(s.GetData(5, true), 0u);
}

// A line reads amplitude;period;width;shift, and the key is the strobe's name with _A or _B for
// constructor argument 0 or 1. Trailing fields may be left out.
TEST_F(StrobeTest, PulsesFromTheFirstTestFile) {
    // Test00 is missing; Test01 is the first one, Test02 is never read.
    Write("Test01.dat", "pulse_A = 100;10;3\r\n"
                        "PULSE_B=100;10;3;5\r\n"
                        "ALONE_A=100\n"
                        "BAD_A=x;0;4\n");
    Write("Test02.dat", "PULSE_A=7;7;7\r\n");

    CStrobe a("PULSE", 0);
    EXPECT_EQ(a.GetPeriod(), 10u);
    // 100;10;3 gives 100 while t % 10 is below 3, so the pulse returns at t = 10.
    EXPECT_EQ(Values(a, 13), (std::vector<UINT>{100, 100, 100, 0, 0, 0, 0, 0, 0, 0, 100, 100, 100}));

    CStrobe b("pulse", 1); // the key matches in any case
    // The shift of 5 moves the pulses to t = 5..7 and 15..17; before the first one the value is 0.
    EXPECT_EQ(Values(b, 19),
              (std::vector<UINT>{0, 0, 0, 0, 0, 100, 100, 100, 0, 0, 0, 0, 0, 0, 0, 100, 100, 100, 0}));

    CStrobe alone("ALONE", 0); // width 0: never inside a pulse
    EXPECT_EQ(alone.GetPeriod(), 0x7FFFFFFFu);
    EXPECT_EQ(Values(alone, 5), (std::vector<UINT>(5, 0)));

    // A damaged value: amplitude 0 and a period of 0 neither crash nor divide.
    CStrobe bad("BAD", 0);
    EXPECT_EQ(bad.GetPeriod(), 0u);
    EXPECT_EQ(Values(bad, 6), (std::vector<UINT>(6, 0)));

    CStrobe missing("NONE", 0); // default ";;;"
    EXPECT_EQ(missing.GetPeriod(), 0x7FFFFFFFu);
    EXPECT_EQ(missing.Get(0), 0u);
}

// Seeds depend on how many strobes the process has already built, so the test must not assume it
// runs first. It recovers the place k from the first seed and derives the others from it.
TEST_F(StrobeTest, GeneratorsOfSuccessiveStrobesStartApart) {
    Write("Test00.dat", "G_A=1000;1;1\r\n");
    CStrobe first("G", 0);
    CStrobe second("G", 1);
    ASSERT_NE(first.GetGenerator(), nullptr);
    // The file has no G_B line, yet this strobe still gets a generator.
    ASSERT_NE(second.GetGenerator(), nullptr);

    // Find the first strobe's place k in the process and check both seeds.
    int k = -1;
    // 1237 is prime and does not divide 3321, so k = 0..1236 give 1237 different seeds and at most
    // one k matches.
    for (int i = 0; i < 1237 && k < 0; ++i)
        if ((i * 3321 + 22113) % 1237 == int(first.GetGenerator()->GetX1()))
            k = i;
    ASSERT_GE(k, 0);
    EXPECT_EQ(first.GetGenerator()->GetX2(), UINT((k * 2233 + 11119) % 1237));
    // The second strobe is one place further on and was built with argument 1; its seeds carry an
    // extra 171 and 1011.
    EXPECT_EQ(second.GetGenerator()->GetX1(), UINT(((k + 1) * 3321 + 171 + 22113) % 1237));
    EXPECT_EQ(second.GetGenerator()->GetX2(), UINT(((k + 1) * 2233 + 1011 + 11119) % 1237));
    if (k == 0) { // the first strobe of the process
        EXPECT_EQ(first.GetGenerator()->GetX1(), 1084u);
        EXPECT_EQ(first.GetGenerator()->GetX2(), 1223u);
    }
}

TEST_F(StrobeTest, RandomValuesFollowTheSmoothedGenerator) {
    Write("Test00.dat", "R_A=1000;4;2\r\n");
    CStrobe s("R", 0);
    ASSERT_NE(s.GetGenerator(), nullptr);
    // The seeds have to be read before the first GetData, since each call moves the generator on.
    unsigned x1 = s.GetGenerator()->GetX1();
    unsigned x2 = s.GetGenerator()->GetX2();
    for (UINT t = 0; t < 12; ++t) {
        const unsigned n = (27 * x1 + 13 * x2) % 1237;
        // The weights 51 and 77 add up to 128, so v is a weighted mean of two values below 1237
        // and the factor stays below 1.
        const unsigned v = (51 * n + 77 * x1) / 128;
        // x2 takes the old x1 before x1 is replaced; swapped, both would hold v.
        x2 = x1;
        x1 = v;
        // The tenth power makes high values rare: v = 618 gives a factor of about 0.001, and 1000
        // times that truncates to 0.
        const double factor = std::pow(v / 1237.0, 10);
        const UINT expected = t % 4 < 2 ? UINT(1000 * factor) : 0;
        EXPECT_EQ(s.GetData(t, true), expected) << t;
    }
    // The generator moved one step per call, also outside the pulses.
    EXPECT_EQ(s.GetGenerator()->GetX1(), x1);
}

TEST(StrobeGenerator, StepsAndMeans) {
    // The arguments are the modulus, x1 and x2; 1242 is reduced to 5.
    CStrobeGenerator g(1237, 1237 + 5, 3); // seeds are reduced
    EXPECT_EQ(g.GetX1(), 5u);
    // 27 * 5 + 13 * 3 = 174, below the modulus, so Step returns 174 and the old x1 becomes x2.
    EXPECT_EQ(g.Step(), (27u * 5 + 13 * 3) % 1237);
    EXPECT_EQ(g.GetX2(), 5u);

    // Equal seeds make a and b run in step, so single steps of one can check the mean of the
    // other.
    CStrobeGenerator a(1237, 100, 200), b(1237, 100, 200);
    const unsigned s1 = a.Step(), s2 = a.Step();
    EXPECT_EQ(b.Mean2(), (s1 + s2) / 2);

    CStrobeGenerator c(1237, 100, 200), d(1237, 100, 200);
    unsigned sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += c.Step();
    // The first argument is a power of two: 2^3 = 8 steps are averaged. The mean is then blended
    // with the starting x1 of 100, with weights 64 and 128 - 64; each division truncates.
    EXPECT_EQ(d.MeanPow2(3, true, 64), ((sum / 8) * 64 + 64 * 100) / 128);
}

// ---- Bit packing -----------------------------------------------------------

TEST(Bits, PackAndUnpack) {
    // Any nonzero byte counts as a set bit, as the 7 shows. With byte 0 as bit 0, bytes 0, 2, 5
    // and 7 give 1 + 4 + 32 + 128 = 0xA5.
    const BYTE bits[8] = {1, 0, 7, 0, 0, 1, 0, 1};
    EXPECT_EQ(CL::PM_BytesToCode32(bits, 8), 0xA5u);
    EXPECT_EQ(CL::PM_BytesToCode32(bits, 3), 0x5u);
    EXPECT_EQ(CL::PM_Bytes8ToUSHORT_L(bits, 8, 0), 0xA5); // byte 0 is bit 7
    // Starting at byte 2 drops the earlier bytes without shifting the rest: bytes 2, 5 and 7 stay
    // bits 5, 2 and 0, giving 0x25.
    EXPECT_EQ(CL::PM_Bytes8ToUSHORT_L(bits, 8, 2), 0x25);
    EXPECT_EQ(CL::PM_Bytes8ToBYTE(bits, 0), 0xA5);
    EXPECT_EQ(CL::PM_Bytes8ToBYTE(bits, 4), 0x0A);

    BYTE out[33];
    // The 9s show which bytes were written; out[32] is one past the 32 asked for and must keep its
    // 9.
    std::fill(std::begin(out), std::end(out), 9);
    CL::PM_Code32ToBytes(0x80000001u, out, 32);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[31], 1);
    EXPECT_EQ(out[32], 9);

    std::fill(std::begin(out), std::end(out), 9);
    CL::PM_BYTEToBytes8(0xA5, out, 4);
    EXPECT_EQ((std::vector<BYTE>(out, out + 5)), (std::vector<BYTE>{0, 1, 0, 1, 9}));

    std::fill(std::begin(out), std::end(out), 9);
    // The count is an end index here: bytes 2 to 5 are written. Byte i takes bit 7 - i, so they
    // receive bits 5 to 2 of 0xA5, which are 1, 0, 0, 1.
    CL::PM_USHORTToBytes8_L(0xA5, out, 6, 2);
    EXPECT_EQ((std::vector<BYTE>(out, out + 7)), (std::vector<BYTE>{9, 9, 1, 0, 0, 1, 9}));
}

TEST(Bits, BadCountsShowTheirErrorAndWriteNothing) {
    // The recorder collects the box texts in call order, so each bad call below must add exactly
    // one entry to the list at the end.
    q5::test::MessageBoxRecorder boxes;
    BYTE bits[40] = {1, 1, 1};
    BYTE out[9];
    std::fill(std::begin(out), std::end(out), 9);
    EXPECT_EQ(CL::PM_BytesToCode32(bits, 0), 0u);
    EXPECT_EQ(CL::PM_BytesToCode32(bits, 33), 0u);
    // out has only 9 bytes, so the count has to be rejected before the first write.
    CL::PM_Code32ToBytes(1, out, 33);
    EXPECT_EQ(CL::PM_Bytes8ToUSHORT_L(bits, 9, 0), 0);
    EXPECT_EQ(CL::PM_Bytes8ToUSHORT_L(bits, 4, 5), 0); // first beyond count
    CL::PM_USHORTToBytes8_L(1, out, 0, 0);
    CL::PM_BYTEToBytes8(1, out, 8);
    EXPECT_EQ(CL::PM_Bytes8ToBYTE(bits, -1), 0);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{
                                 u"Error iCount in PM_BytesToCode32_L",
                                 u"Error iCount in PM_BytesToCode32_L",
                                 u"Error iCount in PM_Code32ToBytes_L",
                                 u"Error iCount in PM_Bytes8ToUSHORT_L",
                                 u"Error iCount in PM_Bytes8ToUSHORT_L",
                                 u"Error iCount in PM_USHORTToBytes8_L",
                                 u"Error iCount in PM_BYTEToBytes8",
                                 u"Error iCount in Bytes8ToBYTE",
                             }));
}

TEST(Bits, Texts) {
    // The x's reveal that the helpers write only their digits and no terminator; the string still
    // ends at the array's own zero.
    TCHAR text[9] = u"xxxxxxxx";
    CL::fByteToStrHex(0x3C, text);
    EXPECT_EQ(std::u16string(text), u"3Cxxxxxx");
    // Only the low half of 0xA5 is used: 5 is 0101.
    CL::fHalfByteToStrBin(0xA5, text);
    EXPECT_EQ(std::u16string(text), u"0101xxxx");
    CL::fByteToStrBin(0xA5, text, 8);
    EXPECT_EQ(std::u16string(text), u"10100101");
    // The low three bits, 010, replace the first three characters of 10100101 and the other five
    // stay.
    CL::fByteToStrBin(0x02, text, 3);
    EXPECT_EQ(std::u16string(text), u"01000101");

    const BYTE a[] = {1, 2, 3}, b[] = {1, 2, 4};
    EXPECT_TRUE(CL::PMCompareBytes(a, b, 2));
    EXPECT_FALSE(CL::PMCompareBytes(a, b, 3));
}

} // namespace
