// The cable-analysis set-up: what shows and what may be changed by kind and
// state, the gain and velocity rules, the warnings of limits in the wrong
// order, and what saving does live (against the acquisition thread's queue,
// with the real generator conversion) and in a stored session.
#include "AnalogSetup.h"

#include "Address.h"
#include "AnalogSetupResources.h"
#include "ArchiveResources.h"
#include "CL.h"
#include "DataD.h"
#include "E1Data.h"
#include "EditFloat.h"
#include "EngineMessages.h"
#include "FFT.h"
#include "Gauge.h"
#include "QentisFixture.h"
#include "ViewDir.h"
#include "VoiceCableResources.h"

#include <platform/dialog.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {
using namespace qentis_test;

// Makes the dialog's OnOK and PreTranslateMessage callable from a test and reads its controls by
// ID. The helpers use the control without a null check, so an ID must belong to the template.
class TestSetup : public CAnalogSetup {
public:
    using CAnalogSetup::OnOK;
    using CAnalogSetup::PreTranslateMessage;
    // IsWindowVisible is also false when a parent is hidden, so this tells something only after
    // Open has shown the dialog.
    bool Shown(UINT id) { return GetDlgItem(int(id))->IsWindowVisible() != FALSE; }
    bool Enabled(UINT id) { return GetDlgItem(int(id))->IsWindowEnabled() != FALSE; }
    // A field that FieldAt gives as null counts as not shown, and in FieldEnabled as not enabled;
    // this lets a loop run over all the field numbers.
    bool FieldShown(int i) { return FieldAt(i) && FieldAt(i)->IsWindowVisible(); }
    bool FieldEnabled(int i) { return FieldAt(i) && FieldAt(i)->IsWindowEnabled(); }
    CString Text(UINT id) {
        CString t;
        GetDlgItem(int(id))->GetWindowText(t);
        return t;
    }
    CComboBox& Combo(UINT id) { return *static_cast<CComboBox*>(GetDlgItem(int(id))); }
    CButton& Box(UINT id) { return *static_cast<CButton*>(GetDlgItem(int(id))); }
    // The notification alone would not change the check mark, so the box is toggled first and the
    // dialog then told as if by the user. SendMessage returns after the handler has run, so the
    // result can be checked at once.
    void Click(UINT id) {
        CButton& b = Box(id);
        b.SetCheck(b.GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b.m_hWnd));
    }
};

// Opens the set-up on one of two sources. Live points the dialog at the record `live` and the
// generator block `out`; Stored writes an Analog.ini and lets `sp` read it. A test picks the
// source first, then calls Open, and compares the record, the file, the queue and the history with
// what they were.
class AnalogSetupTest : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        // The resources belong to the process, so they are registered by the first test only; the
        // rest of SetUp is repeated for each one.
        static bool registered = false;
        if (!registered) {
            q5host::RegisterAnalogSetupResources();
            q5host::RegisterVoiceCableResources();
            q5host::RegisterArchiveResources();
            registered = true;
        }
        roots.CreateCard();
        CL::MyCreateDirectory(CAddress::KORVANE_FOLDER());
        g->m_pASetup = &live;
        g->m_pDistortionOut = &out;
        g->m_pHostState = &host;
        // The block gets a recognisable filling, so that OutUntouched can tell whether the
        // generator processing has written to it.
        std::memset(&out, 0xAB, sizeof out);
        live = Setup(6);
        // The generator starts switched off but with a frequency and levels set, so a test that
        // turns it on changes only what it names.
        source.m_TwoCanalData.dist.uDACType = CAnalogSetup::kGeneratorOff;
        source.m_TwoCanalData.dist.iSinLevel = -100;
        source.m_TwoCanalData.dist.uSinFreq = 10240;
        source.m_TwoCanalData.dist.iNoiseLevel = -50;
    }
    void TearDown() override {
        // The hook goes first because its lambda refers to local variables of the test that has
        // just ended. The dialog is closed next, while the globals it points to still exist; the
        // base class destroys them.
        q5::ui::SetModalHook(nullptr);
        Close();
        TakeCommands();  // the queued copies are freed with the fixture's
        QentisTest::TearDown();
    }
    // A record with its limits in the right order. Limits are in hundredths, so iAttenMax 4000 is
    // 40.00. The field iL has two uses: the velocity in kind 10 (100 here) and the upper level
    // limit in the others (500). The spare byte 0x5A shows whether saving keeps bytes that the
    // dialog does not edit.
    static tagASetupStruct Setup(int kind) {
        tagASetupStruct s{};
        s.sRegKind = std::int16_t(kind);
        s.sLast = 15;
        s.iGain = kind == 10 ? -8 : 0;
        s.iRange = 2;
        s.bNorms = 1;
        s.bSpare = 0x5A;
        s.iL = kind == 10 ? 100 : 500;
        s.iLevelMin = -500;
        s.iFreqMax = 9999999;
        s.iFreqMin = 0;
        s.iAttenMax = 4000;
        s.iAttenMin = 100;
        s.iProtMax = 9999;
        s.iProtMin = 2000;
        return s;
    }
    // Puts the kind both in the registration and in the record, and sets mode 1. The record's
    // other values stay as the test left them, so `live` has to be filled with the values for that
    // kind beforehand.
    void Live(int kind, bool recording = false) {
        reg.bRegKind = BYTE(kind);
        live.sRegKind = std::int16_t(kind);
        g->m_Mode = 1;
        g->m_Recording = recording ? 1 : 0;
    }
    // A stored session whose "Analog.ini" holds `bytes`.
    void Stored(const void* bytes, UINT size) {
        // The size is the caller's choice, so a file of the wrong length can be stored too. The
        // file must be there before LoadASetup reads it, and the mode must be 4 before Open for
        // the dialog to work on the session instead of the live record.
        folder = CAddress::KORVANE_FOLDER() + u"\\DATA\\A1\\";
        CL::MyCreateDirectory(folder);
        ASSERT_TRUE(CL::SaveIniFileFullFN(folder + u"Analog.ini", bytes, size));
        g->m_Mode = 4;
        g->m_SessionFolder = folder;
        sp.LoadASetup(folder);
        g->m_pSpAnalog = &sp;
    }
    // Translates the device path to the real one before reading. A file that cannot be opened
    // gives an empty vector, which is why callers check the size before comparing bytes.
    std::vector<char> FileBytes(const CString& path) {
        std::ifstream f(q5::MapPath(std::u16string_view(path.GetString(), std::size_t(path.GetLength()))),
                        std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(f), {});
    }
    void WriteDefault(const char* text) {
        const std::string t(text);
        ASSERT_TRUE(CL::SaveIniFileFullFN(CDataD::thDEF_INI_FILENAME(0), t.data(), UINT(t.size())));
    }
    // Removing a file that does not exist is no error here, so tests may call this without knowing
    // whether the defaults were written.
    static void RemoveDefault() {
        const CString ini = CDataD::thDEF_INI_FILENAME(0);
        std::filesystem::remove(q5::MapPath(std::u16string_view(ini.GetString(), std::size_t(ini.GetLength()))));
    }
    // Destroys the previous dialog first, so a reference from an earlier Open must not be used
    // after this call. The window is modeless: the test goes on while it is open and calls its
    // handlers directly. Anything the dialog reads on opening, such as the defaults file or the
    // mode, has to be set before.
    TestSetup& Open() {
        Close();
        w = std::make_unique<TestSetup>();
        w->m_pGlobals = g.get();
        EXPECT_TRUE(w->Create(CAnalogSetup::IDD));
        w->ShowWindow(SW_SHOW);
        return *w;
    }
    // After an OK the window may already be gone while the object still lives, so the handle is
    // tested before DestroyWindow.
    void Close() {
        if (w && w->m_hWnd)
            w->DestroyWindow();
        w.reset();
    }
    static std::vector<UINT> Messages(const std::vector<Posted>& sent) {
        std::vector<UINT> m;
        for (const Posted& p : sent)
            m.push_back(p.message);
        return m;
    }
    // True while each byte still has the filling from SetUp; a single byte written by the
    // generator processing makes it false.
    bool OutUntouched() const {
        const auto* b = reinterpret_cast<const BYTE*>(&out);
        return std::all_of(b, b + sizeof out, [](BYTE v) { return v == 0xAB; });
    }

    tagASetupStruct live{};
    tagDistortionStructOut out{};
    CSpAnalog sp;
    CString folder;
    std::unique_ptr<TestSetup> w;
};

using S = CAnalogSetup;

TEST_F(AnalogSetupTest, WhatShowsAndWhatMayBeChangedByKindStateAndExtendedBounds) {
    // Each row gives a state in its first five values and the expected picture in the others. For
    // example, the second row is kind 6, live, extended bounds, norms off: the level limit
    // disappears, but the norms box stays, and the range can now be changed.
    struct Row {
        int kind;
        bool stored, recording, extended, norms;
        // shown
        bool headers, levelMax, levelMin, attenRow, normsBox, velocity, generator, adRows, afRow, gauge;
        // enabled
        bool gain, plug, range, genFields;
    } rows[] = {
        // kind st rec ext nrm | hdr lmax lmin att box vel gen ad af gauge | gain plug range genf
        {6, false, false, false, true, true, true, false, false, true, false, false, false, false, false,
         true, true, false, false},
        {6, false, false, true, false, false, false, false, false, true, false, false, false, false, false,
         true, true, true, true},
        {7, false, false, true, true, true, true, true, false, true, false, false, false, false, false,
         true, false, false, false},
        {8, false, false, false, true, true, false, false, true, true, false, true, true, false, false,
         true, true, false, false},
        {8, false, false, true, true, true, false, false, true, true, false, true, true, false, false,
         true, true, true, true},
        {8, false, true, true, true, true, false, false, true, true, false, true, true, false, false,
         false, false, false, false},
        {8, true, false, true, true, true, false, false, true, true, false, true, true, false, false,
         false, false, false, false},
        {9, false, false, false, false, false, false, false, false, false, false, true, false, true, true,
         true, true, false, false},
        {9, false, false, true, false, false, false, false, false, false, false, true, false, true, true,
         true, true, true, true},
        {10, false, false, false, false, false, false, false, false, false, true, false, false, false, true,
         true, false, true, true},
        {10, true, false, false, false, false, false, false, false, false, true, false, false, false, true,
         false, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << r.kind << (r.stored ? " stored" : "")
                                        << (r.recording ? " recording" : "") << (r.extended ? " extended" : ""));
        // The file outlives a row, so a row without extended bounds must remove what an earlier
        // one wrote. Both happen before Open.
        if (r.extended) {
            WriteDefault("ExtBound=yes\r\n");
        } else {
            RemoveDefault();
        }
        tagASetupStruct s = Setup(r.kind);
        s.bNorms = r.norms ? 1 : 0;
        if (r.stored) {
            Stored(&s, sizeof s);
        } else {
            live = s;
            Live(r.kind, r.recording);
        }
        TestSetup& d = Open();
        EXPECT_EQ(d.Kind(), r.kind);
        EXPECT_EQ(d.ExtendedBounds(), r.extended);
        EXPECT_EQ(d.Text(S::IDC_TITLE), CString(CDataD::thAllRegBg(r.kind)));
        // The same combo box serves two quantities: in kind 10 it chooses a pulse width, elsewhere
        // a frequency range, and only its label tells them apart.
        EXPECT_EQ(d.Text(S::IDC_RANGE_LABEL), CString(r.kind == 10 ? u"Импульс, нс" : u"Диапазон, МГц"));
        EXPECT_TRUE(d.Shown(S::IDC_RANGE));
        EXPECT_EQ(d.Shown(S::IDC_UPPER), r.headers);
        EXPECT_EQ(d.Shown(S::IDC_LOWER), r.headers);
        EXPECT_EQ(d.Shown(S::IDC_LEVEL), r.levelMax);
        EXPECT_EQ(d.FieldShown(S::kLevelMax), r.levelMax);
        EXPECT_EQ(d.FieldShown(S::kLevelMin), r.levelMin);
        for (UINT id : {S::IDC_FREQ, S::IDC_ATTEN, S::IDC_PROT})
            EXPECT_EQ(d.Shown(id), r.attenRow) << id;
        for (int f : {S::kFreqMax, S::kFreqMin, S::kAttenMax, S::kAttenMin, S::kProtMax, S::kProtMin})
            EXPECT_EQ(d.FieldShown(f), r.attenRow) << f;
        EXPECT_EQ(d.Shown(S::IDC_NORMS), r.normsBox);
        EXPECT_EQ(d.Shown(S::IDC_VELOCITY), r.velocity);
        EXPECT_EQ(d.FieldShown(S::kVelocity), r.velocity);
        EXPECT_EQ(d.Shown(S::IDC_GENERATOR), r.generator);
        EXPECT_EQ(d.Shown(S::IDC_AD_FREQ), r.adRows);
        EXPECT_EQ(d.FieldShown(S::kADLevel), r.adRows);
        EXPECT_EQ(d.Shown(S::IDC_AF_LEVEL), r.afRow);
        EXPECT_EQ(d.FieldShown(S::kAFLevel), r.afRow);
        EXPECT_EQ(d.Shown(S::IDC_GAUGE), r.gauge);
        // The button's text is compared only where it shows: masks in kind 9, a template in kind
        // 10.
        if (r.gauge) {
            EXPECT_EQ(d.Text(S::IDC_GAUGE), CString(r.kind == 9 ? u"Маски" : u"Шаблон"));
        }
        EXPECT_EQ(d.Enabled(S::IDC_GAIN), r.gain);
        EXPECT_EQ(d.Enabled(S::IDC_AVERAGE), r.gain);
        EXPECT_EQ(d.Enabled(S::IDC_GENERATOR), r.gain);
        EXPECT_EQ(d.Enabled(S::IDC_PLUG), r.plug);
        EXPECT_EQ(d.Enabled(S::IDC_RANGE), r.range);
        // Whether a field is enabled is checked apart from whether it shows. In kind 6 with
        // extended bounds these fields are enabled although their rows are hidden.
        for (int f : {S::kADFreq, S::kADLevel, S::kAFLevel})
            EXPECT_EQ(d.FieldEnabled(f), r.genFields) << f;
        // The limit fields are always enabled.
        EXPECT_TRUE(d.FieldEnabled(S::kAttenMin));
        // GetData returns true while the controls still agree with the record. A control that
        // altered a value merely by being filled would make this false and turn a plain OK into a
        // save.
        EXPECT_TRUE(d.GetData()) << "opening changes nothing";
    }
    // "Нормы" re-evaluates what shows.
    RemoveDefault();
    live = Setup(8);
    Live(8);
    TestSetup& d = Open();
    // Setup has the norms on, so this click turns them off: the attenuation row goes, and GetData
    // reports a change.
    d.Click(S::IDC_NORMS);
    EXPECT_FALSE(d.Shown(S::IDC_ATTEN));
    EXPECT_FALSE(d.FieldShown(S::kAttenMax));
    EXPECT_FALSE(d.GetData());
    EXPECT_EQ(d.EditedSetup().bNorms, 0);
}

// "ExtBound" is the value after "=" as written: a blank before the letter
// makes it some other value, not "Y".
TEST_F(AnalogSetupTest, ExtendedBoundsTakeTheValueAsWrittenAfterTheEqualsSign) {
    // The cases fix how the line is read. Tabs before the name and before the sign are accepted
    // and "yes" counts by its first letter, but a blank after the sign does not. A name and its
    // sign on separate lines do not belong together, and a longer name that merely ends in
    // ExtBound is another entry.
    const std::pair<const char*, bool> cases[] = {
        {"ExtBound=Y\r\n", true},        {"ExtBound=yes\r\n", true},   {"ExtBound = Y\r\n", false},
        {"ExtBound=  Y\r\n", false},     {"ExtBound=N\r\n", false},    {"\tExtBound\t=Y", true},
        {"ExtBound\r\n=Y\r\n", false}, {"NoExtBound=Y\r\n", false},
    };
    for (const auto& [text, extended] : cases) {
        WriteDefault(text);
        Live(8);
        TestSetup& d = Open();
        EXPECT_EQ(d.ExtendedBounds(), extended) << text;
    }
}

TEST(AnalogSetupRules, GainTextsCodesAndTheEntryOfAStoredCode) {
    EXPECT_EQ(S::GainCount(6), 6);
    EXPECT_EQ(S::GainCount(10), 7);
    // The text has the opposite sign of the code: entry 3 reads +20 and stands for the code -20.
    EXPECT_EQ(S::GainText(8, 3), CString(u"+20"));
    EXPECT_EQ(S::GainText(10, 0), CString(u" +6"));
    // These results fit one rule: take the first entry whose code is not above the given one, and
    // entry 0 if there is none. In kind 6 the code 5 passes over 12 and stops at 0, which is index
    // 1; 40 already stops at 12, index 0; -99 lies below all the codes and falls back to index 0.
    const struct {
        int kind, code, index;
    } rows[] = {
        {6, 12, 0},  {6, 0, 1},   {6, -40, 5},  {6, 5, 1},    {6, -15, 3},  {6, 40, 0},
        {6, -99, 0}, {10, -6, 0}, {10, -12, 6}, {10, -9, 3},  {10, 0, 0},   {10, -13, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(S::GainIndexOf(r.kind, r.code), r.index) << r.kind << " " << r.code;
    }
    // Going from entry to code and back must give the same entry, otherwise opening the dialog
    // would select a gain other than the one saved.
    for (int kind : {6, 10})
        for (int i = 0; i < S::GainCount(kind); ++i)
            EXPECT_EQ(S::GainIndexOf(kind, S::GainCode(kind, i)), i);
    EXPECT_EQ(S::GainCode(6, -1), 12) << "no selection counts as the first entry";
}

TEST(AnalogSetupRules, RangeTextsAreFourTenthsOfTheSamplingFrequencyOrThePulseWidth) {
    // Rate code 0 samples at 81,920 kHz, and four tenths of that are 32.768 MHz; each further
    // entry halves it. The leading blanks are part of the texts and of the comparison.
    const char16_t* mhz[] = {u"32.768", u"16.384", u" 8.192", u" 4.096"};
    const char16_t* ns[] = {u" 12", u" 25", u" 50", u"100"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(S::RangeText(8, i), CString(mhz[i]));
        EXPECT_EQ(S::RangeText(10, i), CString(ns[i]));
    }
    // An index behind the last entry gives an empty text.
    EXPECT_TRUE(S::RangeText(8, 4).IsEmpty());
}

TEST(AnalogSetupRules, ConsistencyTextNamesEachPairInTheWrongOrder) {
    // In a zeroed record each pair is equal and therefore in order, so just the pairs set below
    // can be named.
    tagASetupStruct s{};
    s.iL = 100;
    s.iLevelMin = 200;
    EXPECT_EQ(S::ConsistencyText(7, s), CString(u"Макс.Уровань < Миним.Уровань\n"));
    EXPECT_TRUE(S::ConsistencyText(6, s).IsEmpty()) << "the level pair counts only in A_E";
    // The upper frequency and protection limits are still 0, so a lower limit of 1 or 3 is already
    // in the wrong order.
    s.iFreqMin = 1;
    s.iAttenMin = 5;
    s.iAttenMax = 5;  // equal limits are in order
    s.iProtMin = 3;
    EXPECT_EQ(S::ConsistencyText(7, s), CString(u"Макс.Уровань < Миним.Уровань\nМакс.Частота < Миним.Частота\n"
                                                u"Макс.Защищенность < Миним.Защищенность\n"));
    // One more than the upper limit of 5 adds the attenuation line. The level pair is still
    // reversed, but kind 8 does not report it.
    s.iAttenMin = 6;
    EXPECT_EQ(S::ConsistencyText(8, s), CString(u"Макс.Частота < Миним.Частота\nМакс.Затухание < Миним.Затухание\n"
                                                u"Макс.Защищенность < Миним.Защищенность\n"));
}

TEST_F(AnalogSetupTest, GainEntryAndVelocityClampReachTheRecordAndTheField) {
    live = Setup(10);
    // Code -9 is entry 3 of kind 10's list, which the selection below confirms.
    live.iGain = -9;
    Live(10);
    TestSetup& d = Open();
    EXPECT_EQ(d.Combo(S::IDC_GAIN).GetCount(), 7);
    EXPECT_EQ(d.Combo(S::IDC_GAIN).GetCurSel(), 3);
    // Chosen once before the loop and checked after it: the velocity corrections must not disturb
    // the gain that was picked.
    d.Combo(S::IDC_GAIN).SetCurSel(6);
    // The velocity is held between 50 and 150: 30 becomes 50, 200 becomes 150, and 120 stays.
    // GetData puts the corrected number both in the edited record and back in the field, so the
    // user sees what will be saved.
    for (const auto& [typed, kept] : {std::pair{30, 50}, {200, 150}, {120, 120}, {0, 50}}) {
        d.FieldAt(S::kVelocity)->SetData(typed);
        d.GetData();
        EXPECT_EQ(d.EditedSetup().iL, kept) << typed;
        EXPECT_EQ(d.FieldAt(S::kVelocity)->GetData(), kept) << typed;
    }
    EXPECT_EQ(d.EditedSetup().iGain, -12);
}

TEST_F(AnalogSetupTest, AStoredVelocityOfZeroOpensAsTheLowestAndCountsAsAChange) {
    tagASetupStruct s = Setup(10);
    // Zero lies below the lowest velocity of 50. The dialog corrects it on opening, so the edited
    // record differs from the file before the user has touched anything, and GetData returns
    // false.
    s.iL = 0;
    Stored(&s, sizeof s);
    TestSetup& d = Open();
    EXPECT_FALSE(d.GetData());
    EXPECT_EQ(d.FieldAt(S::kVelocity)->GetData(), 50);
    EXPECT_EQ(d.EditedSetup().iL, 50);
}

TEST_F(AnalogSetupTest, OpeningAndOkWithoutChangesSavesAndSendsNothing) {
    Live(6);
    // With the link open a command would reach the queue, so the empty queue below really shows
    // that OK sent nothing.
    OpenLink();
    const tagASetupStruct before = live;
    TestSetup& d = Open();
    d.OnOK();
    EXPECT_TRUE(TakeCommands().empty());
    EXPECT_EQ(std::memcmp(&live, &before, sizeof live), 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

// The caption's OK as the user sees it: not drawn when the set-up opens, in
// every kind, live and recording and on a stored session, also for a gain
// code that the kind's list does not hold (the stand-in's record has 0 dB
// in the reflectometer too); drawn once the user chooses another gain, and
// an OK then stores the chosen entry's code. Nothing chosen, OK leaves the
// record's code and file as they were.
TEST_F(AnalogSetupTest, TheCaptionOkIsDrawnOnlyAfterTheUsersChangeInEveryKind) {
    RegisterHostBitmaps();
    // Several codes are missing from their kind's list and show a substitute entry: in kind 10
    // both 0 and -13 appear as +6, and in kind 8 the code 20 appears as -12. Showing a substitute
    // must not count as a change.
    const struct {
        int kind, gain;
        const char16_t* shown;
    } cases[] = {
        {6, 0, u"  0"},  {7, -20, u"+20"}, {8, 0, u"  0"},   {9, 5, u"  0"},
        {10, 0, u" +6"}, {10, -8, u" +8"}, {10, -13, u" +6"}, {8, 20, u"-12"},
    };
    for (const auto& c : cases) {
        for (const char* state : {"live", "recording", "stored"}) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", gain " << c.gain << ", " << state);
            live = Setup(c.kind);
            live.iGain = c.gain;
            // Live runs for the stored state as well; Stored then switches the mode to 4 and has
            // the last word.
            Live(c.kind, std::string(state) == "recording");
            if (std::string(state) == "stored")
                Stored(&live, sizeof live);
            const tagASetupStruct before = live;
            TestSetup& d = Open();
            // The caption is judged by its pixels on the screen, so pending painting has to be
            // finished first.
            Pump();
            CString shown;
            d.Combo(S::IDC_GAIN).GetLBText(d.Combo(S::IDC_GAIN).GetCurSel(), shown);
            EXPECT_EQ(std::u16string(shown.GetString()), c.shown);
            EXPECT_FALSE(CaptionOkDrawn(d)) << "nothing changed yet";
            d.OnOK();
            EXPECT_EQ(std::memcmp(&live, &before, sizeof live), 0);
            EXPECT_EQ(boxes.Count(), 0u);
            if (std::string(state) == "stored") {
                tagASetupStruct file{};
                ASSERT_TRUE(CL::ReadIniFileFullFN(folder + u"Analog.ini", &file, sizeof file));
                // The file must still hold the code it came with, even one that the list can only
                // show as another entry.
                EXPECT_EQ(file.iGain, c.gain);
                continue;
            }
            if (std::string(state) == "recording")
                continue;  // the gain cannot be changed while recording
            // The OK above has ended the first dialog, so the change by the user is tried on a
            // fresh one.
            TestSetup& again = Open();
            Pump();
            CComboBox& gain = again.Combo(S::IDC_GAIN);
            // Takes entry 1, or 2 where 1 is already selected, so that the choice is a real change
            // in each kind.
            const int other = gain.GetCurSel() == 1 ? 2 : 1;
            gain.SetCurSel(other);
            // Setting the selection from code sends no CBN_SELCHANGE. An empty message gives Pump
            // something to pass through the dialog before the caption is examined.
            again.PostMessage(WM_NULL);
            Pump();
            EXPECT_TRUE(CaptionOkDrawn(again)) << "the user chose another gain";
            again.OnOK();
            EXPECT_EQ(live.iGain, S::GainCode(c.kind, other));
        }
    }
}

TEST_F(AnalogSetupTest, NormsOnlyInLiveA_NUpdateTheRecordWithoutGeneratorProcessingOrHistory) {
    Live(6);
    OpenLink();
    // The history count and the generator settings are noted before the edit, so that the save can
    // be shown to leave both alone.
    const UINT history = source.GetTwoCanalDataCountByReg();
    const tagDistortionStructInn dist = source.m_TwoCanalData.dist;
    TestSetup& d = Open();
    d.FieldAt(S::kLevelMax)->SetData(-1234);
    EXPECT_FALSE(d.GetData());
    // OnSave is called directly rather than through OK, so the dialog stays open and GetData can
    // be asked again at the end.
    d.OnSave();
    EXPECT_EQ(live.iL, -1234);
    EXPECT_EQ(live.bSpare, 0x5A) << "the spare byte is kept";
    EXPECT_TRUE(OutUntouched());
    EXPECT_EQ(std::memcmp(&source.m_TwoCanalData.dist, &dist, sizeof dist), 0);
    EXPECT_EQ(source.GetTwoCanalDataCountByReg(), history);
    // InitAnalogADC still sends the generator block as it is and the ADC block.
    const std::vector<Posted> sent = TakeCommands();
    ASSERT_EQ(Messages(sent), (std::vector<UINT>{WM_FTDI_DISTORTION, WM_FTDI_ADC_CONTROL}));
    const auto* block = reinterpret_cast<const BYTE*>(sent[0].lParam);
    // The queued block has the size of `out` and still carries the filling from SetUp: it was sent
    // as it stood, without being calculated anew.
    EXPECT_TRUE(std::all_of(block, block + sizeof out, [](BYTE v) { return v == 0xAB; }));
    // Saving has made the edited values the record's own, so nothing counts as changed any more.
    EXPECT_TRUE(d.GetData());
}

TEST_F(AnalogSetupTest, ARangeChangeRunsTheGeneratorProcessingAndSetsTheAdcRate) {
    // The real generator conversion needs the FFT tables; without them the checks below would mean
    // nothing, so the test stops here.
    ASSERT_TRUE(g->m_pFFT && g->m_pFFT->IsLoadedFFT());
    // Without extended bounds the range cannot be changed in kind 6, as the first row of the table
    // above shows.
    WriteDefault("ExtBound=Y\r\n");
    Live(6);
    OpenLink();
    TestSetup& d = Open();
    // Setup has range 2, so entry 0 is a change. Its index is also the rate code expected in
    // m_ADCRate.
    d.Combo(S::IDC_RANGE).SetCurSel(0);
    d.GetData();
    d.OnSave();
    EXPECT_EQ(live.iRange, 0);
    EXPECT_EQ(g->m_ADCRate, 0);
    EXPECT_FALSE(OutUntouched());
    const std::vector<UINT> sent = Messages(TakeCommands());
    // The order matters: the generator block may go out more than once, but the ADC control must
    // be the last command.
    EXPECT_EQ(sent.back(), UINT(WM_FTDI_ADC_CONTROL));
    EXPECT_GE(std::count(sent.begin(), sent.end(), UINT(WM_FTDI_DISTORTION)), 1);
}

TEST_F(AnalogSetupTest, AnADGeneratorFrequencyAtOrAboveFourTenthsOfTheSamplingIsLowered) {
    ASSERT_TRUE(g->m_pFFT && g->m_pFFT->IsLoadedFFT());
    WriteDefault("ExtBound=Y\r\n");
    live = Setup(8);
    // Range 0 samples at 81,920 kHz, so the limit is 32,768.0 kHz. The frequency field counts
    // tenths of a kHz, which makes the limit 327680 and the 400000 typed below too high.
    live.iRange = 0;
    Live(8, true);
    // This test runs as a recording, so the live session gets a folder that exists and the source
    // is pointed at it before anything is saved.
    g->m_LiveFolder = CAddress::KORVANE_FOLDER() + u"\\DATA\\L1\\";
    CL::MyCreateDirectory(g->m_LiveFolder);
    source.m_pSavingFolder = &g->m_LiveFolder;
    OpenLink();
    const UINT history = source.GetTwoCanalDataCountByReg();
    TestSetup& d = Open();
    // In a recording the table has these controls disabled, but setting them from code works all
    // the same and takes the test to the saving rules.
    d.Box(S::IDC_GENERATOR).SetCheck(BST_CHECKED);
    d.FieldAt(S::kADFreq)->SetData(400000);  // 40000.0 kHz
    d.GetData();
    d.OnSave();
    const tagDistortionStructInn& dist = source.m_TwoCanalData.dist;
    EXPECT_EQ(dist.uDACType, S::kGeneratorAD);
    EXPECT_LE(dist.uSinFreq, 327680u);
    // The generator need not hit the limit exactly; it may come out up to 50 steps, or 5.0 kHz,
    // below it.
    EXPECT_NEAR(double(dist.uSinFreq), 327680.0, 50.0);
    // The field shows what the generator makes.
    EXPECT_EQ(std::uint32_t(d.FieldAt(S::kADFreq)->GetData()), dist.uSinFreq);
    const std::vector<Posted> sent = TakeCommands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].message, UINT(WM_FTDI_DISTORTION));
    // What was queued is a copy of the block as calculated, so it must agree with `out` byte for
    // byte.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(sent[0].lParam), &out, sizeof out), 0);
    // Recording: a set-up history record of the change.
    ASSERT_EQ(source.GetTwoCanalDataCountByReg(), history + 1);
    // The old count is the index of the record just added.
    const tagTwoCanalData& added = source.GetTwoCanalDataByReg()[history];
    EXPECT_EQ(added.bReg, 8);
    EXPECT_EQ(added.bChange, 32);
    EXPECT_EQ(added.dist.uSinFreq, dist.uSinFreq);
}

TEST_F(AnalogSetupTest, ARangeNoEntryOffersIsKeptAndLowersNothing) {
    live = Setup(8);
    live.iRange = 40;  // a rate code without a sampling frequency
    Live(8);
    // The rate is set to a known value beforehand, so that the check after saving shows it was
    // left alone.
    g->m_ADCRate = 2;
    OpenLink();
    TestSetup& d = Open();
    // No entry matches code 40, so nothing is selected. GetData must then keep 40 and not take the
    // missing selection for an entry.
    EXPECT_EQ(d.Combo(S::IDC_RANGE).GetCurSel(), CB_ERR);
    d.Box(S::IDC_GENERATOR).SetCheck(BST_CHECKED);
    d.FieldAt(S::kADFreq)->SetData(5000);
    d.GetData();
    EXPECT_EQ(d.EditedSetup().iRange, 40);
    d.OnSave();
    EXPECT_EQ(live.iRange, 40);
    EXPECT_EQ(g->m_ADCRate, 2);
    // The frequency of 500.0 kHz is kept as typed: without a sampling frequency there is no limit
    // to lower it to.
    EXPECT_EQ(source.m_TwoCanalData.dist.uSinFreq, 5000u);
    EXPECT_EQ(source.m_TwoCanalData.dist.uDACType, S::kGeneratorAD);
}

TEST_F(AnalogSetupTest, AStoredSessionWritesExactlyTheFortyEightBytesAndSendsNothing) {
    tagASetupStruct s = Setup(8);
    Stored(&s, sizeof s);
    OpenLink();
    TestSetup& d = Open();
    d.FieldAt(S::kAttenMax)->SetData(3500);
    d.OnOK();
    const std::vector<char> bytes = FileBytes(folder + u"Analog.ini");
    // The length is checked before the copy, which would otherwise read past the end of a shorter
    // file.
    ASSERT_EQ(bytes.size(), 48u);
    tagASetupStruct written{};
    std::memcpy(&written, bytes.data(), sizeof written);
    // The expected record is the stored one with this single value changed, so the comparison also
    // covers each byte that was not edited.
    s.iAttenMax = 3500;
    EXPECT_EQ(std::memcmp(&written, &s, sizeof s), 0);
    // Saving must also refresh the session object, not just the file, or windows reading from it
    // would go on using the old limit.
    tagASetupStruct reloaded{};
    sp.GetAnalogSetup(reloaded);
    EXPECT_EQ(reloaded.iAttenMax, 3500);
    EXPECT_TRUE(TakeCommands().empty());
}

// "Нет", and a box closed without an answer (as the program's end closes
// it, the box then says Cancel), keep the file; only "Да" writes.
TEST_F(AnalogSetupTest, LimitsInTheWrongOrderAskFirstAndNoKeepsEverything) {
    tagASetupStruct s = Setup(8);
    Stored(&s, sizeof s);
    int asked = 0;
    UINT message = WM_COMMAND;
    int answer = IDNO;
    // The hook runs when a modal dialog opens. It posts its answer instead of sending it, so the
    // box handles it in its own message loop. The variables are captured by reference, which lets
    // the test change the answer between openings.
    q5::ui::SetModalHook([&](HWND box, UINT templ) {
        if (templ == CMyMessageBox::IDD) {
            ++asked;
            ::PostMessage(box, message, WPARAM(message == WM_COMMAND ? answer : 0), 0);
        }
    });
    std::vector<char> bytes;
    // The first round answers No, the second closes the box with no answer. Each opens a new
    // dialog, because the edit has to start again from the unchanged file.
    for (UINT closer : {UINT(WM_COMMAND), UINT(WM_CLOSE)}) {
        message = closer;
        TestSetup& d = Open();
        d.FieldAt(S::kAttenMin)->SetData(5000);  // above the upper 40.00
        d.OnOK();
        bytes = FileBytes(folder + u"Analog.ini");
        ASSERT_EQ(bytes.size(), 48u);
        EXPECT_EQ(std::memcmp(bytes.data(), &s, sizeof s), 0) << (closer == WM_CLOSE ? "closed" : "no");
    }
    // One question for each OK; a second question in either round would show here.
    EXPECT_EQ(asked, 2);

    message = WM_COMMAND;
    answer = IDYES;
    TestSetup& again = Open();
    again.FieldAt(S::kAttenMin)->SetData(5000);
    again.OnOK();
    EXPECT_EQ(asked, 3);
    bytes = FileBytes(folder + u"Analog.ini");
    tagASetupStruct written{};
    std::memcpy(&written, bytes.data(), sizeof written);
    // After Yes the reversed limits are saved as they are, 5000 over an upper limit of 4000: the
    // question warns but corrects nothing.
    EXPECT_EQ(written.iAttenMin, 5000);
}

TEST_F(AnalogSetupTest, ARecordingStartedWhileOpenMakesOkDiscardTheEdits) {
    Live(6);
    OpenLink();
    const tagASetupStruct before = live;
    TestSetup& d = Open();
    d.FieldAt(S::kLevelMax)->SetData(-2000);
    // The recording begins between the edit and the OK. OK goes by the state at that moment, so
    // both the record and the queue stay as they were.
    g->m_Recording = 1;
    d.OnOK();
    EXPECT_EQ(std::memcmp(&live, &before, sizeof live), 0);
    EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(AnalogSetupTest, AnAnalogIniOfTheWrongSizeOpensButIsNeverWritten) {
    // The file has 30 bytes where a record has 48. The dialog then reports kind 0, and even an
    // edit followed by OK must leave these bytes alone.
    const std::vector<char> bad(30, 7);
    Stored(bad.data(), UINT(bad.size()));
    TestSetup& d = Open();
    EXPECT_EQ(d.Kind(), 0);
    d.FieldAt(S::kAttenMax)->SetData(1);
    d.OnOK();
    EXPECT_EQ(FileBytes(folder + u"Analog.ini"), bad);
}

TEST_F(AnalogSetupTest, TheButtonOpensTheMaskEditorInA_FAndTheTemplateChoiceInA_R) {
    live = Setup(9);
    Live(9);
    UINT opened = 0;
    tagGaugeLimits limits{};
    bool isGauge = false;
    // The limits are copied inside the hook because the editor exists only while OnBtnGauge runs;
    // the posted close then ends it and lets that call return.
    q5::ui::SetModalHook([&](HWND dialog, UINT templ) {
        opened = templ;
        if (auto* gauge = dynamic_cast<CGauge*>(CWnd::FromHandlePermanent(dialog))) {
            isGauge = true;
            limits = gauge->m_Limits;
        }
        ::PostMessage(dialog, WM_CLOSE, 0, 0);
    });
    TestSetup& d = Open();
    d.OnBtnGauge();
    EXPECT_EQ(opened, UINT(CGauge::IDD));
    ASSERT_TRUE(isGauge);
    EXPECT_EQ(limits.minFrequency, 40u);
    EXPECT_EQ(limits.maxFrequency, 4080u);
    EXPECT_EQ(limits.minLevel, -20);
    EXPECT_EQ(limits.maxLevel, 100);
    EXPECT_EQ(limits.decimals, 3u);
    // Once the editor has ended, the set-up must no longer hold a pointer to it.
    EXPECT_EQ(d.SubDialog(), nullptr);

    live = Setup(10);
    Live(10);
    // The size includes the terminating zero, so the path is complete whatever the array held
    // before.
    std::memcpy(host.szTemplatePath, u"\\SD_CARD\\T", sizeof(u"\\SD_CARD\\T"));
    bool isDir = false;
    BYTE kind = 0;
    UINT viewReg = 0;
    CString card;
    // Replaces the hook for the mask editor; from here on the directory browser is expected.
    q5::ui::SetModalHook([&](HWND dialog, UINT templ) {
        opened = templ;
        if (auto* dir = dynamic_cast<CViewDir*>(CWnd::FromHandlePermanent(dialog))) {
            isDir = true;
            kind = dir->m_nTemplateKind;
            viewReg = dir->m_nViewReg;
            card = dir->m_szCardName;
        }
        ::PostMessage(dialog, WM_CLOSE, 0, 0);
    });
    TestSetup& r = Open();
    r.OnBtnGauge();
    EXPECT_EQ(opened, UINT(CViewDir::IDD));
    ASSERT_TRUE(isDir);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(viewReg, 1024u);
    EXPECT_EQ(card, CString(u"\\SD_CARD\\T"));
}

TEST_F(AnalogSetupTest, ClosingWithTheMaskEditorOpenClosesItAtOnceWithoutWaiting) {
    live = Setup(9);
    Live(9);
    bool editorOpen = false;
    // The hook is installed before the dialog exists. It captures this pointer by reference and so
    // sees the value that Open assigns later.
    TestSetup* setup = nullptr;
    q5::ui::SetModalHook([&](HWND, UINT templ) {
        if (templ == CGauge::IDD) {
            editorOpen = true;
            ::PostMessage(setup->m_hWnd, WM_CLOSE, 0, 0);
        }
    });
    setup = &Open();
    // Sleeps made while opening do not count; only those during the close are examined.
    clock.m_sleeps.clear();
    setup->OnBtnGauge();
    EXPECT_TRUE(editorOpen);
    EXPECT_EQ(setup->SubDialog(), nullptr);
    // Sleeps are recorded by the test clock, so a wait of 2000 ms would leave its entry here.
    EXPECT_EQ(std::count(clock.m_sleeps.begin(), clock.m_sleeps.end(), 2000u), 0);
    // The window is gone, but the fixture still owns the object, so asking it for a field is
    // allowed and gives null.
    EXPECT_EQ(setup->FieldAt(S::kLevelMax), nullptr) << "the fields went with the close";
}

TEST_F(AnalogSetupTest, EveryShownFieldLiesInsideTheDialogBesideItsLabelInBothOrientations) {
    WriteDefault("ExtBound=Y\r\n");
    RegisterHostBitmaps();
    for (const auto& [width, height] : {std::pair{640, 480}, {480, 640}}) {
        // The size must be set before Open, so that the dialog is laid out for this orientation.
        // SetUp returns it to 640 by 480 for the next test.
        q5::SetScreenSize(width, height);
        for (int kind : {8, 9, 10}) {
            SCOPED_TRACE(testing::Message() << kind << " at " << width << "x" << height);
            live = Setup(kind);
            Live(kind);
            TestSetup& d = Open();
            d.CenterWindow();
            CRect window;
            d.GetWindowRect(&window);
            EXPECT_TRUE(window.left >= 0 && window.top >= 0 && window.right <= width && window.bottom <= height);
            CRect client;
            d.GetClientRect(&client);
            for (int i = 0; i < S::kFieldCount; ++i) {
                if (!d.FieldShown(i))
                    continue;
                CRect field, label;
                d.FieldAt(i)->GetWindowRect(&field);
                // Window rectangles are in screen coordinates; the field and its label are both
                // converted so that they can be compared with the client area and with each other.
                d.ScreenToClient(&field);
                d.GetDlgItem(int(S::kFields[i].label))->GetWindowRect(&label);
                d.ScreenToClient(&label);
                EXPECT_TRUE(field.left >= 0 && field.right <= client.right && field.bottom <= client.bottom) << i;
                EXPECT_GE(field.left, label.right) << i;
                // Together with the line above this means beside and not below: the field starts
                // to the right of the label, and its top lies above the label's lower edge.
                EXPECT_LT(field.top, label.bottom) << i;
            }
            // Pictures are saved only when this variable names a folder, for instance as
            // analog_setup_8_640.png. The checks do not depend on them.
            if (const char* dir = std::getenv("Q5_SHOT_DIR")) {
                d.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
                Pump();
                q5::ui::SaveScreenPng(std::string(dir) + "/analog_setup_" + std::to_string(kind) + "_" +
                                      std::to_string(width) + ".png");
            }
        }
    }
}

} // namespace

namespace {

// Every label that shows is as wide as its text in its own font, and no
// field covers it: kinds 6 to 10 with the norms on and the extended bounds.
TEST_F(AnalogSetupTest, EveryLabelShownFitsItsTextAndNoFieldCoversIt) {
    WriteDefault("ExtBound=yes\r\n");
    const UINT labels[] = {S::IDC_TITLE, S::IDC_RANGE_LABEL, S::IDC_UPPER, S::IDC_LOWER, S::IDC_LEVEL,
                           S::IDC_VELOCITY, S::IDC_FREQ, S::IDC_ATTEN, S::IDC_PROT, S::IDC_AD_FREQ,
                           S::IDC_AF_LEVEL, S::IDC_AD_LEVEL};
    for (int kind = 6; kind <= 10; ++kind) {
        live = Setup(kind);
        Live(kind);
        TestSetup& d = Open();
        // Brings labels and fields into the dialog's client coordinates, since they are
        // intersected further down.
        const auto rectOf = [&](CWnd* w) {
            CRect r;
            w->GetWindowRect(&r);
            d.ScreenToClient(&r);
            return r;
        };
        for (UINT id : labels) {
            CWnd* label = d.GetDlgItem(int(id));
            if (!label || !label->IsWindowVisible())
                continue;
            CString text;
            label->GetWindowText(text);
            const CRect r = rectOf(label);
            CClientDC dc(label);
            // A fresh device context measures with its default font, so the label's own has to be
            // selected. It is put back before the context is released.
            CFont* old = dc.SelectObject(label->GetFont());
            // The widest line of the text.
            int widest = 0;
            // Cuts the text at line feeds. For "ab", a line feed and "cd" it measures positions 0
            // to 2, then 3 to 5, and stops at 6. An empty text passes once with width 0.
            for (int start = 0; start <= text.GetLength();) {
                int end = text.Find(u'\n', start);
                if (end < 0)
                    end = text.GetLength();
                widest = std::max(widest, int(dc.GetTextExtent(text.Mid(start, end - start)).cx));
                start = end + 1;
            }
            dc.SelectObject(old);
            EXPECT_GE(r.Width(), widest) << "kind " << kind << " " << q5::ToUtf8(std::u16string(text.GetString()));
            for (int f = 0; f < S::kFieldCount; ++f) {
                CEditFloat* field = d.FieldAt(f);
                if (!field || !field->IsWindowVisible())
                    continue;
                CRect both;
                const CRect fr = rectOf(field);
                // IntersectRect returns false when the rectangles share no area, so edges that
                // merely touch are accepted.
                EXPECT_FALSE(both.IntersectRect(&r, &fr))
                    << "kind " << kind << " field " << f << " covers " << q5::ToUtf8(std::u16string(text.GetString()));
            }
        }
    }
    RemoveDefault();
}

// Enter neither closes the dialog nor takes the edits along; the dialog
// still ends through OK.
TEST_F(AnalogSetupTest, EnterIsSwallowed) {
    live = Setup(8);
    Live(8);
    TestSetup& d = Open();
    d.FieldAt(S::kAttenMax)->SetData(3100);
    // The key message is built by hand and given straight to PreTranslateMessage. A result of true
    // means it was consumed and would not be dispatched to the field.
    MSG enter{d.FieldAt(S::kAttenMax)->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(d.PreTranslateMessage(&enter));
    Pump();
    EXPECT_TRUE(::IsWindow(d.m_hWnd));
    EXPECT_EQ(live.iAttenMax, 4000);
    // The typed 3100 is still in the field as an unsaved change, while the record keeps its 4000.
    EXPECT_FALSE(d.GetData());
}

} // namespace
