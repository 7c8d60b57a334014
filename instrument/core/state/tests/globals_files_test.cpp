// The settings files, the tolerance masks and the shot files of CGlobals.
#include "globals_host.h"

#include "ADCResult.h"
#include "Address.h"
#include "CL.h"
#include "JitterResult.h"
#include "MaskUnpack.h"
#include "MemoFile.h"
#include "Norms92.h"
#include "ShotFiles.h"

#include <platform/clock.h>
#include <platform/codepage.h>
#include <platform/paths.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Converts to UTF-8 so that a failing case with a Cyrillic or odd name can be printed in the test
// message.
std::string Utf8(const CString& s) { return q5::ToUtf8(std::u16string_view(LPCTSTR(s), std::size_t(s.GetLength()))); }

// The Linux path of a path of the instrument ("\SD_CARD\..." and the like).
fs::path Native(const CString& path) {
    // The length is passed along with the pointer, so the view does not depend on a terminating
    // zero. Tests need this mapping wherever they touch a file through std::filesystem instead of
    // through the instrument's own calls.
    return fs::path(q5::MapPath(std::u16string_view(LPCTSTR(path), std::size_t(path.GetLength()))));
}

// A file that cannot be opened reads as an empty vector, not as an error. Comparing two results
// therefore does not prove that either file exists; tests that care check the size, fs::exists or
// the folder's listing as well.
std::vector<BYTE> ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, because an ofstream does not make them. Truncation matters
// where a test rewrites the same file with a shorter image: no tail of the previous case may stay
// behind. Passing an empty buffer with size 0 makes an empty file.
void WriteAll(const fs::path& p, const void* data, std::size_t size) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char*>(data), std::streamsize(size));
}

} // namespace

TEST(Settings92, ReadingNormalisesTheRecord) {
    q5::test::TempRoots roots;
    const CString path = CAddress::KORVANE_FOLDER() + _T("\\t\\Setup92.ini");
    struct Case {
        const char* name;
        int bytes; // bytes written, -1 none
        float freq, filter1, filter2;
        short sections;
        float wantFreq, wantFilter1, wantFilter2;
        short wantSections;
        double wantUnavail;
    };
    // In these rows 212 bytes is a length the reader accepts and 200 is one it rejects. A
    // full-length record with 0 sections is treated like a short or missing file and gives all the
    // defaults (1.5, 0.2, one section, 0.1). With 20 sections the record is kept and corrected
    // instead: the count becomes 14 and the second filter 0.3 becomes 0.2, while the first filter
    // stays 1.0.
    const Case cases[] = {
        {"frequency 100 reads as 102.4", 212, 100.0f, 2.0f, 0.2f, 3, 102.4f, 2.0f, 0.2f, 3, 0.5},
        {"20 sections read as 14", 212, 102.4f, 1.0f, 0.3f, 20, 102.4f, 1.0f, 0.2f, 14, 0.5},
        {"no sections give the defaults", 212, 100.0f, 2.0f, 0.2f, 0, 102.4f, 1.5f, 0.2f, 1, 0.1},
        {"a short file gives the defaults", 200, 102.4f, 2.0f, 0.2f, 5, 102.4f, 1.5f, 0.2f, 1, 0.1},
        {"a missing file gives the defaults", -1, 0, 0, 0, 0, 102.4f, 1.5f, 0.2f, 1, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::DeleteFile(path);
        tag92 r{};
        r.fFreqLimit = c.freq;
        r.fJitter1 = c.filter1;
        r.fJitter2 = c.filter2;
        r.sSections = c.sections;
        // Differs from the default 0.1, so the value read back tells whether the file's record was
        // kept or replaced by the defaults.
        r.dMaxUSR = 0.5;
        // The file of the previous case was deleted above, so skipping the write leaves a really
        // missing file.
        if (c.bytes >= 0)
            WriteAll(Native(path), &r, std::size_t(c.bytes));
        tag92 out;
        // Fills the output with a pattern first, so a field that ReadFile92 leaves unset fails the
        // checks below instead of passing as a lucky zero.
        std::memset(&out, 0x5A, sizeof out);
        CGlobals::ReadFile92(&path, &out);
        EXPECT_FLOAT_EQ(out.fFreqLimit, c.wantFreq);
        EXPECT_FLOAT_EQ(out.fJitter1, c.wantFilter1);
        EXPECT_FLOAT_EQ(out.fJitter2, c.wantFilter2);
        EXPECT_EQ(out.sSections, c.wantSections);
        EXPECT_DOUBLE_EQ(out.dMaxUSR, c.wantUnavail);
        // An expected 0.1 marks the rows that give the defaults; both sides are the same literal,
        // so the exact comparison holds. Index 13 is the last of the 14 sections, which shows that
        // the defaults fill the whole table although just one section is in use.
        if (c.wantUnavail == 0.1) {
            EXPECT_EQ(out.sect[13].iLength, 100);
            EXPECT_EQ(out.iLimitType, 0);
        }
    }
}

TEST(Settings92, FileNamesFollowTheModeAndTheRecording) {
    GlobalsHost h;
    h.Kind(3);
    h.g.m_SessionFolder = _T("\\SD_CARD\\S1");
    CString mapping;
    // A static call: the mapping name comes from the kind and not from the mode or the recording
    // number, so it can be fetched once before the loop.
    CGlobals::Get92SetupFileName(mapping);
    EXPECT_EQ(mapping, CAddress::_MAPPING_FOLDER_NAME() + _T("Setup92.ini"));
    struct Case {
        BYTE mode, recording;
        CString want;
    };
    // Mode 1 without a recording uses the mapping file, and recording 2 moves the same mode to the
    // INI_STAT folder. Mode 4 takes the file from the session folder set above, and mode 12 gets
    // the bare name without a folder.
    const Case cases[] = {
        {1, 0, mapping},
        {1, 2, CAddress::KORVANE_FOLDER() + _T("\\INI_STAT\\Setup92.ini")},
        {4, 0, _T("\\SD_CARD\\S1\\Setup92.ini")},
        {12, 0, _T("Setup92.ini")},
    };
    for (const Case& c : cases) {
        h.g.m_Mode = c.mode;
        h.g.m_Recording = c.recording;
        CString out;
        h.g.GetIniFile92(out);
        EXPECT_EQ(out, c.want) << int(c.mode);
    }
    h.g.m_Mode = 12;
    CString process;
    bool thrown = false;
    // The exception is thrown as a pointer, so the test catches it by hand: EXPECT_THROW would
    // swallow the pointer and nobody would release it.
    try {
        h.g.GetDataProcessIniFile(process); // an empty archive list
    } catch (CException* e) {
        thrown = true;
        // An MFC exception caught by pointer belongs to the catcher and is released through its
        // own Delete.
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST(Settings92, CopiesTakeTheKindsRecordOrTheDefaults) {
    GlobalsHost h;
    h.Kind(1);
    const CString folder = CAddress::KORVANE_FOLDER() + _T("\\SESSION\\");
    CL::MyCreateDirectory(folder);
    // Nothing has been saved for this kind yet, so the copy is built from the defaults: one
    // section and 0.1.
    h.g.Copy92Files(&folder);
    tag92 r;
    ASSERT_TRUE(CL::ReadIniFileFullFN(folder + _T("Setup92.ini"), &r, sizeof r));
    EXPECT_EQ(r.sSections, 1);
    EXPECT_DOUBLE_EQ(r.dMaxUSR, 0.1);
    // Section 4 lies beyond the single section in use and still has its default length of 100.
    EXPECT_EQ(r.sect[4].iLength, 100);
    EXPECT_EQ(r.fFreqLimit, 0.0f); // the limits stay 0 in a copy

    // 7 sections and limit type 2 both differ from the defaults 1 and 0, so the reads below can
    // tell this record from a default one.
    tag92 own{};
    own.sSections = 7;
    own.iLimitType = 2;
    // The kind's own record is saved by a relative name, while the reads in this test go through
    // ReadIniFileFullFN with a full path. Once this file exists, both Copy92Files and Copy92Data
    // take it instead of the defaults.
    ASSERT_TRUE(CL::SaveIniFile(_T("INI_DELAY\\Setup92.ini"), &own, sizeof own));
    h.g.Copy92Files(&folder);
    ASSERT_TRUE(CL::ReadIniFileFullFN(folder + _T("Setup92.ini"), &r, sizeof r));
    EXPECT_EQ(r.sSections, 7);
    // The same source record goes to the mapping file here, not to the folder given to
    // Copy92Files.
    h.g.Copy92Data();
    CString mapping;
    CGlobals::Get92SetupFileName(mapping);
    ASSERT_TRUE(CL::ReadIniFileFullFN(mapping, &r, sizeof r));
    EXPECT_EQ(r.iLimitType, 2);
}

// ---- Tolerance masks ---------------------------------------------------------------

TEST(Masks, ListOrderChosenIndexAndTheNineteenByteMaskIni) {
    GlobalsHost h;
    // Side 1 is the "Up" folder and side 0 the "Dn" folder; the kind chooses between "VF" and
    // "Cable" above them.
    const CString folder = h.g.AFPGaugeFolder(1);
    EXPECT_EQ(folder, CAddress::KORVANE_FOLDER() + _T("\\_MASK\\VF\\AFC\\Up"));
    h.g.m_Mode = 1;
    h.Kind(9);
    EXPECT_EQ(h.g.AFPGaugeFolder(0), CAddress::KORVANE_FOLDER() + _T("\\_MASK\\Cable\\AFC\\Dn"));
    // Back to kind 1, so that the calls below work in the folder fetched at the start of the test.
    h.Kind(1);

    // A missing folder: no masks, the first new name.
    CSortStringArray none;
    // The result is the index of the chosen mask in the list, with -1 when there is none.
    EXPECT_EQ(h.g.LoadAFPGaugeStringArray(1, &none), -1);
    CString added;
    // The call only proposes a free name and creates no mask file: after the second proposal the
    // list below still holds just the two masks written here. Number 00 is given until a file of
    // that name exists, then 01.
    h.g.AddAFPGauge(1, added);
    EXPECT_EQ(added, CString(_T("Новая_маска_00")));

    WriteAll(Native(folder) / "a.txt", "1 2", 3);
    WriteAll(Native(folder) / "B.txt", "3 4\r\n", 5);
    WriteAll(Native(folder) / "Новая_маска_00.txt", "", 0);
    h.g.AddAFPGauge(1, added);
    EXPECT_EQ(added, CString(_T("Новая_маска_01")));
    // Removed so that the list below holds exactly "B" and "a".
    fs::remove(Native(folder) / "Новая_маска_00.txt");

    CString chosen = _T("a");
    h.g.SaveAFPGaugeIniFile(1, chosen);
    CSortStringArray list;
    // The list is sorted by character code, where "B" (0x42) comes before "a" (0x61). The chosen
    // "a" is therefore at index 1; an order that ignores case would put it at 0.
    EXPECT_EQ(h.g.LoadAFPGaugeStringArray(1, &list), 1);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list[0], CString(_T("B")));
    EXPECT_EQ(list[1], CString(_T("a")));
    // Preset to a text that is no mask's name, so the check shows that the load really wrote the
    // chosen name.
    CString name = _T("unchanged");
    h.g.LoadAFPGaugeIniFile(1, name);
    EXPECT_EQ(name, CString(_T("a")));

    // One chosen name of one character and one mask of 3 bytes: 19 bytes.
    fs::remove(Native(folder) / "B.txt");
    h.g.SaveAFPGaugeIniFile(1, chosen);
    const auto ini = ReadAll(Native(folder) / "MASK.ini");
    // Names are two bytes a character, low byte first, and the contents are raw bytes. Each part
    // ends with two zeros and a doubled marker byte: FF after the chosen name, FE after a mask's
    // name, FD after its contents. For this file that is 2 + 4 + 2 + 4 + 3 + 4 = 19 bytes.
    const BYTE want[19] = {'a', 0, 0, 0, 0xFF, 0xFF, 'a', 0, 0, 0, 0xFE, 0xFE, '1', ' ', '2', 0, 0, 0xFD, 0xFD};
    ASSERT_EQ(ini.size(), 19u);
    EXPECT_EQ(std::memcmp(ini.data(), want, 19), 0);

    // A name longer than 40 characters is refused with its box.
    WriteAll(Native(folder) / (std::string(41, 'x') + ".txt"), "", 0);
    // The limit counts the extension too: 40 characters and ".txt" make 44, so 41 characters give
    // the 45 of the message. The refused file is left out and "a" stays in the list.
    CSortStringArray longList;
    h.g.LoadAFPGaugeStringArray(1, &longList);
    EXPECT_EQ(longList.GetSize(), 1);
    // Exactly one box by now also shows that none of the earlier steps of this test raised one.
    ASSERT_EQ(h.boxes.Count(), 1u);
    EXPECT_NE(h.boxes.Texts()[0].find(u"(45>44)"), std::u16string::npos);
}

// Five bytes are two whole characters and one odd byte. The odd byte is dropped, so the result is
// "ab", and a size of 0 gives an empty name without looking at the buffer.
TEST(Masks, MaskIniWithoutAZeroGivesItsWholeText) {
    const BYTE odd[] = {'a', 0, 'b', 0, 'c'};
    EXPECT_EQ(q5shots::ChosenMaskName(odd, sizeof odd), CString(_T("ab")));
    EXPECT_EQ(q5shots::ChosenMaskName(odd, 0), CString());
}

TEST(Masks, NamesAreOnlyPlainFileNames) {
    GlobalsHost h;
    const CString folder = h.g.AFPGaugeFolder(0);
    WriteAll(Native(folder) / "m.txt", "1 1", 3);
    WriteAll(Native(CAddress::KORVANE_FOLDER()) / "keep.txt", "k", 1);
    // Names with a parent step, a drive, a separator of either kind, or nothing at all. Each is
    // tried as a rename target and as a name to delete, since both calls build a path from it.
    const CString bad[] = {_T("..\\..\\keep"), _T("../keep"), _T("C:keep"), _T(".."), _T("a/b"), _T("")};
    for (const CString& b : bad) {
        CString old = _T("m");
        CString target = b;
        EXPECT_FALSE(h.g.RenameAFPGaugeFile(0, old, target)) << Utf8(b);
        CString victim = b;
        EXPECT_FALSE(h.g.DeleteAFPGaugeFile(0, victim)) << Utf8(b);
    }
    EXPECT_TRUE(fs::exists(Native(CAddress::KORVANE_FOLDER()) / "keep.txt"));
    // The valid rename comes after the refusals on purpose: it can succeed only if the refused
    // calls left "m.txt" where it was.
    CString from = _T("m"), to = _T("n");
    EXPECT_TRUE(h.g.RenameAFPGaugeFile(0, from, to));
    EXPECT_TRUE(fs::exists(Native(folder) / "n.txt"));
    EXPECT_FALSE(fs::exists(Native(folder) / "m.txt"));
    EXPECT_TRUE(h.g.DeleteAFPGaugeFile(0, to));
    EXPECT_FALSE(fs::exists(Native(folder) / "n.txt"));
}

TEST(Masks, MaskIniComesApartAsItWasBuilt) {
    using q5shots::tagMaskFile;
    // The contents have no length field, so only the FD marker ends them. The third mask carries
    // the FE and FF markers inside its contents to prove that the parser does not stop at those.
    const std::vector<tagMaskFile> masks = {
        {_T("a"), {'1', ' ', '2'}},                         // odd length: the next entry starts odd
        {_T("Маска_2"), {}},                                 // empty contents
        {_T("b"), {0, 0, 0xFE, 0xFE, 0, 0, 0xFF, 0xFF, 'x'}}, // other markers inside the contents
    };
    // An empty chosen name must survive the round trip as well: the image then starts directly
    // with the first marker, and the masks after it still have to be found.
    for (const CString& chosen : {CString(_T("Маска_2")), CString()}) {
        const std::vector<BYTE> image = q5shots::BuildMaskIni(chosen, masks);
        const q5shots::tagMaskIni ini = q5shots::ParseMaskIni(image.data(), image.size());
        EXPECT_TRUE(ini.complete);
        EXPECT_EQ(ini.chosen, chosen);
        ASSERT_EQ(ini.masks.size(), masks.size());
        for (std::size_t i = 0; i < masks.size(); ++i) {
            EXPECT_EQ(ini.masks[i].name, masks[i].name);
            EXPECT_EQ(ini.masks[i].bytes, masks[i].bytes);
        }
    }

    // Broken images keep the entries before the break.
    const std::vector<BYTE> good = q5shots::BuildMaskIni(_T("a"), masks);
    // The end of the first entry, 19 bytes from the start; the broken images below are cut
    // relative to it.
    const std::size_t firstEnd = 2 + 4 + 2 + 4 + 3 + 4; // chosen, mark, name, mark, 3 bytes, mark
    struct Broken {
        const char* what;
        std::vector<BYTE> image;
        std::size_t kept;
    };
    // At 19 + 6 = 25 bytes three characters of the second name are left. At 14 bytes two of the
    // first mask's three content bytes are left, as the contents start at 12. Dropping the last
    // byte halves the doubled FD of the third entry, so two masks remain.
    std::vector<Broken> cases = {
        {"cut inside the second name", {good.begin(), good.begin() + firstEnd + 6}, 1},
        {"cut inside the first contents", {good.begin(), good.begin() + 14}, 0},
        {"cut inside the last end marker", {good.begin(), good.end() - 1}, 2},
        {"garbage after an entry", {good.begin(), good.begin() + firstEnd}, 1},
        {"first name without its marker", {'a', 0, 0, 0, 0xFF, 0xFF, 'n', 0, 'x', 'y'}, 0},
    };
    // Adds the garbage byte to the fourth row, found by its index, so keep the order of the rows.
    // Its 19 bytes alone are what BuildMaskIni gives for a single mask; the extra byte is what
    // makes the image incomplete.
    cases[3].image.push_back('?');
    for (const Broken& b : cases) {
        const q5shots::tagMaskIni ini = q5shots::ParseMaskIni(b.image.data(), b.image.size());
        EXPECT_FALSE(ini.complete) << b.what;
        EXPECT_EQ(ini.masks.size(), b.kept) << b.what;
        // Rows that keep no mask have no first element to look at.
        if (b.kept) {
            EXPECT_EQ(ini.masks[0].bytes, masks[0].bytes) << b.what;
        }
    }
    // Only a chosen name (or nothing) is a whole image without masks.
    const BYTE onlyName[] = {'a', 0, 'b', 0};
    // An image with no marker at all is taken as the chosen name, so it counts as complete with no
    // masks. A null pointer is accepted together with size 0.
    EXPECT_TRUE(q5shots::ParseMaskIni(onlyName, sizeof onlyName).complete);
    EXPECT_EQ(q5shots::ParseMaskIni(onlyName, sizeof onlyName).chosen, CString(_T("ab")));
    EXPECT_TRUE(q5shots::ParseMaskIni(nullptr, 0).masks.empty());
}

TEST(Masks, NameCheckTakesAnyFolder) {
    GlobalsHost h;
    const CString folder = CAddress::KORVANE_FOLDER() + _T("\\Imported\\_MASK");
    // Spaces, digits and Cyrillic letters are allowed. The folder is not created in this test, so
    // the answer does not depend on its existence.
    EXPECT_TRUE(CGlobals::IsMaskName(folder, _T("Маска 1")));
    for (const CString& bad : {CString(_T("..\\x")), CString(_T("a/b")), CString(_T("C:x")), CString()})
        EXPECT_FALSE(CGlobals::IsMaskName(folder, bad)) << Utf8(bad);
    // The editor's check is the same rule on the side's folder.
    EXPECT_EQ(h.g.IsMaskName(0, _T("m")), CGlobals::IsMaskName(h.g.AFPGaugeFolder(0), _T("m")));
}

void WriteBytes(const fs::path& p, const std::vector<BYTE>& bytes) {
    WriteAll(p, bytes.data(), bytes.size());
}

std::vector<BYTE> BytesOf(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

// Lists folders as well as files, at every depth. The root must exist, because the iterator throws
// otherwise. A set makes two listings comparable whatever order the file system returns.
std::set<fs::path> Tree(const fs::path& root) {
    std::set<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.insert(e.path());
    return out;
}

// The instrument's masks, saved into "MASK.ini" as the instrument does.
struct Saved {
    CString folder;
    std::vector<BYTE> ini;
};

// Writes the masks as text files into the folder of side 0, lets the instrument pack them and
// returns the packed bytes together with the folder, so a test can compare unpacked files with the
// originals.
Saved SaveMasks(GlobalsHost& h, const std::vector<std::pair<std::string, std::string>>& masks) {
    Saved s;
    s.folder = h.g.AFPGaugeFolder(0);
    for (const auto& [name, text] : masks)
        WriteBytes(Native(s.folder) / (name + ".txt"), BytesOf(text));
    // The chosen name is fixed and need not be among the masks given: a test that passes only "a",
    // "b" and "c" still gets all three packed.
    CString chosen = u"Маска_2";
    h.g.SaveAFPGaugeIniFile(0, chosen);
    s.ini = ReadAll(Native(s.folder) / "MASK.ini");
    return s;
}

TEST(Masks, UnpackerSavedMasksUnpackToTheSameFiles) {
    GlobalsHost h;
    // Covers both line endings, a Cyrillic name, empty contents and an odd number of bytes, after
    // which the next name starts at an odd offset.
    const std::vector<std::pair<std::string, std::string>> masks = {
        {"a", "300 -1.5\r\n3400 -1.5\r\n"}, {"Маска_2", "1 2\n3 4"}, {"empty", ""}, {"odd", "123"}};
    const Saved saved = SaveMasks(h, masks);
    ASSERT_FALSE(saved.ini.empty());
    const CString local = CAddress::KORVANE_FOLDER() + u"\\Q5Archive\\Q5#0151201\\_MASK\\VF\\AFC\\Dn";
    WriteBytes(Native(local) / "MASK.in~", saved.ini);
    EXPECT_TRUE(CGlobals::UnpackAFPGaugeIniFile(local + u"\\MASK.in~", 0));
    std::set<fs::path> want = {Native(local) / "MASK.in~"};
    // For the empty mask this comparison alone would also pass if its file were missing, as
    // ReadAll gives no bytes in both cases. The listing compared after the loop catches that, and
    // any extra file too.
    for (const auto& [name, text] : masks) {
        EXPECT_EQ(ReadAll(Native(local) / (name + ".txt")), ReadAll(Native(saved.folder) / (name + ".txt"))) << name;
        want.insert(Native(local) / (name + ".txt"));
    }
    EXPECT_EQ(Tree(Native(local)), want);
    // A longer file of the same name is replaced whole.
    WriteBytes(Native(local) / "odd.txt", BytesOf("a much longer old mask"));
    EXPECT_TRUE(CGlobals::UnpackAFPGaugeIniFile(local + u"\\MASK.in~", 0));
    EXPECT_EQ(ReadAll(Native(local) / "odd.txt"), BytesOf("123"));
}

TEST(Masks, UnpackerCraftedNamesWriteNothingOutsideTheFolder) {
    GlobalsHost h;
    const CString local = CAddress::KORVANE_FOLDER() + u"\\Q5Archive\\_MASK\\Cable\\AFC\\Up";
    std::vector<q5shots::tagMaskFile> masks;
    // Two of these names are valid, and "ok2" stands at the very end, so it is written only if a
    // refused name is skipped and does not stop the unpacking. The run of "a" is refused for its
    // length and "x\x01y" for its control character.
    for (const char16_t* name : {u"..\\..\\..\\evil", u"../evil", u"\\evil", u"/tmp/evil", u"C:evil", u"a\\b", u"..",
                                 u"", u"x\x01y", u"ok", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", u"ok2"})
        masks.push_back({CString(name), BytesOf("1 1")});
    WriteBytes(Native(local) / "MASK.in~", q5shots::BuildMaskIni(u"ok", masks));
    const fs::path root = h.roots.Root();
    // Taken after the packed file is written and over the whole temporary root, so a mask that
    // lands in any other folder under it shows up in the difference below.
    std::set<fs::path> before = Tree(root);
    CStringArray refused;
    // The result is false as soon as one name is refused, even though the valid masks are written.
    // A caller that wants to know what was left out needs the list.
    EXPECT_FALSE(UnpackMaskIni(local + u"\\MASK.in~", &refused));
    std::set<fs::path> after = Tree(root);
    for (const fs::path& p : before)
        after.erase(p);
    EXPECT_EQ(after, (std::set<fs::path>{Native(local) / "ok.txt", Native(local) / "ok2.txt"}));
    // Each name left out is told, in the file's order.
    EXPECT_EQ(refused.GetSize(), INT_PTR(masks.size() - 2));
    EXPECT_EQ(refused[0], CString(u"..\\..\\..\\evil: недопустимое имя"));
}

TEST(Masks, UnpackerABrokenEntryStopsThereAndKeepsTheMasksBefore) {
    GlobalsHost h;
    const Saved saved = SaveMasks(h, {{"a", "1 1"}, {"b", "2 2"}, {"c", "3 3"}});
    const CString local = CAddress::KORVANE_FOLDER() + u"\\Q5Archive\\_MASK\\VF\\AFC\\Up";
    // Three of the four bytes of the end marker go, so one zero is left and the contents of "c"
    // have no end. "a" and "b" come before the break and stay whole.
    std::vector<BYTE> cut(saved.ini.begin(), saved.ini.end() - 3); // "c" without its end marker
    WriteBytes(Native(local) / "MASK.in~", cut);
    EXPECT_FALSE(CGlobals::UnpackAFPGaugeIniFile(local + u"\\MASK.in~", 0));
    EXPECT_EQ(ReadAll(Native(local) / "a.txt"), BytesOf("1 1"));
    EXPECT_EQ(ReadAll(Native(local) / "b.txt"), BytesOf("2 2"));
    EXPECT_FALSE(fs::exists(Native(local) / "c.txt"));
    // A file that does not exist is also a plain false, not an exception.
    EXPECT_FALSE(CGlobals::UnpackAFPGaugeIniFile(local + u"\\missing.ini", 0));
}

// Every mask of a file travels, however many (a folder holds any number of
// "*.txt"); a mask longer than a mask file may be is left out and told, and
// an old file of a mask's name is replaced only by a whole one: a link
// there is replaced, never written through.
TEST(Masks, UnpackerWritesEveryMaskAndLeavesOutOnlyWhatIsTooLong) {
    GlobalsHost h;
    const CString local = CAddress::KORVANE_FOLDER() + u"\\Q5Archive\\_MASK\\VF\\AFC\\Dn";
    // Counts at 100, just above it and well above it show that the number of masks has no cap
    // there.
    for (const std::size_t count : {std::size_t(100), std::size_t(101), std::size_t(150)}) {
        SCOPED_TRACE(count);
        // Clears the files of the previous count, which would otherwise be counted in the listing
        // below; WriteBytes makes the folder again.
        fs::remove_all(Native(local));
        std::vector<q5shots::tagMaskFile> masks(count);
        for (std::size_t i = 0; i < count; ++i) {
            masks[i].name.Format(u"m%d", int(i));
            masks[i].bytes = BytesOf("1 " + std::to_string(i));
        }
        WriteBytes(Native(local) / "MASK.in~", q5shots::BuildMaskIni(u"m0", masks));
        CStringArray refused;
        EXPECT_TRUE(UnpackMaskIni(local + u"\\MASK.in~", &refused));
        // The packed file itself stays in the folder, hence one more than the masks.
        EXPECT_EQ(Tree(Native(local)).size(), 1 + count);
        EXPECT_EQ(ReadAll(Native(local) / ("m" + std::to_string(count - 1) + ".txt")),
                  BytesOf("1 " + std::to_string(count - 1)));
        EXPECT_EQ(refused.GetSize(), 0);
    }
    fs::remove_all(Native(local));
    const fs::path elsewhere = Native(CAddress::KORVANE_FOLDER()) / "elsewhere.txt";
    WriteBytes(elsewhere, BytesOf("the user's"));
    // The folder was removed above, and a link can only be made in a folder that exists.
    fs::create_directories(Native(local));
    fs::create_symlink(elsewhere, Native(local) / "linked.txt");
    std::vector<q5shots::tagMaskFile> masks(3);
    masks[0].name = u"big";
    // The largest mask file is 1 MiB: one byte more is left out.
    masks[0].bytes.assign(1048577, '1');
    masks[1].name = u"largest";
    masks[1].bytes.assign(1048576, '2');
    // The third mask has the name of the link: unpacking must put an ordinary file in the link's
    // place and leave the file it points to as it was.
    masks[2].name = u"linked";
    masks[2].bytes = BytesOf("3 3");
    WriteBytes(Native(local) / "MASK.in~", q5shots::BuildMaskIni(u"big", masks));
    CStringArray refused;
    EXPECT_FALSE(UnpackMaskIni(local + u"\\MASK.in~", &refused));
    // Only the oversized mask is reported. The two after it are still written, so a refusal for
    // size does not end the unpacking either.
    ASSERT_EQ(refused.GetSize(), 1);
    EXPECT_EQ(refused[0], CString(u"big: слишком большой файл"));
    EXPECT_FALSE(fs::exists(Native(local) / "big.txt"));
    EXPECT_EQ(fs::file_size(Native(local) / "largest.txt"), 1048576u);
    EXPECT_FALSE(fs::is_symlink(Native(local) / "linked.txt"));
    EXPECT_EQ(ReadAll(Native(local) / "linked.txt"), BytesOf("3 3"));
    EXPECT_EQ(ReadAll(elsewhere), BytesOf("the user's"));
}

// A mask whose name stands in the folder with another case replaces that
// file, as on the instrument's file system, however many masks came before
// it; a "MASK.ini" one byte longer than the 64 MiB read is not read at all.
TEST(Masks, UnpackerReplacesAMaskOfAnotherCaseAndReadsNoMoreThan64MiB) {
    GlobalsHost h;
    const CString local = CAddress::KORVANE_FOLDER() + u"\\Q5Archive\\_MASK\\VF\\AFC\\Dn";
    fs::create_directories(Native(local));
    WriteBytes(Native(local) / "Кабель.TXT", BytesOf("old"));
    // The mask that matches the old file in another case is the last of 300, so 299 new files are
    // written into the folder before the match has to be found.
    std::vector<q5shots::tagMaskFile> masks(300);
    for (std::size_t i = 0; i < masks.size(); ++i) {
        masks[i].name.Format(u"m%d", int(i));
        masks[i].bytes = BytesOf("1 1");
    }
    masks[299].name = u"кабель";
    masks[299].bytes = BytesOf("new");
    WriteBytes(Native(local) / "MASK.in~", q5shots::BuildMaskIni(u"m0", masks));
    CStringArray refused;
    EXPECT_TRUE(UnpackMaskIni(local + u"\\MASK.in~", &refused));
    EXPECT_EQ(ReadAll(Native(local) / "Кабель.TXT"), BytesOf("new"));
    // On a file system that tells case apart, a second file could stand beside the old one.
    // Neither this name nor an extra entry in the listing may appear: 299 new masks, the replaced
    // file and the packed file make 301.
    EXPECT_FALSE(fs::exists(Native(local) / "кабель.txt"));
    EXPECT_EQ(Tree(Native(local)).size(), 1 + masks.size());
    // 64 MiB and one byte: nothing is read or written.
    fs::remove_all(Native(local));
    fs::create_directories(Native(local));
    WriteBytes(Native(local) / "MASK.in~", q5shots::BuildMaskIni(u"m0", {masks[0]}));
    // 64 * 1024 * 1024 + 1 = 67108865. Growing the file fills it with zeros behind a valid image,
    // so the mask at its front would be written if the file were read at all.
    fs::resize_file(Native(local) / "MASK.in~", 67108865);
    EXPECT_FALSE(UnpackMaskIni(local + u"\\MASK.in~", &refused));
    EXPECT_EQ(Tree(Native(local)), std::set<fs::path>{Native(local) / "MASK.in~"});
}

TEST(Masks, LineHelpers) {
    struct Count {
        const char* text;
        int lines;
        char end;
    };
    // The count is one more than the separators of the reported kind: two CR give 3 lines, and
    // three LF give 4, the last one empty. The mixed text has three LF and one CR and is reported
    // as LF with 4 lines. A text without separators, even an empty one, is one line with CR.
    const Count counts[] = {
        {"1 2\r\n3 4\r\n5 6", 3, '\r'}, {"1 2\n3 4\n5 6\n", 4, '\n'}, {"1 2\r3 4", 2, '\r'},
        {"1 2", 1, '\r'},                {"", 1, '\r'},                {"1 2\n3 4\r\n5 6\n", 4, '\n'},
    };
    for (const Count& c : counts) {
        // Cleared so that a separator the call does not set is seen as a failure.
        char end = 0;
        EXPECT_EQ(CGlobals::GetStringCount(c.text, &end), c.lines) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
    struct Split {
        const char* line;
        char end;
        const char16_t* first;
        const char16_t* second;
        const char* rest; // null: no next line
    };
    // With CR as separator the LF behind it is skipped, so the next line starts at "3400 2". A
    // line of one field leaves both strings as they were but still gives the next line. When LF is
    // the separator a CR is an ordinary character, which gives "20\r30"; whatever follows the
    // second field is dropped.
    const Split splits[] = {
        {"300 -1.5\r\n3400 2", '\r', u"300", u"-1.5", "3400 2"},
        {"  300    -1.5 junk\n", '\n', u"300", u"-1.5", nullptr},
        {"300\r\n400 1", '\r', u"old1", u"old2", "400 1"},
        {"10 20", '\n', u"10", u"20", nullptr},
        {"10 20\r30 40\n", '\n', u"10", u"20\r30", nullptr},
        // Code page 1251 bytes: "1,5кГц ДБ".
        {"1,5\xEA\xC3\xF6 \xC4\xC1\n", '\n', u"1,5кГц", u"ДБ", nullptr},
    };
    for (const Split& s : splits) {
        // A writable copy, because the call takes a non-const buffer. The returned pointer is the
        // start of the next line, so the buffer has to live until the comparison is done.
        std::string buffer = s.line;
        // Preset texts make "left unchanged" visible for the line with a single field.
        CString first = _T("old1"), second = _T("old2");
        char* next = CGlobals::GetTwoStrings(buffer.data(), first, second, s.end);
        EXPECT_EQ(std::u16string(LPCTSTR(first)), s.first) << s.line;
        EXPECT_EQ(std::u16string(LPCTSTR(second)), s.second) << s.line;
        if (s.rest) {
            EXPECT_STREQ(next, s.rest);
        } else {
            EXPECT_EQ(next, nullptr) << s.line;
        }
    }
}

// ---- Shot files ---------------------------------------------------------------------

namespace {

// A host with a stop frame and a live folder of its own. The usual order is to start the saving,
// call Hold and HoldPulse, add shots, then call Stored and load them. The globals point at the
// frame member, so an object of this type must not be copied.
struct Recording : GlobalsHost {
    CStopFrame frame;
    Recording() {
        frame.Load();
        g.m_pStopFrame = &frame;
        g.m_LiveFolder = CAddress::KORVANE_FOLDER() + _T("\\REC\\");
        CL::MyCreateDirectory(g.m_LiveFolder);
    }
    // Starts a stop frame with a known stamp and date; the jitter test finds both again in the
    // bytes of the stored record.
    void Hold(int second, WORD minute) {
        tagSTOPFRAME_HeaderS head{};
        head.iSec = second;
        head.st.wYear = 2026;
        head.st.wMonth = 5;
        head.st.wDay = 6;
        head.st.wMinute = minute;
        frame.StartStopFrame(&head);
    }
    void HoldPulse(WORD first) {
        tagADCPulseRecord rec{};
        rec.result.iPoints = 80;
        // Every result carries the time of its capture (the pulse window's stamp).
        rec.result.st.wYear = 2026;
        rec.result.st.wMonth = 5;
        rec.result.st.wDay = 6;
        rec.result.st.wHour = 12;
        rec.result.st.wSecond = WORD(first % 60);
        // The mark is the offset of the pulse values from the start of the record. The value
        // written below is number 3 of them, at the mark plus 24 bytes, and the loading test reads
        // it back from the same place.
        SetADCPointsMark(&rec.result, ADC_POINTS_MARK);
        const double point = 0.5;
        std::memcpy(reinterpret_cast<BYTE*>(&rec) + ADC_POINTS_MARK + 3 * sizeof(double), &point, sizeof point);
        // Samples rise by one from the given start, so a shot can be recognised by any sample:
        // number 5 of a shot started at 200 is 205.
        for (int i = 0; i < 2048; ++i)
            rec.usSamples[i] = WORD(first + i);
        frame.AddPulseData(&rec.result, rec.usSamples);
    }
    // Views the recorded session as a stored one.
    void Stored() {
        // The recording files are closed before the same folder becomes the session folder, since
        // the tests then read or overwrite them by name. It also works when nothing was recorded;
        // tests that write their own images call it first.
        g.m_pPulseFile->CloseDynamic();
        g.m_pJitterFile->CloseDynamic();
        g.m_SessionFolder = g.m_LiveFolder;
        g.m_Mode = 4;
    }
};

// A record is 96 bytes of header, 16 bytes for each point and 2 for each sample. With 1000 samples
// and 10 points that is 2 * (1000 + 80 + 48) = 2256 bytes. The sample count stands at byte 40, the
// point count at 44 and the jitter value at 8; the rest stays zero.
std::vector<BYTE> JitterRecord(int samples, int points, double jitter) {
    std::vector<BYTE> rec(2 * (std::size_t(samples) + 8 * std::size_t(points) + 48));
    std::memcpy(rec.data() + 40, &samples, 4);
    std::memcpy(rec.data() + 44, &points, 4);
    std::memcpy(rec.data() + 8, &jitter, 8);
    return rec;
}

} // namespace

TEST(ShotFiles, PulseShotsComeBackWithTheirValuesWithoutTouchingTheFile) {
    Recording r;
    r.g.InitSavingPulse();
    EXPECT_FALSE(r.g.AddSavingPulse()); // no pulse held
    // A shot needs both a started stop frame and a held pulse; the refused call above left no
    // record, as the size check below shows.
    r.Hold(12, 1);
    r.HoldPulse(100);
    EXPECT_TRUE(r.g.AddSavingPulse());
    r.HoldPulse(200);
    EXPECT_TRUE(r.g.AddSavingPulse());
    r.Stored();
    const fs::path file = Native(r.g.m_SessionFolder) / "PULSE.dat";
    // The image starts with a 4-byte count, then come records of 4876 bytes. Two shots make 9756
    // bytes, and the second one starts at 4880.
    auto bytes = ReadAll(file);
    ASSERT_EQ(bytes.size(), 4u + 2u * 4876u);
    // No host pointer in the file: the mark of the values' offset.
    EXPECT_EQ(ADCPointsMark(bytes.data() + 4), ADC_POINTS_MARK);
    // A file whose word says nothing still gives the values behind the result.
    std::memset(bytes.data() + 4 + 4876 + 132, 0, 4);
    WriteAll(file, bytes.data(), bytes.size());
    ASSERT_EQ(r.g.LoadSavedPulse(), 0);
    EXPECT_EQ(r.g.m_pPulseFile->GetRecordsCount(), 2);
    tagADCPulseRecord back;
    // Index 1 is the record whose mark was zeroed in the file; the loaded copy has the mark again.
    // Index 2 is one past the last and is refused.
    ASSERT_TRUE(r.g.GetSavedPulse(1, back));
    EXPECT_EQ(ADCPointsMark(&back), ADC_POINTS_MARK);
    EXPECT_EQ(back.usSamples[5], 205);
    double point = 0;
    std::memcpy(&point, reinterpret_cast<const BYTE*>(&back) + ADC_POINTS_MARK + 3 * sizeof(double), sizeof point);
    EXPECT_EQ(point, 0.5);
    EXPECT_FALSE(r.g.GetSavedPulse(2, back));
    r.g.m_pPulseFile->CloseStatic();
    // The zeroed mark must still be zero on disk: it is restored in the loaded copy and not
    // written back.
    EXPECT_EQ(ReadAll(file), bytes); // opened for reading only
}

namespace {

// A shot as the pulse window stores it: 80 pulse values of +-2.4 V, the
// parameters of a sound 2.4 V pulse and its capture time.
tagADCPulseRecord SoundShot(int second) {
    tagADCPulseRecord rec{};
    rec.result.iPoints = 80;
    // The third number of a SYSTEMTIME is the day of the week and the fourth the day: Wednesday, 6
    // May 2026. The stamp also goes into iSec, by which the tests tell the first shot (3) from the
    // second (9).
    rec.result.st = SYSTEMTIME{2026, 5, 3, 6, 12, 30, WORD(second % 60), 0};
    // The values agree with each other: 20 * log10(3 / 2.4) is 1.94, the attenuation of a 2.4 V
    // pulse against 3 V. The tests below change one of them at a time, so the base set must be
    // plausible as a whole.
    const double params[ADC_PULSE_PARAMS] = {2.4,  2.4, 1.94, 1.94, 244.1, 244.1, 30,
                                             30.0, 30,  30,   1.0,  1.0,   1.0};
    for (int k = 0; k < ADC_PULSE_PARAMS; ++k)
        rec.result.dParam[k] = params[k];
    SetADCPointsMark(&rec.result, ADC_POINTS_MARK);
    rec.result.iSec = second;
    for (int j = 0; j < ADC_PULSE_POINTS; ++j)
        rec.dPoints[j] = j < 40 ? 2.4 : -2.4;
    return rec;
}

// A "PULSE.dat" image: the count word, then the shots' bytes.
std::vector<BYTE> PulseImage(std::int32_t count, const std::vector<tagADCPulseRecord>& shots) {
    std::vector<BYTE> bytes(4 + shots.size() * sizeof(tagADCPulseRecord));
    std::memcpy(bytes.data(), &count, 4);
    for (std::size_t i = 0; i < shots.size(); ++i)
        std::memcpy(bytes.data() + 4 + i * sizeof(tagADCPulseRecord), &shots[i], sizeof(tagADCPulseRecord));
    return bytes;
}

} // namespace

// A pulse file cut short or left longer than its count (a power loss while a
// shot was added) holds the whole shots its count names and no more; a count
// that names none holds nothing. A count no file can hold, or a first shot
// that no measurement gives (random bytes) is a damaged file: no shot.
TEST(ShotFiles, DamagedPulseFilesHoldTheirWholeCountedShotsOnly) {
    Recording r;
    r.Stored();
    const fs::path file = Native(r.g.m_SessionFolder) / "PULSE.dat";
    // There is no file yet: -1 means nothing to read, as opposed to 1 for a damaged file.
    EXPECT_EQ(r.g.LoadSavedPulse(), -1);
    const std::vector<tagADCPulseRecord> two = {SoundShot(3), SoundShot(9)};
    auto cut = [](std::vector<BYTE> b, std::size_t length) {
        b.resize(length);
        return b;
    };
    std::vector<BYTE> noise(4 + 3 * 4876);
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same noise in
    // every run; a real random source could now and then make a different case.
    std::uint32_t lcg = 12345;
    for (BYTE& b : noise)
        b = BYTE((lcg = lcg * 1103515245u + 12345u) >> 24);
    std::vector<BYTE> noiseCounted = noise;
    // A count of 3 fits the three records' worth of noise exactly, so the size gives no reason to
    // refuse this image and the contents of its first shot must.
    const std::int32_t three = 3;
    std::memcpy(noiseCounted.data(), &three, 4);
    std::vector<BYTE> zeroPage = PulseImage(2, two);
    // Zeros the first 4096 bytes of the second shot, its capture time included. That shot is
    // dropped and the first one is kept.
    std::fill(zeroPage.begin() + 4 + 4876, zeroPage.begin() + 4 + 4876 + 4096, BYTE(0));
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        int shots;  // whole shots the file holds
        int check;  // CheckPulseImage: 0, or 1 damaged
        int opened; // LoadSavedPulse: 0 shots, 1 damaged, -1 none to read
    };
    // The largest count is the last one whose file stays below 4 GiB: 4 + 880838 * 4876 =
    // 4294966092, and one more shot passes 4294967296. Up to there a count above the shots present
    // is merely cut down to them. The negative count is the row where the two results differ: the
    // check calls it damaged, while loading reports nothing to read.
    const Case cases[] = {
        {"sound", PulseImage(2, two), 2, 0, 0},
        {"cut inside its second shot", cut(PulseImage(2, two), 4 + 4876 + 100), 1, 0, 0},
        {"counts more than it holds", PulseImage(3, two), 2, 0, 0},
        {"longer than its count", cut(PulseImage(1, two), 4 + 2 * 4876 + 7), 1, 0, 0},
        {"no whole shot", cut(PulseImage(1, two), 4 + 4875), 0, 0, -1},
        {"counts none", PulseImage(0, two), 0, 0, -1},
        {"the last shot a page of zeros", zeroPage, 1, 0, 0},
        {"negative count", PulseImage(-1, two), 0, 1, -1},
        {"the most shots a file can count", PulseImage(880838, two), 2, 0, 0},
        {"more shots than a file can count", PulseImage(880839, two), 0, 1, 1},
        {"overflowing count", PulseImage(0x7FFFFFFF, two), 0, 1, 1},
        {"random bytes", noise, 0, 1, 1},
        {"random bytes under a small count", noiseCounted, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(file, c.bytes.data(), c.bytes.size());
        int shots = -1;
        const int check = q5shots::CheckPulseImage(c.bytes.data(), c.bytes.size(), &shots);
        EXPECT_EQ(check, c.check);
        EXPECT_EQ(shots, c.shots);
        EXPECT_EQ(r.g.LoadSavedPulse(), c.opened);
        EXPECT_EQ(r.g.m_pPulseFile->GetRecordsCount(), c.shots);
        tagADCPulseRecord back;
        // Index 0 succeeds only when at least one shot is held, and the index equal to the number
        // held is refused below, so both ends of the range are covered in each row.
        EXPECT_EQ(r.g.GetSavedPulse(0, back), c.shots > 0);
        if (c.shots > 0) {
            EXPECT_EQ(back.result.iSec, 3);
            EXPECT_EQ(back.result.st.wYear, 2026);
        }
        EXPECT_FALSE(r.g.GetSavedPulse(c.shots, back));
        // Closed before the next row writes the same file; this is done after a refused load too.
        r.g.m_pPulseFile->CloseStatic();
        EXPECT_EQ(ReadAll(file), c.bytes); // read only
    }
    // Three bytes cannot hold even the count word, which is a third result besides sound (0) and
    // damaged (1).
    EXPECT_EQ(q5shots::CheckPulseImage(noise.data(), 3), -1);
}

// One value no measurement gives, in the first of two shots, refuses the file
// as damaged; in the second, the file holds the first shot only. Values at
// the edges of what a shot can hold are kept.
TEST(ShotFiles, APulseShotHoldsOnlyValuesAMeasurementGives) {
    Recording r;
    r.Stored();
    const fs::path file = Native(r.g.m_SessionFolder) / "PULSE.dat";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::function<void(tagADCPulseRecord&)> edit;
        bool plausible;
    };
    // The numbers are captured by value, because the returned functions are stored in the table
    // and run long after these calls have ended.
    auto param = [](int k, double v) { return [k, v](tagADCPulseRecord& s) { s.result.dParam[k] = v; }; };
    auto value = [](int j, double v) { return [j, v](tagADCPulseRecord& s) { s.dPoints[j] = v; }; };
    // The rows stand in pairs close to a limit where there is one: -36.3 dB passes and -36.5 dB
    // does not, 196.6 V passes and 197 V does not, whatever the sign. 3 V raised by 36.3 dB is
    // about 196 V, so both limits describe the same pulse. Balances only have to be finite, the
    // number of values may be 0 to 80, and the date must exist in the calendar.
    const Case cases[] = {
        {"attenuation of -1000 dB", param(2, -1000.0), false},
        {"attenuation of -1e6 dB", param(3, -1e6), false},
        {"attenuation of -36.5 dB", param(2, -36.5), false},
        {"attenuation of -36.3 dB (196 V)", param(2, -36.3), true},
        {"attenuation above the 50 dB of no pulse", param(3, 50.01), false},
        {"attenuation of no pulse, 50 dB", param(3, 50.0), true},
        {"NaN attenuation", param(2, nan), false},
        {"infinite amplitude", param(0, inf), false},
        {"amplitude of 197 V", param(1, -197.0), false},
        {"amplitude of 196.6 V", param(1, -196.6), true},
        {"width of 489 ns", param(4, 489.0), false},
        {"fall time of 488 ns", param(9, 488.0), true},
        {"NaN rise time", param(6, nan), false},
        {"infinite energy balance", param(10, inf), false},
        {"NaN width balance", param(12, nan), false},
        {"amplitude balance of 1e6", param(11, 1e6), true},
        {"a pulse value of 1e9 V", value(17, 1e9), false},
        {"a NaN pulse value", value(79, nan), false},
        {"a pulse value of -196.6 V", value(0, -196.6), true},
        {"81 pulse values", [](tagADCPulseRecord& s) { s.result.iPoints = 81; }, false},
        {"no pulse values", [](tagADCPulseRecord& s) { s.result.iPoints = 0; }, true},
        {"a negative stamp", [](tagADCPulseRecord& s) { s.result.iSec = -1; }, false},
        {"month 13", [](tagADCPulseRecord& s) { s.result.st.wMonth = 13; }, false},
        {"30 February", [](tagADCPulseRecord& s) { s.result.st = SYSTEMTIME{2026, 2, 1, 30, 0, 0, 0, 0}; },
         false},
        {"hour 24", [](tagADCPulseRecord& s) { s.result.st.wHour = 24; }, false},
        {"no capture time", [](tagADCPulseRecord& s) { s.result.st = SYSTEMTIME{}; }, false},
        {"29 February of a leap year",
         [](tagADCPulseRecord& s) { s.result.st = SYSTEMTIME{2028, 2, 2, 29, 23, 59, 59, 999}; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int at = 0; at < 2; ++at) {
            std::vector<tagADCPulseRecord> shots = {SoundShot(3), SoundShot(9)};
            c.edit(shots[std::size_t(at)]);
            const std::vector<BYTE> bytes = PulseImage(2, shots);
            WriteAll(file, bytes.data(), bytes.size());
            // A plausible edit keeps both shots. Otherwise the shots before the edited one remain:
            // none when it is the first, which makes the file damaged, and one when it is the
            // second, which still opens.
            const int held = c.plausible ? 2 : at;
            EXPECT_EQ(r.g.LoadSavedPulse(), held > 0 ? 0 : 1) << "in shot " << at + 1;
            EXPECT_EQ(r.g.m_pPulseFile->GetRecordsCount(), held) << "in shot " << at + 1;
            int shotsHeld = -1;
            EXPECT_EQ(q5shots::CheckPulseImage(bytes.data(), bytes.size(), &shotsHeld), held > 0 ? 0 : 1);
            EXPECT_EQ(shotsHeld, held);
            // The check of a single shot must agree with what the whole file gives, so the shot is
            // also tested on its own.
            EXPECT_EQ(q5shots::PulseShotPlausible(reinterpret_cast<const BYTE*>(&shots[std::size_t(at)])),
                      c.plausible);
            r.g.m_pPulseFile->CloseStatic();
        }
    }
}

TEST(ShotFiles, JitterShotsCarryTheStopFrameAndOpenWithTheirOwnSize) {
    Recording r;
    r.g.InitSavingJitter();
    r.Hold(42, 7);
    // The record is 71456 bytes long, so it is kept in a vector, zeroed, instead of on the stack.
    std::vector<BYTE> live(sizeof(tagJitterResult));
    auto* rec = reinterpret_cast<tagJitterResult*>(live.data());
    rec->iSamples = JITTER_SAMPLES;
    rec->iPoints = JITTER_POINTS;
    // These three are byte offsets inside the record. The values start behind the 96-byte header
    // and the frequencies at 3008, each block taking 2912 bytes, which is 364 doubles. The samples
    // start at 5920 and fill the remaining 65536 bytes, 32768 of two bytes each.
    rec->pSamples = 5920;
    rec->pValues = 96;
    rec->pFreqs = 3008;
    rec->dJitter = 0.75;
    rec->sSamples[9] = -9;
    // The caller's record has neither stamp nor date; both are filled in from the stop frame when
    // the shot is added. It is added twice so that reading index 1 also proves the step from one
    // record to the next.
    EXPECT_TRUE(r.g.AddSavingJitter(rec));
    EXPECT_TRUE(r.g.AddSavingJitter(rec));
    r.Stored();
    const fs::path file = Native(r.g.m_SessionFolder) / "JITTER.dat";
    const auto bytes = ReadAll(file);
    ASSERT_EQ(bytes.size(), 4u + 2u * 71456u);
    std::int32_t second = 0;
    // Behind the count word, the stamp stands at byte 76 of the record and the date at 80, where
    // the month is the second 16-bit word.
    std::memcpy(&second, bytes.data() + 4 + 76, 4);
    EXPECT_EQ(second, 42);
    EXPECT_EQ(bytes[4 + 80 + 2], 5); // the stop frame's month
    std::uint32_t words[3];
    std::memcpy(words, bytes.data() + 4 + 64, sizeof words);
    EXPECT_EQ(words[0], 5920u);
    EXPECT_EQ(words[1], 96u);
    EXPECT_EQ(words[2], 3008u);
    ASSERT_EQ(r.g.LoadSavedJitter(), 0);
    tagJitterLayout layout;
    const BYTE* back = r.g.GetSavedJitter(1, layout);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(layout.size, 71456u);
    std::int16_t code = 0;
    // Sample 9 is two bytes wide, hence 18 bytes behind the start of the samples.
    std::memcpy(&code, back + layout.samplesAt + 18, 2);
    EXPECT_EQ(code, -9);

    // Records of other counts open with the size of the first record.
    const auto small = JitterRecord(1000, 10, 0.5);
    std::vector<BYTE> image(4);
    const std::int32_t three = 3;
    std::memcpy(image.data(), &three, 4);
    for (int i = 0; i < 3; ++i)
        image.insert(image.end(), small.begin(), small.end());
    WriteAll(file, image.data(), image.size());
    ASSERT_EQ(r.g.LoadSavedJitter(), 0);
    EXPECT_EQ(r.g.m_pJitterFile->GetRecordsCount(), 3);
    ASSERT_NE(r.g.GetSavedJitter(2, layout), nullptr);
    EXPECT_EQ(layout.samplesAt, 96u + 160u);
}

TEST(ShotFiles, DamagedJitterFilesDoNotOpen) {
    Recording r;
    r.Stored();
    const fs::path file = Native(r.g.m_SessionFolder) / "JITTER.dat";
    // Sizes of the three: 2256 bytes, 2 * (1100 + 32 + 48) = 2360, and 2 * (1008 + 72 + 48) = 2256
    // again. What has to match is the size of the records, not their counts.
    const auto a = JitterRecord(1000, 10, 0.5);
    const auto b = JitterRecord(1100, 4, 0.5);   // another size
    const auto c = JitterRecord(1008, 9, 0.5);   // another layout of a's size
    auto huge = JitterRecord(16, 1, 0.5);
    const std::int32_t big = 0x7FFFFFF0;
    std::memcpy(huge.data() + 40, &big, 4);     // counts overflow the size formula
    auto negative = JitterRecord(16, 1, 0.5);
    const std::int32_t minus = -40;
    std::memcpy(negative.data() + 44, &minus, 4);
    struct Case {
        const char* name;
        std::int32_t count;
        std::vector<std::vector<BYTE>> records;
        std::size_t cut = 0;
        int want;
    };
    // In the second row the records have 2256, 2236 and 2276 bytes, together exactly 3 * 2256. The
    // file's length therefore looks right for its count, and only a look at each record's own
    // counts finds the mismatch.
    const Case cases[] = {
        {"two sizes", 2, {a, b}, 0, 1},
        {"three records, sizes averaging out", 3, {a, JitterRecord(990, 10, 0), JitterRecord(1010, 10, 0)}, 0, 1},
        {"truncated", 2, {a, a}, 100, 1},
        {"count above the records", 3, {a, a}, 0, 1},
        {"overflowing counts", 1, {huge}, 0, 1},
        {"negative counts", 1, {negative}, 0, 1},
        {"header only", 1, {}, 0, 1},
        {"same size, own layout", 2, {a, c}, 0, 0},
    };
    for (const Case& k : cases) {
        std::vector<BYTE> image(4);
        std::memcpy(image.data(), &k.count, 4);
        for (const auto& rec : k.records)
            image.insert(image.end(), rec.begin(), rec.end());
        // Takes bytes off the end; a cut of 0 leaves the image whole, and the row without records
        // is just the 4-byte count.
        image.resize(image.size() - k.cut);
        WriteAll(file, image.data(), image.size());
        const int got = r.g.LoadSavedJitter();
        EXPECT_EQ(got != 0, k.want != 0) << k.name;
        std::size_t size = 0;
        EXPECT_EQ(q5shots::CheckJitterImage(image.data(), image.size(), size) != 0, k.want != 0) << k.name;
        tagJitterLayout layout;
        // After a refused load no record may be handed out, not even the first, which can be
        // intact.
        if (k.want) {
            EXPECT_EQ(r.g.GetSavedJitter(0, layout), nullptr) << k.name;
        }
    }
}

TEST(ShotFiles, PulseExportWritesTheDayFolderAndTheTwoTexts) {
    // The folder and file names are built from the clock's date and time, so both the zone and the
    // clock are fixed to make them predictable.
    q5::test::ScopedTimeZone utc;
    q5::ScopedManualClock clock(1000, 1331715900000); // 2012-03-14 09:05:00 UTC
    Recording r;
    std::vector<short> samples(2048);
    for (int i = 0; i < 2048; ++i)
        samples[std::size_t(i)] = short(i - 1000);
    tagADCControl control{};
    // The first word 2 is printed as channel B. The second is stored unsigned as 65533 and must be
    // printed as the signed -3.
    const std::uint16_t words[2] = {2, std::uint16_t(-3)};
    std::memcpy(control.bytes, words, sizeof words);
    r.g.SavePulseTxtData(samples.data(), control);
    const fs::path day = Native(CAddress::KORVANE_FOLDER()) / "ADC" / "2012_03_14";
    const auto head = ReadAll(day / "09_05_00a.txt");
    const std::string want = q5::ToCp1251(u"Канал=B Att=-3 \n");
    EXPECT_EQ(std::string(head.begin(), head.end()), want);
    const auto body = ReadAll(day / "09_05_00.txt");
    const std::string text(body.begin(), body.end());
    // The samples run from -1000 to 1047 in order, so the first and last characters are enough to
    // show that none is lost at either end.
    EXPECT_EQ(text.substr(0, 12), "-1000,-999,-");
    std::size_t lines = 0, commas = 0;
    for (char ch : text) {
        lines += ch == '\n';
        commas += ch == ',';
    }
    // 2048 samples on 128 lines are 16 a line. Every sample is followed by a comma, the last of a
    // line included, so there are as many commas as samples.
    EXPECT_EQ(lines, 128u);
    EXPECT_EQ(commas, 2048u);
    EXPECT_EQ(text.substr(text.size() - 7), "1047,\r\n");
    // Without samples the stop frame's are taken; without those nothing.
    r.g.m_pStopFrame = nullptr;
    // One second later the file would be named 09_05_01, so the files of the first call cannot be
    // mistaken for output of this one.
    clock.Advance(1000);
    r.g.SavePulseTxtData(nullptr, control);
    EXPECT_FALSE(fs::exists(day / "09_05_01.txt"));
}
