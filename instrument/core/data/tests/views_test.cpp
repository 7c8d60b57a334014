// Set-up history of a recorded session: appending, the set-up in force at a
// second, loading a stored history, change marks, and the live views shared
// with the data thread.
#include "MainSource.h"
#include "source_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using fixture::Folder;

namespace {

// A valid set-up in which only the frame structure varies, so a test can tell records apart by it.
// The rest is zeroed, which allows whole records to be compared byte by byte. The clock variant 4
// passes the record check on loading.
tagCanalData PortSetup(std::uint16_t frame) {
    tagCanalData cd{};
    cd.usON = 1;
    cd.usCycleStr = frame;
    cd.bIntSinc = 4;
    cd.uMPTrTS = 0xFFFFFFFEu;
    return cd;
}

// A source that records into a temporary folder. The member order matters: folder is made from
// roots, and saving is built before ms and outlives it. ms holds pointers to saving and mode, so a
// Recording must not be copied or moved.
struct Recording {
    q5::test::TempRoots roots;
    Folder folder = fixture::MakeFolder(roots, "rec");
    // A copy of the folder name, so that a test can empty it to stop the saving and still read the
    // files through folder.
    CString saving = folder.ce;
    CMainSource ms;
    BYTE mode = 1;
    Recording() {
        ms.m_pMode = &mode;
        ms.m_pSavingFolder = &saving;
    }
    // Appends one port record at the given second. The current second is set first because the
    // source stamps the record with it; PortSetup leaves iSec at 0. The tests pass restart for the
    // first record of a history.
    void AddPort(int port, int second, std::uint16_t frame, bool restart = false) {
        ms.SetMSCurrentSec(second);
        const tagCanalData cd = PortSetup(frame);
        ms.Add_SCD_C(port, &cd, restart);
    }
    // Here the record is taken from the source's own m_TwoCanalData, so the frequency is put there
    // before the call. The 3 and the change mark end up in bytes 4 and 5 of the record.
    void AddTwo(int second, BYTE change, std::uint16_t freq, bool restart = false) {
        ms.SetMSCurrentSec(second);
        ms.m_TwoCanalData.snd.usFreq1 = freq;
        ms.AddSTCD(3, restart, change);
    }
};

} // namespace

// Stored sessions depend on these sizes and offsets: 148 bytes for a port record, 12 for an event
// and 88 for a two-channel record.
TEST(SetupHistory, AppendedRecordsAreTheFileLayout) {
    Recording r;
    r.AddPort(0, 0, 2, true);
    r.AddPort(0, 120, 3);
    const fixture::Bytes file = r.folder.Read("ACanalSetup.ini");
    ASSERT_EQ(file.size(), 2u * 148);
    tagCanalData expected = PortSetup(3);
    expected.iSec = 120;
    // Skips the first record, which was written at second 0, and keeps the second one.
    fixture::Bytes rec(file.begin() + 148, file.end());
    // Second, on word, frame structure, clock variant, pattern slots at their offsets.
    EXPECT_EQ(rec[0], 120);
    EXPECT_EQ(rec[4], 1);
    EXPECT_EQ(rec[10], 3);
    EXPECT_EQ(rec[15], 4);
    // The pattern slot is stored low byte first: 0xFFFFFFFE begins with FE at 132 and ends with FF
    // at 135.
    EXPECT_EQ(rec[132], 0xFE);
    EXPECT_EQ(rec[135], 0xFF);
    // Covers the bytes not named above as well.
    EXPECT_EQ(0, std::memcmp(rec.data(), &expected, 148));

    r.ms.AddDefErr(4, tagHandState{5, 4}, true);
    // Two 32-bit words, the event kind 4 and the second 120 left from the last AddPort, then the
    // defect 5 and the error 4 as 16-bit words.
    EXPECT_EQ(r.folder.Read("DefErr.dat"), (fixture::Bytes{4, 0, 0, 0, 120, 0, 0, 0, 5, 0, 4, 0}));
    r.AddTwo(130, 16, 1020, true);
    const fixture::Bytes two = r.folder.Read("TwoCanalSetup.ini");
    ASSERT_EQ(two.size(), 88u);
    EXPECT_EQ(two[0], 130);
    EXPECT_EQ(two[4], 3);
    EXPECT_EQ(two[5], 16);
    // Low byte first: 252 + 3 * 256 = 1020.
    EXPECT_EQ(two[20] | (two[21] << 8), 1020);
}

TEST(SetupHistory, NothingIsWrittenWithoutASavingFolder) {
    Recording r;
    r.AddPort(0, 0, 2, true);
    // The source sees this at once because it holds a pointer to the string, not a copy.
    r.saving.Empty();
    r.AddPort(0, 50, 3);
    r.ms.AddDefErr(4, tagHandState{5, 4}, false);
    // The refused append changes neither the count in memory nor the file, so the two stay in
    // step.
    EXPECT_EQ(r.ms.GetCanalDataCountByReg(0), 1u);
    EXPECT_EQ(r.folder.Read("ACanalSetup.ini").size(), 148u);
    EXPECT_FALSE(r.folder.Exists("DefErr.dat"));
}

// The record in force is the last one at or before the asked second, and the comparison record is
// the one before it.
TEST(SetupHistory, SetupInForceAtASecond) {
    Recording r;
    r.AddPort(1, 0, 0, true);
    r.AddPort(1, 120, 1);
    r.AddPort(1, 300, 2);
    struct Case {
        int second, frame, cmpFrame, found;
    };
    // Second 200 falls between the records at 120 and 300: it gives the one at 120 with frame 1,
    // compared with frame 0 from second 0. A second before the start, -5, gives the first record.
    const Case cases[] = {{200, 1, 0, 120}, {1000, 2, 1, 300}, {120, 1, 0, 120}, {0, 0, 0, 0}, {-5, 0, 0, 0}};
    for (const Case& c : cases) {
        tagCanalData out{}, cmp{};
        // Goes in as the asked second and comes back as the second of the record that was found,
        // hence a fresh copy for each case.
        int s = c.second;
        r.ms.GetCanalData(1, false, &out, &cmp, s);
        EXPECT_EQ(out.usCycleStr, c.frame) << c.second;
        EXPECT_EQ(cmp.usCycleStr, c.cmpFrame) << c.second;
        EXPECT_EQ(s, c.found) << c.second;
    }
    // Port A has no history: zero set-up and second 0.
    tagCanalData out = PortSetup(4);
    int s = 50;
    // The output starts as a set-up that is on, so the zeros must come from the call. The
    // comparison output may be null.
    r.ms.GetCanalData(0, false, &out, nullptr, s);
    EXPECT_EQ(out.usON, 0);
    EXPECT_EQ(s, 0);
}

// A lookup for one part passes over records that mark a change of the other part. The opening
// record, with change 0, serves both.
TEST(SetupHistory, TwoChannelLookupTakesOnlyChangesOfThePart) {
    Recording r;
    r.AddTwo(0, 0, 1000, true);
    r.AddTwo(50, 32, 1001);
    r.AddTwo(70, 16, 1002);
    struct Case {
        BYTE part;
        int second;
        std::uint16_t freq, cmpFreq;
        int found;
    };
    // Part 16 at 60 skips the record at 50, marked 32, and falls back to second 0. At 80 it finds
    // the one at 70, and the comparison is 1001 from second 50: simply the preceding record,
    // whichever part it changed.
    const Case cases[] = {
        {16, 60, 1000, 1000, 0}, {32, 60, 1001, 1000, 50}, {16, 80, 1002, 1001, 70}, {32, 80, 1001, 1000, 50},
    };
    for (const Case& c : cases) {
        tagTwoCanalData* out = nullptr;
        tagTwoCanalData* cmp = nullptr;
        int s = c.second;
        r.ms.GetTwoCanalData(c.part, false, &out, &cmp, s);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->snd.usFreq1, c.freq) << int(c.part) << " at " << c.second;
        EXPECT_EQ(cmp->snd.usFreq1, c.cmpFreq) << int(c.part) << " at " << c.second;
        EXPECT_EQ(s, c.found);
    }
    // The value AddTwo handed to AddSTCD.
    EXPECT_EQ(r.ms.GetRegSTCD(), 3);
}

// The history holds port A changes at 0 and 130, events at 65 and 190, and a two-channel change at
// 200. Port B has only its opening record.
TEST(SetupHistory, HandStateAndChangeMarks) {
    Recording r;
    r.AddPort(0, 0, 2, true);
    r.AddPort(0, 130, 3);
    r.AddPort(1, 0, 2, true);
    r.AddTwo(0, 0, 1000, true);
    r.AddTwo(200, 32, 1001);
    r.ms.SetMSCurrentSec(65);
    r.ms.AddDefErr(4, tagHandState{5, 4}, true);
    r.ms.SetMSCurrentSec(190);
    r.ms.AddDefErr(8, tagHandState{5, 5}, false);

    tagHandState hs{}, prev{};
    // No event lies at 100, so the lookup goes back to the one at 65 and returns that second. At
    // 190 it matches exactly and prev receives the event of 65.
    int s = 100;
    r.ms.GetHandStateSaved(&hs, &prev, s);
    EXPECT_EQ(s, 65);
    EXPECT_EQ(hs.usDefect, 5);
    EXPECT_EQ(hs.usError, 4);
    s = 190;
    r.ms.GetHandStateSaved(&hs, &prev, s);
    EXPECT_EQ(hs.usError, 5);
    EXPECT_EQ(prev.usError, 4);

    // The bits of all marks in the history together. Opening records at second 0 are not changes,
    // so port B adds nothing.
    EXPECT_EQ(r.ms.fControlData(), 1 | 4 | 8 | 32);
    BYTE marks[4];
    // A mark falls into minute second / 60: 65 into 1, 130 into 2, 190 and 200 both into 3, where
    // their bits are joined. Minute 4 stays empty.
    r.ms.GetControlData(0xFF, 1, 1, 4, marks); // minutes 1..4
    EXPECT_EQ(marks[0], 4);      // event at 65
    EXPECT_EQ(marks[1], 1);      // port A change at 130
    EXPECT_EQ(marks[2], 8 | 32); // event at 190, impairment change at 200
    EXPECT_EQ(marks[3], 0);
    // The first argument is a filter on the mark bits: with 1 the event in minute 1 disappears and
    // only the port A change remains.
    r.ms.GetControlData(0x01, 1, 1, 4, marks);
    EXPECT_EQ(marks[0], 0);
    EXPECT_EQ(marks[1], 1);

    struct Case {
        int interval, direction, expected;
    };
    // Steps from a minute to the next marked one in the given direction; here 1, 2 and 3 are
    // marked. Going on from 3, or a direction of 0, gives the largest int as "none". Going back
    // from 0 gives 0.
    const Case cases[] = {{0, 1, 1}, {1, 1, 2}, {3, 1, 2147483647}, {3, -1, 2}, {2, -1, 1}, {0, -1, 0}, {0, 0, 2147483647}};
    for (const Case& c : cases)
        EXPECT_EQ(r.ms.GetNewControlSec(c.interval, c.direction, 1), c.expected)
            << c.interval << " dir " << c.direction;
}

// Loading checks both the file's size and its records. A refused load must also leave nothing of
// the previous history behind, which is why good and bad files alternate on one source.
TEST(SetupHistory, StoredHistoryIsCheckedWhenLoaded) {
    q5::test::TempRoots roots;
    const Folder f = fixture::MakeFolder(roots, "h");
    CMainSource ms;
    BYTE mode = 4;
    ms.m_pMode = &mode;
    // Writes the same record several times in a row. A size smaller than the record gives a file
    // that is cut short.
    auto write = [&](const char* name, const void* rec, std::size_t size, int copies) {
        fixture::Bytes b;
        for (int i = 0; i < copies; ++i)
            b.insert(b.end(), static_cast<const BYTE*>(rec), static_cast<const BYTE*>(rec) + size);
        f.Write(name, b);
    };
    const CString path = f.ce + u"ACanalSetup.ini";

    tagCanalData good = PortSetup(2);
    write("ACanalSetup.ini", &good, 148, 2);
    EXPECT_TRUE(ms.LoadCanalData(0, path, 4));
    EXPECT_EQ(ms.GetCanalDataCountByReg(0), 2u);
    EXPECT_EQ(ms.fCanalData(0), 1);
    EXPECT_EQ(ms.fTypeCycle0(0), 2);

    tagCanalData bad = PortSetup(2);
    bad.bIntSinc = 2; // fails the record check
    write("ACanalSetup.ini", &bad, 148, 1);
    EXPECT_FALSE(ms.LoadCanalData(0, path, 4));
    // A refused load changes the file: byte 4, written as 1, is now 0.
    EXPECT_EQ(f.Read("ACanalSetup.ini")[4], 0); // the on field is cleared in the file
    EXPECT_EQ(ms.fCanalData(0), 0);

    std::filesystem::remove(f.Path("ACanalSetup.ini"));
    EXPECT_FALSE(ms.LoadCanalData(0, path, 4));
    EXPECT_EQ(ms.GetCanalDataCountByReg(0), 0u);
    // Loading a missing file must not create it.
    EXPECT_FALSE(f.Exists("ACanalSetup.ini"));

    // Two-channel history: too short, failing its check, sound.
    write("ACanalSetup.ini", &good, 148, 1);
    // A sound port history is loaded again so that the failure below can be seen to drop it.
    ASSERT_TRUE(ms.LoadCanalData(0, path, 4));
    const CString two = f.ce + u"TwoCanalSetup.ini";
    tagTwoCanalData t{};
    t.bReg = 12;
    // One byte short of a whole 88-byte record.
    write("TwoCanalSetup.ini", &t, 87, 1);
    EXPECT_FALSE(ms.LoadTwoCanalData(two, 4));
    EXPECT_EQ(ms.GetCanalDataCountByReg(0), 0u); // the per-port history goes with it
    EXPECT_EQ(ms.GetRegSTCD(), -1);
    // This time the size is right and the content fails, so the record check is what refuses it.
    t.snd.cSignal = 9;
    write("TwoCanalSetup.ini", &t, 88, 1);
    EXPECT_FALSE(ms.LoadTwoCanalData(two, 4));
    t.snd.cSignal = -1;
    write("TwoCanalSetup.ini", &t, 88, 3);
    EXPECT_TRUE(ms.LoadTwoCanalData(two, 4));
    EXPECT_EQ(ms.GetTwoCanalDataCountByReg(), 3u);
    CString text;
    // Passing the load check does not mean the record has a known data type: the call reports -1
    // and puts an error text into the string.
    EXPECT_EQ(ms.GetShortDataType(text), -1);
    EXPECT_EQ(text, CString(u"НЕКОРРЕКТНО"));

    const CString events = f.ce + u"DefErr.dat";
    // 30 bytes hold two whole events of 12 bytes; the 6 left over are ignored. 11 bytes do not
    // hold even one, so that load is refused and the count returns to 0.
    f.Write("DefErr.dat", fixture::Bytes(30, 0));
    EXPECT_TRUE(ms.LoadDefErr(events, 4));
    EXPECT_EQ(ms.GetDefErrDataCountByReg(), 2u);
    f.Write("DefErr.dat", fixture::Bytes(11, 0));
    EXPECT_FALSE(ms.LoadDefErr(events, 4));
    EXPECT_EQ(ms.GetDefErrDataCountByReg(), 0u);
    ms.UnloadCD(4);
    EXPECT_EQ(ms.GetTwoCanalDataByReg(), nullptr);
}

// The history is loaded from the same file that recording appends to, so each replacement or
// release of the mapping must reach the loaded pointer and its count.
TEST(SetupHistory, SharedHistoryNeverOutlivesItsMapping) {
    q5::test::TempRoots roots;
    const Folder f = fixture::MakeFolder(roots, "shared");
    tagCanalData good = PortSetup(2);
    f.Write("BCanalSetup.ini", fixture::Bytes(reinterpret_cast<BYTE*>(&good), reinterpret_cast<BYTE*>(&good) + 148));
    CString saving = f.ce;
    CMainSource ms;
    BYTE mode = 4;
    ms.m_pMode = &mode;
    ms.m_pSavingFolder = &saving;
    // Loaded with the bits 1 and 4 together; the two UnloadCD calls below name them one by one.
    ASSERT_TRUE(ms.LoadCanalData(1, f.ce + u"BCanalSetup.ini", 1 | 4));
    // Appending replaces the current mapping; the loaded set follows it.
    ms.SetMSCurrentSec(40);
    ms.Add_SCD_C(1, &good, false);
    EXPECT_EQ(ms.GetCanalDataCountByReg(1), 2u);
    tagCanalData out{};
    int s = 50;
    // Finding second 40 shows that the lookup reads the appended record, since the one in the file
    // before has second 0.
    ms.GetCanalData(1, false, &out, nullptr, s);
    EXPECT_EQ(s, 40);
    ms.UnloadCD(1);
    // Null with a count of 0, so that a caller cannot reach the released mapping through the old
    // pointer.
    EXPECT_EQ(ms.GetCanalDataByReg(1), nullptr);
    EXPECT_EQ(ms.GetCanalDataCountByReg(1), 0u);
    ms.UnloadCD(4);
}

TEST(LiveViews, PublishedViewsAndChecks) {
    CMainSource ms;
    ms.m_CanalData[0].usON = 1;
    ms.m_CanalData[1].usON = 0;
    BYTE block[300] = {};
    // A port that is on needs a published view, one that is off passes without any.
    EXPECT_FALSE(ms.CheckViewPointer(0, 0));
    EXPECT_TRUE(ms.CheckViewPointer(1, 0));
    for (int level = 0; level < 5; ++level)
        ms.SetViewPointer(0, level, 3, block);
    // The check of the whole port covers levels 0 to 4: it passes although level 5 has no view
    // yet.
    EXPECT_TRUE(ms.CheckViewPointerS(0));
    EXPECT_FALSE(ms.CheckViewPointer(0, 5));
    EXPECT_FALSE(ms.CheckViewPointer(0, 6));
    EXPECT_EQ(ms.GetLiveAnalogView(2), block);
    ms.SetViewPointer(0, 5, 300, block);
    EXPECT_EQ(ms.GetLiveAnalogView(4), block);
    // Withdrawing a single level is enough to fail the check of the whole port.
    ms.SetViewPointer(0, 2, 0, nullptr);
    EXPECT_FALSE(ms.CheckViewPointerS(0));
    EXPECT_EQ(ms.GetLiveAnalogView(2), nullptr);

    // Stop-frame copy of the live session record.
    BYTE mode = 1;
    ms.m_pMode = &mode;
    fixture::Bytes full(1800, 0);
    fixture::Put32(full, 4, 77);
    ms.SetViewPointer(0, 5, 300, full.data());
    // The copy's memory has to be mapped before the live record can be saved into it. Both read
    // the view published at level 5 just above.
    ms.MapViewFullDataStop(0);
    ms.SaveStopFullData(0);
    std::uint32_t seconds;
    std::memcpy(&seconds, ms.GetFullDataStop(0) + 4, 4);
    EXPECT_EQ(seconds, 77u);
    EXPECT_EQ(ms.GetSecFromFull(0, 0), 77u);
    ms.UnloadFullDataStop(0);
    EXPECT_EQ(ms.GetFullDataStop(0), nullptr);
}

// The data thread replaces a growing mapping under the view lock while a
// window reads the last record through the published view and count.
TEST(LiveViews, ReaderUnderTheLockNeverSeesAStaleView) {
    CMainSource ms;
    constexpr int kSteps = 400;
    // Tells the reader below that the last view has been withdrawn.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::vector<std::uint32_t>* current = nullptr;
        for (int step = 1; step <= kSteps; ++step) {
            // One step stands for one record of 7 words, 28 bytes, and every word holds the step
            // number. The last word of a view therefore equals its record count. It is built
            // outside the lock to keep the locked part short.
            auto* grown = new std::vector<std::uint32_t>(std::size_t(step) * 7, std::uint32_t(step));
            ms.m_csView.Lock();
            delete current; // the old view is gone once the lock is held
            current = grown;
            ms.SetViewPointer(0, 0, UINT(step), reinterpret_cast<BYTE*>(grown->data()));
            ms.m_csView.Unlock();
        }
        ms.m_csView.Lock();
        // The view is withdrawn under the same lock that covers the delete, so a reader finds
        // either valid memory or null.
        ms.SetViewPointer(0, 0, 0, nullptr);
        delete current;
        ms.m_csView.Unlock();
        done = true;
    });
    int reads = 0;
    // The second condition makes at least one pass even if the writer has finished before the loop
    // starts.
    while (!done || reads == 0) {
        // Held to the end of the pass: view, count and the read through them must belong to the
        // same step.
        CSingleLock lock(&ms.m_csView, TRUE);
        const BYTE* view = ms.GetLiveView(0, 0);
        const UINT count = ms.GetLiveCount(0, 0);
        if (view) {
            std::uint32_t last;
            // The last word of the last record: with 3 records it starts at 3 * 28 - 4 = 80. A
            // count from another step would give a different number or read past the end.
            std::memcpy(&last, view + (std::size_t(count) * 28 - 4), 4);
            ASSERT_EQ(last, count);
        }
        ++reads;
    }
    // After the join the writer's final withdrawal is certain to have happened.
    writer.join();
    EXPECT_EQ(ms.GetLiveView(0, 0), nullptr);
}

// With usage 2 port B is recorded as a copy of A that keeps its own insertion part, the same rule
// CBaseDataThread::InitData applies. The frames 4 and 1 and the defect 7 show which port each
// field came from.
TEST(SetupHistory, PortBUnderUsageTwoIsRecordedWithPortASetup) {
    Recording r;
    r.ms.m_bCanals = 2;
    r.ms.m_CanalData[0] = PortSetup(4);
    r.ms.m_CanalData[1] = PortSetup(1);
    r.ms.m_CanalData[1].ins.usDefect = 7;
    r.ms.SetMSCurrentSec(9);
    r.ms.AddSCD(1, true);
    const fixture::Bytes file = r.folder.Read("BCanalSetup.ini");
    ASSERT_EQ(file.size(), 148u);
    EXPECT_EQ(file[0], 9);
    EXPECT_EQ(file[10], 4); // A's frame structure
    EXPECT_EQ(file[20], 7); // B's own defect insertion
}
