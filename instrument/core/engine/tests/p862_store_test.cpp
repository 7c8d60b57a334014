// The voice-channel store's short speech-quality results and texts, and the
// exchange block, result record and reference list of the speech-quality test.
#include "PM_pesq.h"
#include "VoiceStore.h"

#include "p862_blocks.h"

#include "Address.h"
#include "CL.h"
#include "SpectrC.h"

#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Paths in these tests are CString texts with backslashes, so every direct std::filesystem or
// stream access has to pass through this mapping first.
std::string Native(const CString& path) { return q5::MapPath(std::u16string_view(path.GetString())); }

// Creates the parent folders first, so a test may write into a subfolder such as ForDLL_TMP before
// anything else has made it. An existing file is replaced, not appended to.
void WriteBytes(const CString& path, const std::vector<char>& bytes) {
    fs::create_directories(fs::path(Native(path)).parent_path());
    std::ofstream(Native(path), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty vector, not an error, so a missing file shows up as
// a failed comparison or size check in the caller.
std::vector<char> ReadBytes(const CString& path) {
    std::ifstream f(Native(path), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

// Writes each code unit low byte first and adds no byte order mark: u"a" becomes the bytes 61 00
// in hex. The reference list tests compare against exactly this layout.
std::vector<char> Utf16(const std::u16string& text) {
    std::vector<char> out;
    for (char16_t c : text) {
        out.push_back(char(c & 0xFF));
        out.push_back(char(c >> 8));
    }
    return out;
}

using p862_test::Instrument;

// Builds a result with recognisable values. The nine bytes copied into szRef are the eight
// characters and the terminating zero, which the later EXPECT_STREQ relies on.
tagP862_SHORTRESULT Short(float lq) {
    tagP862_SHORTRESULT r{};
    r.fLQ = lq;
    r.fMOS = lq - 0.5f;
    std::memcpy(r.szRef, "speech01", 9);
    r.iRefPoints = 40000;
    r.iSpectrRecord = 1234; // replaced when stored
    return r;
}

// ---- Result texts and helpers ----------------------------------------------------

TEST(SpectrSgnText, EvaluationLinesByKind) {
    tegE1VFCResult r{};
    // The second decimal is there to show the rounding: 1020.04 has to appear as 1020.0 in the
    // text.
    r.Freq = 1020.04;
    r.Freq2 = 2000.0;
    r.Level = -10.0;
    r.Noise = -60.0;
    r.SN = 50.0;
    struct Case {
        short kind;
        std::u16string text;
    } cases[] = {
        {3, u"Частота,Гц=1020.0   Сигнал,дБм0=-10.0   "},
        {4, u"Частота,Гц=1020.0   Частота2,Гц=2000.0   "},
        {1, u"Шум,дБм0=-60.0   "},
        {2, u"Сигнал,дБм0=-10.0   Сиг/Шум,дБ=50.0   "},
        {5, u"Сигнал,дБм0=-10.0   Сиг/Шум,дБ=50.0   "},
        {-1, u""},
    };
    for (const Case& c : cases) {
        // Starting from "old" proves that the call replaces the text. Kind -1 must leave an empty
        // string, not the previous contents.
        CString out(u"old");
        CSpectrSgn::SignalStrParam(c.kind, r, out);
        EXPECT_EQ(std::u16string(out.GetString()), c.text) << c.kind;
    }
    // Missing values are left out.
    r.Level = -99999;
    // Level is now -99999, so kind 2 drops the level together with its label and keeps only the
    // signal-to-noise part.
    CString out;
    CSpectrSgn::SignalStrParam(2, r, out);
    EXPECT_EQ(std::u16string(out.GetString()), u"Сиг/Шум,дБ=50.0   ");
}

TEST(SpectrSgnText, NumbersFromTextsAndFileMoves) {
    // Parsing skips leading blanks, accepts an exponent and stops at the first character that does
    // not fit: "  -3.5e2x" gives -3.5 x 100 = -350, and "12,5" gives 12 because the comma ends the
    // number. Text without a number gives 0.
    const std::pair<const char16_t*, double> numbers[] = {
        {u"0.25", 0.25}, {u"  -3.5e2x", -350.0}, {u"abc", 0.0}, {u"", 0.0}, {u"12,5", 12.0}};
    for (const auto& [text, value] : numbers)
        EXPECT_DOUBLE_EQ(WideTextToDouble(text), value);

    Instrument inst;
    const CString folder = inst.Session();
    // A missing source returns 1, while a completed move returns 0.
    EXPECT_EQ(CopyThenDeleteFile(folder + u"missing.ini", folder + u"b.ini"), 1);
    WriteBytes(folder + u"a.ini", {'x', 'y'});
    // The old target is longer than the source on purpose. If the copy only overwrote the start,
    // "d!" would remain after "xy" and the comparison below would fail.
    WriteBytes(folder + u"b.ini", {'o', 'l', 'd', '!'});
    EXPECT_EQ(CopyThenDeleteFile(folder + u"a.ini", folder + u"b.ini"), 0);
    EXPECT_EQ(ReadBytes(folder + u"b.ini"), (std::vector<char>{'x', 'y'}));
    EXPECT_FALSE(fs::exists(Native(folder + u"a.ini")));
}

// ---- Short results in "P862.dat" ---------------------------------------------------

TEST(SpectrSgnP862, ThreeResultsStoredLinkedAndLoadedBack) {
    Instrument inst;
    const CString folder = inst.Session();
    // The stores keep a pointer to this byte, so assigning to it switches their behaviour without
    // any call. It is declared outside the block so that it outlives the first store and can serve
    // the loaded one too.
    BYTE mode = 1;
    {
        CSpectrSgn store;
        store.m_pMode = &mode;
        store.InitSaving(folder);
        for (float lq : {4.0f, 3.0f, 2.0f}) {
            const tagP862_SHORTRESULT r = Short(lq);
            store.SaveSmallP862(reinterpret_cast<const BYTE*>(&r));
        }
        ASSERT_NE(store.GetRecord862(2), nullptr);
        // The 1234 set by Short must not survive: a freshly saved result is unlinked, marked by
        // -1, until SaveSmallP862RecordNumber gives the latest one the current snapshot record
        // count.
        EXPECT_EQ(store.GetRecord862(2)->iSpectrRecord, -1);
        store.SaveSmallP862RecordNumber();
        EXPECT_EQ(store.GetRecord862(2)->iSpectrRecord, store.GetDynamicRecordsCount());
        EXPECT_EQ(store.GetRecord862(3), nullptr);
        // The count follows the mode: live (odd) modes the session's own,
        // the stored mode the loaded ones, any other mode none.
        const std::pair<BYTE, int> counts[] = {{1, 3}, {3, 3}, {4, 0}, {12, 0}, {2, 0}};
        for (const auto& [m, n] : counts) {
            mode = m;
            EXPECT_EQ(store.GetRecords862Count(), n) << int(m);
        }
        mode = 1;
        // The raw buffer starts at record 0, with no count in front of it, unlike the file, which
        // begins with one.
        EXPECT_EQ(store.Get862Buffer(), reinterpret_cast<BYTE*>(store.GetRecord862(0)));
        store.CloseDynamic();
        // The mode is still 1 here, so the zero comes from closing the session and not from the
        // mode selection tested above.
        EXPECT_EQ(store.GetRecords862Count(), 0);
    }
    const std::vector<char> bytes = ReadBytes(folder + u"P862.dat");
    // 4 bytes of count and three records of 64 bytes: 4 + 3 x 64 = 196. A change to the size of
    // tagP862_SHORTRESULT would break this file layout.
    ASSERT_EQ(bytes.size(), 196u);
    std::int32_t count = 0;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(count, 3);

    CSpectrSgn loaded;
    mode = 4;
    loaded.m_pMode = &mode;
    loaded.LoadSavedSpectr(folder);
    ASSERT_EQ(loaded.GetRecords862Count(), 3);
    EXPECT_FLOAT_EQ(loaded.GetRecord862(1)->fLQ, 3.0f);
    EXPECT_STREQ(loaded.GetRecord862(1)->szRef, "speech01");
    // Record 0 is still unlinked after the round trip: the linking call made after the third save
    // did not touch the first result.
    EXPECT_EQ(loaded.GetRecord862(0)->iSpectrRecord, -1);
    EXPECT_EQ(loaded.GetCAS(0), -1); // no snapshots stored
    EXPECT_EQ(loaded.GetTimeSec(5), 0);
    mode = 12; // the archive variant
    EXPECT_EQ(loaded.GetRecords862Count(), 0);
    loaded.CloseStatic();
    // Back to mode 4, because mode 12 already reports zero. Only in the stored mode does a zero
    // show that CloseStatic dropped the loaded results.
    mode = 4;
    EXPECT_EQ(loaded.GetRecords862Count(), 0);
}

TEST(SpectrSgnP862, StoredFileUsesOnlyTheWholeRecordsItHolds) {
    Instrument inst;
    const CString folder = inst.Session();
    // Builds a file whose count is independent of its contents: a 4-byte head, the given number of
    // zeroed 64-byte records, then extra bytes that form no whole record.
    const auto file = [](std::int32_t count, int records, int extra) {
        std::vector<char> bytes(4 + 64 * size_t(records) + size_t(extra), 0);
        std::memcpy(bytes.data(), &count, 4);
        return bytes;
    };
    // The usable number is the smaller of the stored count and the whole records present, and zero
    // for a count below one. For file(2, 1, 30) the size is 98 bytes, and (98 - 4) / 64 gives 1
    // whole record, so the count of 2 is cut to 1. With 0x7FFFFFFF, multiplying by 64 exceeds 32
    // bits, so the limit has to come from the file size.
    struct Case {
        const char* what;
        std::vector<char> bytes;
        int expected;
    } cases[] = {
        {"count matches", file(2, 2, 0), 2},
        {"count lies high", file(5, 2, 0), 2},
        {"count overflows the size formula", file(0x7FFFFFFF, 1, 0), 1},
        {"count lower than the records", file(1, 3, 0), 1},
        {"truncated record", file(2, 1, 30), 1},
        {"count zero", file(0, 2, 0), 0},
        {"count negative", file(-3, 2, 0), 0},
        {"shorter than its head", std::vector<char>{3, 0}, 0},
    };
    BYTE mode = 4;
    for (const Case& c : cases) {
        WriteBytes(folder + u"P862.dat", c.bytes);
        CSpectrSgn store;
        store.m_pMode = &mode;
        store.Load862Saved(folder);
        EXPECT_EQ(store.GetRecords862Count(), c.expected) << c.what;
        // With nothing expected, the last index would be -1, so only the lookup one past the end
        // is checked.
        if (c.expected > 0) {
            EXPECT_NE(store.GetRecord862(c.expected - 1), nullptr) << c.what;
        }
        EXPECT_EQ(store.GetRecord862(c.expected), nullptr) << c.what;
    }
    fs::remove(Native(folder + u"P862.dat"));
    CSpectrSgn store;
    store.m_pMode = &mode;
    store.Load862Saved(folder);
    EXPECT_EQ(store.GetRecords862Count(), 0);
}

// ---- Exchange block ------------------------------------------------------------------

TEST(P862Exchange, CapacitiesAndAreasOfTheBlock) {
    Instrument inst;
    CPM_pesq pesq;
    tagP862_DLL_INFO* block = nullptr;
    // The degraded length comes first, then the reference length. Both come out 7360 points longer
    // in the block: 9000 becomes 16360 and 8000 becomes 15360.
    ASSERT_EQ(pesq.AllocP862ForDll(&block, 9000, 8000), block);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->uZero, 0u);
    EXPECT_EQ(block->iRefPoints, 15360);
    EXPECT_EQ(block->iDegPoints, 16360);
    EXPECT_EQ(block->iCapFreq, 128);
    EXPECT_EQ(block->iCapFrame, 100);
    EXPECT_EQ(block->iCapHist, 251);
    // One value for every 32 points, rounded down: 15360 / 32 = 480 for the reference, and 16360 /
    // 32 = 511.25, so 511 for the degraded signal.
    EXPECT_EQ(block->iCapRef32, 480);
    EXPECT_EQ(block->iCapRefLevel, 480);
    EXPECT_EQ(block->iCapDeg32, 511);
    EXPECT_EQ(block->iCapDegLevel, 511);
    EXPECT_EQ(block->iCapMarks, 90);
    EXPECT_EQ(block->iCapMarks2, 90);
    // The areas one after the other in their fixed order.
    EXPECT_EQ(block->pTail, 208u);
    EXPECT_EQ(block->pHist, 288u);
    EXPECT_EQ(block->pFreq, 288u + 4 * 251);
    EXPECT_EQ(block->pErrorMarks, 1292u + 4 * 128);
    // The 90 mark bytes take 92 so that the four-byte values after them stay aligned.
    EXPECT_EQ(block->pFrameDelay, 1804u + 92);
    EXPECT_EQ(block->pFrameDist, 1896u + 400);
    EXPECT_EQ(block->pRefLevel, 2296u + 400);
    // After array 136 (480 values), read from the header's own placeholder
    // offsets: 152, 140, 156 (511, 480, 511 values), 64 (128), 96 (251),
    // 176 (90), bytes 192 (90, kept to 92), 196 (90), 112 (480), 124 (511),
    // then the reference and the degraded samples.
    const auto placeholder = [&](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, reinterpret_cast<const BYTE*>(block) + at, 4);
        return v;
    };
    // Each offset is the previous one plus the size of the previous area. For example 2696 + 4 x
    // 480 = 4616, then 4616 + 4 x 511 = 6660. Inserting or resizing one area moves all that follow
    // it.
    const std::pair<std::size_t, std::uint32_t> after136[] = {
        {136, 2696u},  {152, 4616u},  {140, 6660u},  {156, 8580u},  {64, 10624u},  {96, 11136u},
        {176, 12140u}, {192, 12500u}, {196, 12592u}, {112, 12952u}, {124, 14872u},
    };
    for (const auto& [at, offset] : after136)
        EXPECT_EQ(placeholder(at), offset) << "placeholder at byte " << at;
    EXPECT_EQ(block->pRef, 16916u);
    // The reference area is 16360 values long, the degraded length, although iRefPoints is only
    // 15360. Code that steps from one signal to the other must use pDeg, not the reference count.
    EXPECT_EQ(block->pDeg, block->pRef + 4u * 16360);
    EXPECT_TRUE(fs::exists(Native(CAddress::KORVANE_FOLDER() + u"\\p862Mapping.dat")));

    // The largest pair fills 2,364,016 bytes; anything longer is refused.
    tagP862_DLL_INFO largest{};
    // The capacities have to be filled in first, since the offsets and the returned total size are
    // computed from them.
    halbrik::SetHalbrikCapacities(largest, CPM_pesq::_MAX_P862_DEG_POINTS, CPM_pesq::_MAX_P862_REF_POINTS);
    EXPECT_EQ(CPM_pesq::SetP862OffsetsForDll(largest), 2364016u);
    EXPECT_EQ(pesq.AllocP862ForDll(&block, CPM_pesq::_MAX_P862_DEG_POINTS + 1, 8000), nullptr);
    // A refusal also clears the caller's pointer, so the block from the earlier call is no longer
    // reachable through it.
    EXPECT_EQ(block, nullptr);
}

TEST(P862Result, RecordBuiltFromTheEngineOutput) {
    ScoredBlock s;
    std::vector<BYTE> buffer(CPM_pesq::P862BufSize());
    const int size = CPM_pesq::BuildResult(&s.b(), "7181", "2324", buffer.data(), int(buffer.size()));
    // 128 + 4 x (128 + 10 + 251) + flags 5 -> 8 + D 6 -> 8 + E 4.
    ASSERT_EQ(size, 128 + 4 * 389 + 8 + 8 + 4);
    const auto* r = reinterpret_cast<const tagP862_RESULT*>(buffer.data());
    EXPECT_TRUE(CPM_pesq::CheckP862ResultHeader(r));
    EXPECT_FLOAT_EQ(r->fLQ, 4.2f);
    EXPECT_FLOAT_EQ(r->fOverallDelay, 31.0f);
    EXPECT_EQ(r->uId, 0u);
    EXPECT_EQ(std::string(r->cStart, 4), "7181");
    EXPECT_EQ(std::string(r->cEnd, 4), "2324");
    EXPECT_EQ(r->iDegPoints, 40000);
    EXPECT_EQ(r->iRefPoints, 40000);
    // This is the padded length, not the number of flags: five flags are stored and three bytes
    // fill up to the next multiple of four. The flag comparison below therefore reads only five.
    EXPECT_EQ(r->iFlagLength, 8);
    EXPECT_FLOAT_EQ(r->fHistStep, 0.5f);
    EXPECT_EQ(r->pC, 128u);
    const float* c = CPM_pesq::ResultC(r, size);
    const float* a = CPM_pesq::ResultA(r, size);
    const float* b = CPM_pesq::ResultB(r, size);
    // The accessors return null when an array does not lie inside the record, so this must stop
    // the test before the elements are read.
    ASSERT_TRUE(c && a && b);
    EXPECT_FLOAT_EQ(c[250], 250.0f);
    EXPECT_FLOAT_EQ(a[127], -127.0f);
    EXPECT_FLOAT_EQ(b[9], 39.0f);
    const BYTE* flags = CPM_pesq::ResultFlags(r, size);
    ASSERT_TRUE(flags);
    EXPECT_EQ(std::vector<BYTE>(flags, flags + 5), (std::vector<BYTE>{0xF0, 0xF1, 0xF2, 0xF3, 0xF0}));
    const std::int16_t* d = CPM_pesq::ResultD(r, size);
    const std::int16_t* e = CPM_pesq::ResultE(r, size);
    ASSERT_TRUE(d && e);
    EXPECT_EQ(std::vector<std::int16_t>(d, d + 3), (std::vector<std::int16_t>{13, -13, -32768}));
    EXPECT_EQ(e[0], 1235);
    EXPECT_EQ(e[1], -32768); // not a number: the lowest level
    // An offset pointing outside the record gives no array.
    auto bad = *r;
    // An offset equal to the record size is the first position outside it, the tightest bad value.
    // Copying only the head is enough, because the check compares offsets with the size passed in.
    bad.pA = std::uint32_t(size);
    EXPECT_EQ(CPM_pesq::ResultA(&bad, size), nullptr);

    CArray<CString, CString> lines;
    CPM_pesq::GetResultStrings(lines, r);
    const std::u16string expected[] = {u"LQ,балл      =4.200",      u"MOS,балл     =4.100",
                                       u"ЗадержРазм,мс= 1.50",      u"ЗадержСКО,мс = 0.25",
                                       u"Ошибки,ед    =2.000",      u"Потери,ед    =1.000",
                                       u"7181 2324  5.0c"};
    ASSERT_EQ(lines.GetSize(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(std::u16string(lines[i].GetString()), expected[i]) << i;
}

TEST(P862Result, EngineOverrunsAndBadValuesDropTheResult) {
    struct Case {
        const char* what;
        void (*spoil)(tagP862_DLL_INFO&);
        // The expected return of CopyResultsHeader: one bit for each overrun array, from 1 for A
        // to 32 for the flags, and separate values for a negative count and for a score that is
        // not finite.
        int bits;
    } cases[] = {
        {"A over", [](tagP862_DLL_INFO& b) { b.iCountFreq = 129; }, 1},
        {"B over", [](tagP862_DLL_INFO& b) { b.iCountFrame = b.iCapFrame + 1; }, 2},
        {"C over", [](tagP862_DLL_INFO& b) { b.iCountHist = 252; }, 4},
        {"D over", [](tagP862_DLL_INFO& b) { b.iCountRefLevel = b.iCapRefLevel + 1; }, 8},
        {"E over", [](tagP862_DLL_INFO& b) { b.iCountDegLevel = b.iCapDegLevel + 1; }, 16},
        {"flags over", [](tagP862_DLL_INFO& b) { b.iCountMarks = b.iCapMarks + 1; }, 32},
        {"negative", [](tagP862_DLL_INFO& b) { b.iCountRefLevel = -5; }, CPM_pesq::kNegativeCount},
        {"NaN score", [](tagP862_DLL_INFO& b) { b.fLQ = std::nanf(""); }, CPM_pesq::kNotFinite},
        {"infinite", [](tagP862_DLL_INFO& b) { b.fLosses = INFINITY; }, CPM_pesq::kNotFinite},
    };
    for (const Case& c : cases) {
        ScoredBlock s;
        c.spoil(s.b());
        tagP862_RESULT head{};
        EXPECT_EQ(CPM_pesq::CopyResultsHeader(&s.b(), &head), c.bits) << c.what;
        std::vector<BYTE> buffer(CPM_pesq::P862BufSize());
        // Any of these bits makes BuildResult return 0, so a caller gets no partly filled record.
        EXPECT_EQ(CPM_pesq::BuildResult(&s.b(), "1111", "2222", buffer.data(), int(buffer.size())), 0) << c.what;
    }
    // Counts within their capacities that do not fit the buffer.
    ScoredBlock big(200000, 200000);
    // A count equal to its capacity is no overrun, so the block passes the checks that give 0 and
    // fails only on the size of the buffer, which gives -1.
    big.b().iCountRefLevel = big.b().iCapRefLevel;
    big.b().iCountDegLevel = big.b().iCapDegLevel;
    std::vector<BYTE> buffer(CPM_pesq::P862BufSize());
    EXPECT_EQ(CPM_pesq::BuildResult(&big.b(), "1111", "2222", buffer.data(), int(buffer.size())), -1)
        << "a record too large is told apart from an overrun";
}

TEST(P862Result, SizeAndHeaderChecks) {
    tagP862_RESULT r{};
    r.iCountA = 128;
    r.iCountB = 10;
    r.iCountC = 251;
    r.iFlagLength = 5;
    r.iCountD = 3;
    r.iCountE = 0;
    // 128 + 4 x (128 + 10 + 251) = 1684, plus 8 for the flags and 8 for the three 16-bit D values,
    // gives 1700. The call is not a pure query: it also rounds iFlagLength in the record up from 5
    // to 8.
    EXPECT_EQ(CPM_pesq::CurrentResultSize(&r), 1700);
    EXPECT_EQ(r.iFlagLength, 8);
    EXPECT_EQ(CPM_pesq::SetP862ResultOffsets(r), 1700);
    EXPECT_EQ(r.pA, 128u + 4 * 251);
    EXPECT_EQ(r.pFlags, r.pA + 4 * 128);
    EXPECT_EQ(r.pB, r.pFlags + 8);
    EXPECT_EQ(r.pD, r.pB + 40);
    // The order in the record is C, A, flags, B, D, E. With iCountE at 0, pE is 1700, equal to the
    // record size, so an empty last array points just past the end.
    EXPECT_EQ(r.pE, r.pD + 8);
    EXPECT_TRUE(CPM_pesq::CheckP862ResultHeader(&r));
    // The A and C counts are fixed at 128 and 251, so being one short is already refused. B may
    // vary, but not below zero or as high as 1851.
    const std::pair<void (*)(tagP862_RESULT&), const char*> spoiled[] = {
        {[](tagP862_RESULT& x) { x.iCountC = 250; }, "C 250"},
        {[](tagP862_RESULT& x) { x.iCountA = 127; }, "A 127"},
        {[](tagP862_RESULT& x) { x.iCountB = 1851; }, "B 1851"},
        {[](tagP862_RESULT& x) { x.iCountB = -1; }, "B -1"},
    };
    for (const auto& [spoil, what] : spoiled) {
        tagP862_RESULT x = r;
        spoil(x);
        EXPECT_FALSE(CPM_pesq::CheckP862ResultHeader(&x)) << what;
    }
    EXPECT_FALSE(CPM_pesq::CheckP862ResultHeader(nullptr));
}

// ---- Reference list and copies ------------------------------------------------------

TEST(P862List, BuiltFromTheReferenceFolderAndReadBack) {
    Instrument inst;
    const CString refs = CPM_pesq::thP862_Folder();
    EXPECT_EQ(refs, CAddress::KORVANE_FOLDER() + u"\\P862\\");
    // The names are written out of order to show that the list is sorted. "a.wa1" and "notes.txt"
    // must be left out, so the extension has to match in full.
    for (const char16_t* name : {u"b.wav", u"a.wav", u"a.wa1", u"notes.txt"})
        WriteBytes(refs + name, {0});
    // A folder whose name ends in .wav must not be taken for a reference recording.
    CL::MyCreateDirectory(refs + u"d.wav\\");
    CArray<CString, CString> names;
    CPM_pesq::ReadP862File(names);
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_EQ(names[0], CString(u"a"));
    EXPECT_EQ(names[1], CString(u"b"));
    // The list file is a count padded with blanks to four characters, then a line feed, then one
    // name per line without its extension.
    EXPECT_EQ(ReadBytes(CAddress::KORVANE_FOLDER() + u"\\P862.txt"), Utf16(u"   2\na\nb\n"));
    // A filled array is returned unchanged.
    CPM_pesq::ReadP862File(names);
    EXPECT_EQ(names.GetSize(), 2);
}

TEST(P862List, BadListsGiveOnlyTheNamesTheyHold) {
    Instrument inst;
    const CString list = CAddress::KORVANE_FOLDER() + u"\\P862.txt";
    // The names found are limited by the count and by the lines that really end in a line feed, so
    // "b" at the end of "   2\na\nb" is dropped. A spare odd byte is ignored, an unreadable count
    // gives no names, and entries with a path separator or a colon are skipped while the reading
    // goes on to "ok".
    struct Case {
        const char* what;
        std::vector<char> bytes;
        std::vector<std::u16string> names;
    } cases[] = {
        {"plain", Utf16(u"   2\na\nb\n"), {u"a", u"b"}},
        {"count lies high", Utf16(u"   5\na\nb\n"), {u"a", u"b"}},
        {"count lower", Utf16(u"   1\na\nb\n"), {u"a"}},
        {"no final line feed", Utf16(u"   2\na\nb"), {u"a"}},
        {"no line feeds", Utf16(u"   2ab"), {}},
        {"odd length", [] { auto b = Utf16(u"   1\nxy\n"); b.push_back('z'); return b; }(), {u"xy"}},
        {"paths refused", Utf16(u"   4\n..\\up\nc:x\nsub/x\nok\n"), {u"ok"}},
        {"garbage count", Utf16(u"abcd\na\n"), {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        WriteBytes(list, c.bytes);
        // The array has to be new for each case, because ReadP862File leaves a filled one alone
        // and the list just written would not be read.
        CArray<CString, CString> names;
        CPM_pesq::ReadP862File(names);
        std::vector<std::u16string> got;
        for (int i = 0; i < names.GetSize(); ++i)
            got.emplace_back(names[i].GetString());
        EXPECT_EQ(got, c.names) << c.what;
    }
    EXPECT_TRUE(CPM_pesq::IsPlainFileName(u"speech01"));
    EXPECT_FALSE(CPM_pesq::IsPlainFileName(u".."));
    EXPECT_FALSE(CPM_pesq::IsPlainFileName(u""));
}

TEST(P862List, EngineInputCopiesAreNumbered) {
    Instrument inst;
    const CString folder = CAddress::KORVANE_FOLDER() + u"\\";
    CPM_pesq::CopyP862SavedFile(); // nothing to copy
    // Without a source file the call must not even create the folder for the copies.
    EXPECT_FALSE(fs::exists(Native(folder + u"ForDLL_TMP")));
    WriteBytes(folder + u"P862ForDLL.dat", {'n', 'e', 'w'});
    WriteBytes(folder + u"ForDLL_TMP\\P862ForDLL00.dat", {'0'});
    WriteBytes(folder + u"ForDLL_TMP\\P862ForDLL01.dat", {'1'});
    CPM_pesq::CopyP862SavedFile();
    // With 00 and 01 taken, the copy goes to the next number, 02, and the earlier copies keep
    // their contents.
    EXPECT_EQ(ReadBytes(folder + u"ForDLL_TMP\\P862ForDLL02.dat"), (std::vector<char>{'n', 'e', 'w'}));
    EXPECT_EQ(ReadBytes(folder + u"ForDLL_TMP\\P862ForDLL01.dat"), (std::vector<char>{'1'}));
}

} // namespace
