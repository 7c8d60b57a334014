/*
 * Prepares what the table view's tests run on: a voice session recorded by running a program,
 * sessions written byte by byte, and the globals wired together as the view expects. A recording
 * is made in a private folder and renamed into a shared cache, where a stamp tells whether it is
 * still current. A test places or crafts a folder, gives it to Load, then brings the view up with
 * Open or RunModal. Load has to come first, as the view reads the session through g.
 */
#include "p862t_fixture.h"

#include "BDialog.h"
#include "../../tests/SessionMakers.h"

#include <platform/codepage.h>
#include <platform/screen.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace p862t_test {

namespace {

// Filled only when this process makes the recording itself; a session taken from the cache leaves
// it empty.
std::string g_output;

// Reads the first line without its newline. A missing file gives an empty string, which cannot
// equal a stamp because Recorded gives up on an empty one.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::string text;
    std::getline(in, text);
    return text;
}

// Runs the stand-in on fresh roots and copies its voice session to "to";
// false when it kept none.
bool Record(const fs::path& to) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    const std::string command = std::string(Q5_BIN_DIR) + "/zentor-q5 --voice --quiet 2>&1";
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[512];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
            g_output.append(buf, n);
        g_output += "\n(exit " + std::to_string(::pclose(p)) + ")";
    }
    fs::path found;
    std::error_code ec;
    // With the error code given, a folder that cannot be read ends the walk instead of throwing.
    // If several folders hold a P862.dat, the last one met is taken.
    for (auto it = fs::recursive_directory_iterator(roots.Instrument(), ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename() == "P862.dat")
            found = it->path().parent_path();
    if (found.empty())
        return false;
    fs::copy(found, to, fs::copy_options::recursive, ec);
    return !ec;
}

// The recording is kept in the build tree for every test process of this
// program (ctest runs each test on its own), made again when the stand-in
// or one of its libraries was built anew. Parallel processes each record into their own folder and
// the first to rename it into place wins.
std::string Recorded() {
    const fs::path cache = fs::path(Q5_BIN_DIR).parent_path() / "test-cache" / "p862t-voice";
    std::error_code ec;
    // What makes the session: the stand-in and its libraries.
    const std::string stamp = vn4_test::SessionMakersStamp(Q5_BIN_DIR);
    if (stamp.empty())
        return {};
    if (ReadText(cache / "stamp") == stamp && fs::exists(cache / "session" / "P862.dat"))
        return (cache / "session").string();
    fs::create_directories(cache.parent_path(), ec);
    // The private folder lies beside the cache, so the later rename stays within one directory.
    // mkdtemp replaces the X's in place and therefore needs the string's own writable buffer.
    std::string pattern = (cache.parent_path() / "p862t-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return {};
    const fs::path mine(pattern);
    if (!Record(mine / "session")) {
        fs::remove_all(mine, ec);
        return {};
    }
    // The stream is a temporary, so the stamp is written and closed at the end of this statement,
    // before the folder is renamed into place.
    std::ofstream(mine / "stamp") << stamp << "\n";
    // The stamp is read again because another process may have put a current recording in place
    // while this one was running; that one must not be deleted.
    if (ReadText(cache / "stamp") != stamp)
        fs::remove_all(cache, ec); // a stale recording
    fs::rename(mine, cache, ec);
    if (ec)
        fs::remove_all(mine, ec); // another process was first
    // Success is judged by the file and not by the rename, so a process that lost the race returns
    // the winner's session.
    return fs::exists(cache / "session" / "P862.dat") ? (cache / "session").string() : std::string();
}

} // namespace

const std::string& VoiceSessionDir() {
    static const std::string dir = Recorded();
    return dir;
}
const std::string& VoiceRecordingOutput() { return g_output; }

std::string Utf8(const CString& s) { return q5::ToUtf8(std::u16string_view(LPCTSTR(s), std::size_t(s.GetLength()))); }

// The record is zeroed first, so a short reference name is padded with zeros and one that fills
// szRef has no terminator. The values suit the printed formats: lq 3.25 gives fMOS 3.5, and 60000
// points at 8000 per second make 7.5 s.
tagP862_SHORTRESULT ShortResult(int second, int fullTest, float lq, const char* ref) {
    tagP862_SHORTRESULT r{};
    r.fLQ = lq;
    r.fMOS = lq + 0.25f;
    r.fDelayRange = 12.5f;
    r.fDelayStd = 1000.0f;
    r.fErrors = 0.125f;
    r.fLosses = 0.5f;
    r.uId = std::uint32_t(second);
    std::memcpy(r.szRef, ref, std::min(std::strlen(ref), sizeof r.szRef));
    std::memcpy(r.cStart, "ABCD", 4);
    std::memcpy(r.cEnd, "WXYZ", 4);
    r.iDegPoints = 60000;
    r.iRefPoints = 58000;
    r.iSpectrRecord = fullTest;
    return r;
}

void P862TBench::SetUp() {
    q5::SetScreenSize(1280, 1024);
    RegisterP862TResources();
    CDataD::SetDefGeneralReg(reg);
    g = std::make_unique<CGlobals>(&source);
    g->m_pGeneralReg = &reg;
    g->m_pHostState = &host;
    g->m_pMeasStart = &measStart;
    g->m_pLiveStart = &liveStart;
    g->m_pStoredStart = &storedStart;
    // The source shares the mode stored inside g, so g has to exist before this line.
    source.m_pMode = &g->m_Mode;
    g->SetGeneralSetupData(&reg);
    font.CreateFont(-14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH,
                    u"Courier New");
    g->m_pFontReport = &font;
}

// The window goes first, as the view was built on g. g is released before sp because it holds a
// plain pointer to it.
void P862TBench::TearDown() {
    if (view && view->m_hWnd)
        view->DestroyWindow();
    view.reset();
    Pump();
    if (sp)
        sp->CloseStatic();
    g.reset();
    sp.reset();
}

// The returned path ends in a backslash because Load appends file names directly: "S" gives
// C:\Q5Archive\S\. The copy does not overwrite, so a name serves once per test.
CString P862TBench::Place(const std::string& linuxDir, const char* name) {
    const fs::path to = fs::path(roots.Drive('C')) / "Q5Archive" / name;
    fs::create_directories(to.parent_path());
    fs::copy(linuxDir, to, fs::copy_options::recursive);
    return CString(u"C:\\Q5Archive\\") + CString(q5::FromUtf8(name).c_str()) + u"\\";
}

// The count word is written as given, whatever the number of rows, so a test can promise more
// records than the file holds. Both files are truncated on opening, so the same name can be
// crafted again with new contents.
CString P862TBench::Craft(const std::vector<int>& seconds, std::int32_t count,
                          const std::vector<tagP862_SHORTRESULT>& rows, const char* name) {
    const fs::path dir = fs::path(roots.Drive('C')) / "Q5Archive" / name;
    fs::create_directories(dir);
    std::ofstream records(dir / "SpectrSgn.dat", std::ios::binary);
    const std::int32_t stored = std::int32_t(seconds.size());
    records.write(reinterpret_cast<const char*>(&stored), 4);
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        auto rec = std::make_unique<tagSpectrSgnStruct>();
        // The struct is written out as raw bytes, so all of it is cleared, padding included,
        // before the number and the second are set.
        std::memset(rec.get(), 0, sizeof *rec);
        rec->iNumber = std::int32_t(i + 1);
        rec->iSec = seconds[i];
        records.write(reinterpret_cast<const char*>(rec.get()), sizeof *rec);
    }
    records.close();
    std::ofstream shorts(dir / "P862.dat", std::ios::binary);
    shorts.write(reinterpret_cast<const char*>(&count), 4);
    for (const tagP862_SHORTRESULT& r : rows)
        shorts.write(reinterpret_cast<const char*>(&r), sizeof r);
    shorts.close();
    return CString(u"C:\\Q5Archive\\") + CString(q5::FromUtf8(name).c_str()) + u"\\";
}

void P862TBench::Load(const CString& folder) {
    g->m_Mode = 4;
    g->m_SessionFolder = folder;
    source.LoadTwoCanalData(folder + u"TwoCanalSetup.ini", 4);
    CBDialog::ReadSysTimeOnly(folder + u"SysTime.ini", storedStart);
    // On a second Load the old store is deleted here while g still points to it; g gets the new
    // address in the last line.
    sp = std::make_unique<CSpectrSgn>();
    sp->m_pMode = &g->m_Mode;
    sp->LoadSavedSpectr(folder);
    g->m_pSpectrSgn = sp.get();
}

CP862T& P862TBench::Open() {
    view = std::make_unique<CP862T>(nullptr, CP862T::IDD, CP862T::kMenu, 0, g.get());
    EXPECT_TRUE(view->Create(CP862T::IDD));
    Pump();
    return *view;
}

// DoModal returns only once the dialog has closed, so the hook must send or post something that
// closes it. The hook is matched by template id and refers to this call's argument, hence its
// removal afterwards. The view object stays, so its result code can be read.
void P862TBench::RunModal(const std::function<void(CP862T&)>& hook) {
    view = std::make_unique<CP862T>(nullptr, CP862T::IDD, CP862T::kMenu, 0, g.get());
    CP862T* v = view.get();
    q5::ui::SetModalHook([&hook, v](HWND, UINT id) {
        if (id == CP862T::IDD)
            hook(*v);
    });
    v->DoModal();
    q5::ui::SetModalHook(nullptr);
}

} // namespace p862t_test
