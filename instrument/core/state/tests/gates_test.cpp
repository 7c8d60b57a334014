/*
 * Sets up measurement states and compares the answers of the window gates with expected strings of
 * 0 and 1. Gates asks the twelve gates in a fixed order, and the table rows spell their answers in
 * that same order. The other tests cover what the table cannot: a mode owner that is a different
 * object from the one asked, and stored sessions whose record files are written to a card folder
 * and loaded before the gates are asked.
 */
#include "globals_host.h"

#include "CL.h"
#include "VoiceStore.h"

#include <platform/paths.h>

#include <cstring>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include <string>

namespace {

// One state and its twelve answers. Here acquisition goes to m_FTDIOpen and locked to
// m_SetupLocked, and canals is set in the host and the source alike.
struct Row {
    const char* name;
    BYTE kind, recording, acquisition, locked, mode;
    bool portsOn, held, pulse;
    BYTE canals;
    const char16_t* sessionFolder;
    const char16_t* archiveFolder;
    // ViewCycle ABCD SISA Plug MP SendErrors Distortion Impuls Jitter SinMic Table Process
    const char* gates;
};

// Neighbouring rows differ in few fields to isolate one rule. The two "held" rows differ only in
// the pulse, and only the eighth character, the impulse gate, changes from 0 to 1. The two kind 7
// rows differ only in m_Recording, and again just that character changes.
const Row kRows[] = {
    {"recording starts", 3, 1, 1, 0, 1, true, false, false, 3, u"", u"", "000000000000"},
    {"live statistics", 3, 0, 1, 0, 1, true, false, false, 3, u"", u"", "111110011100"},
    {"recording, views exist", 3, 2, 1, 0, 1, false, false, false, 3, u"", u"", "000110011011"},
    {"held without pulse", 0, 0, 1, 0, 1, true, true, false, 3, u"", u"", "111000001100"},
    {"held with pulse", 0, 0, 1, 0, 1, true, true, true, 3, u"", u"", "111000011100"},
    {"A_E without recording", 7, 0, 1, 0, 1, true, false, false, 3, u"", u"", "000111011000"},
    {"A_E recording", 7, 2, 1, 0, 1, true, false, false, 3, u"", u"", "000111001000"},
    {"A_F", 9, 0, 1, 0, 1, true, false, false, 3, u"", u"", "000000011000"},
    {"A_F without acquisition", 9, 0, 0, 0, 1, true, false, false, 3, u"", u"", "000000000000"},
    {"A_N held with pulse", 6, 0, 1, 0, 1, true, true, true, 3, u"", u"", "000000000000"},
    {"delay with imitation", 2, 0, 1, 0, 1, true, false, false, 3, u"", u"", "000100110100"},
    {"MTJ recording", 4, 2, 1, 0, 1, false, false, false, 3, u"", u"", "000010011000"},
    {"set-up locked", 3, 0, 1, 1, 1, true, false, false, 3, u"", u"", "100000011000"},
    {"channel B only", 3, 0, 1, 0, 1, true, false, false, 1, u"", u"", "111110001100"},
    {"stored, no folder", 3, 0, 0, 0, 4, true, false, false, 3, u"", u"", "000000000000"},
    {"stored session", 3, 0, 0, 0, 4, true, false, false, 3, u"\\S\\", u"", "000000000011"},
    {"archive variant", 3, 0, 0, 0, 12, true, false, false, 3, u"", u"\\A\\", "000000000011"},
};

// The order of this list is the meaning of the gates strings; moving an entry means rewriting
// every row and the two indices used in TruthTable.
std::string Gates(CGlobals& g) {
    const bool answers[] = {g.ViewCycleIsPossible(),  g.TestABCDIsPossible(), g.TestSISAIsPossible(),
                            g.PlugDlgIsPossible(),    g.MPDlgIsPossible(),    g.SendErrorsDlgIsPossible(),
                            g.DistortionIsPossible(), g.ImpulsIsPossible(),   g.JitterIsPossible(),
                            g.SinMicDynIsPossible(),  g.TableIsPossible(),    g.ProcessIsPossible()};
    std::string s;
    for (bool a : answers)
        s += a ? '1' : '0';
    return s;
}

TEST(WindowGates, TruthTable) {
    for (const Row& r : kRows) {
        // A new host for each row keeps one state from leaking into the next.
        GlobalsHost h;
        CStopFrame sf;
        h.g.m_pStopFrame = &sf;
        h.Kind(r.kind);
        h.g.m_Recording = r.recording;
        h.g.m_FTDIOpen = r.acquisition;
        h.g.m_SetupLocked = r.locked;
        h.g.m_Mode = r.mode;
        h.host.bCanals = r.canals;
        h.source.m_bCanals = r.canals;
        for (tagCanalData& cd : h.source.m_CanalData) {
            cd.usON = r.portsOn;
            // Non-zero for all rows, so the voice-channel gate's channel test depends on portsOn
            // alone.
            cd.usCycleStr = 4;
        }
        if (r.held) {
            tagSTOPFRAME_HeaderS header{};
            header.iSec = 5;
            sf.StartStopFrame(&header);
        }
        if (r.pulse) {
            std::vector<BYTE> result(SF_PULSE_RESULT_BYTES + SF_PULSE_POINTS_BYTES);
            const std::uint32_t mark = SF_PULSE_RESULT_BYTES;
            // Result and points lie in one buffer, as in the stop frame. The four bytes at 132
            // hold 140, the distance from the start of the result to the points behind it.
            std::memcpy(result.data() + 132, &mark, 4);
            std::vector<WORD> samples(SF_PULSE_SAMPLES);
            sf.AddPulseData(reinterpret_cast<const tagADCResult*>(result.data()), samples.data());
        }
        h.g.m_SessionFolder = r.sessionFolder;
        if (*r.archiveFolder) h.g.m_ArchiveFolders.Add(CString(r.archiveFolder));
        EXPECT_EQ(Gates(h.g), r.gates) << r.name;
        // The combined gate must be the "or" of the last two characters, table and process.
        EXPECT_EQ(h.g.TableOrProcessIsPossible(), r.gates[10] == '1' || r.gates[11] == '1') << r.name;
    }
}

TEST(WindowGates, TheOwnersModeAndStopFrameDecide) {
    GlobalsHost owner;
    GlobalsHost h;
    CStopFrame sf;
    tagSTOPFRAME_HeaderS header{};
    header.iSec = 9;
    sf.StartStopFrame(&header);
    // The asking object has no stop frame of its own, so the two refusals below can only come from
    // the owner's frame. The impulse gate refuses because that frame holds no pulse.
    owner.g.m_pStopFrame = &sf; // held by the owner only
    h.g.m_pModeOwner = &owner.g;
    h.Kind(0);
    owner.Kind(0);
    h.g.m_FTDIOpen = 1;
    for (tagCanalData& cd : h.source.m_CanalData)
        cd.usON = 1;
    EXPECT_FALSE(h.g.PlugDlgIsPossible());
    EXPECT_FALSE(h.g.ImpulsIsPossible());
    // Taking the frame away from the owner is enough to open the dialog; nothing in the asking
    // object has changed.
    owner.g.m_pStopFrame = nullptr;
    EXPECT_TRUE(h.g.PlugDlgIsPossible());
    owner.Kind(9); // the owner measures A_F: the pulse window follows A
    EXPECT_TRUE(h.g.ImpulsIsPossible());
}

// A stored session opens the pulse, jitter and voice-channel windows by the
// records its files hold: snapshots or short speech-quality results for the
// voice channel.
TEST(WindowGates, StoredSessionsOpenByTheirRecords) {
    // The counts say how many records each file gets; the string holds just the impulse, jitter
    // and voice-channel answers.
    struct Case {
        const char* name;
        int snapshots, results, pulses, jitters;
        const char* gates; // Impuls Jitter SinMic
    } cases[] = {
        {"nothing stored", 0, 0, 0, 0, "000"},
        {"pulse shots", 0, 0, 2, 0, "100"},
        {"jitter shots", 0, 0, 0, 1, "010"},
        {"voice snapshots", 1, 0, 0, 0, "001"},
        {"speech-quality results only", 0, 2, 0, 0, "001"},
        {"everything", 2, 1, 1, 3, "111"},
    };
    for (const Case& c : cases) {
        GlobalsHost h;
        CSpectrSgn voice;
        voice.m_pMode = &h.g.m_Mode;
        h.g.m_pSpectrSgn = &voice;
        h.Kind(3);
        h.g.m_Mode = 4;
        h.roots.CreateCard();
        const CString folder(u"\\SD_CARD\\S\\");
        h.g.m_SessionFolder = folder;
        CL::MyCreateDirectory(folder);
        // Writes a file as a four-byte record count followed by that many zeroed records, so two
        // pulse shots take 4 + 2 * record length bytes. Only the count matters to the gates.
        const auto write = [&](const char16_t* name, int count, int recordSize) {
            std::vector<char> bytes(4 + size_t(count) * size_t(recordSize), 0);
            std::memcpy(bytes.data(), &count, 4);
            std::ofstream(q5::MapPath(std::u16string_view((folder + name).GetString())), std::ios::binary)
                .write(bytes.data(), std::streamsize(bytes.size()));
        };
        // A count of 0 writes no file at all, so these cases also check that a missing file counts
        // as having no records.
        if (c.snapshots)
            write(u"SpectrSgn.dat", c.snapshots, CSpectrSgn::kRecordSize);
        if (c.results)
            write(u"P862.dat", c.results, int(sizeof(tagP862_SHORTRESULT)));
        if (c.pulses)
            write(u"PULSE.dat", c.pulses, h.g.m_pPulseFile->GetRecordLengthSt());
        if (c.jitters)
            write(u"JITTER.dat", c.jitters, h.g.m_pJitterFile->GetRecordLengthSt());
        // The files have to exist before this point, as the gates ask the loaded objects for their
        // counts and not the folder.
        voice.LoadSavedSpectr(folder);
        h.g.m_pPulseFile->OpenStaticForView(folder + u"PULSE.dat");
        h.g.m_pJitterFile->OpenStaticForView(folder + u"JITTER.dat");
        const std::string answers = std::string(h.g.ImpulsIsPossible() ? "1" : "0") +
                                    (h.g.JitterIsPossible() ? "1" : "0") + (h.g.SinMicDynIsPossible() ? "1" : "0");
        EXPECT_EQ(answers, c.gates) << c.name;
        h.g.m_pPulseFile->CloseStatic();
        h.g.m_pJitterFile->CloseStatic();
        // voice is declared after the host and so is destroyed before it; clearing the pointer
        // keeps the host from holding the address of a dead object.
        h.g.m_pSpectrSgn = nullptr;
    }
}

} // namespace
