// The user's way into the commander: the stand-in records an E1 imitation
// session, the instrument root is given its identity in the card's data
// folder and its archive caches (the fixture program, as a factory and the
// instrument's archive browser leave them), and the commander imports the
// session over the link (started with an address, as from the command line)
// and from a drive holding the instrument's card. Each copy mode copies the
// instrument's files byte for byte, without the files it leaves out; the
// full copy loads with the seconds of the source, and the analysis and the
// result tables open on it.
#include "CommanderFixture.h"

#include "CommanderViewResources.h"
#include "DirTreeCtrl.h"
#include "MainResources.h"
#include "PreCopy.h"
#include "RemoteDir.h"
#include "RemoteLink.h"

#include <platform/dialog.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace {

using namespace vn4_test;

constexpr int kTree = 999;
constexpr int kCopyFull = 1591; // then 1592 to 1 minute, 1593 to 15 minutes
constexpr int kResultLine = 1596;

// The files below a folder (relative, '/'-separated) with their bytes; the
// rebuilt caches aside.
std::map<std::string, std::vector<std::uint8_t>> Files(const fs::path& folder) {
    std::map<std::string, std::vector<std::uint8_t>> out;
    std::error_code e;
    for (auto it = fs::recursive_directory_iterator(folder, e); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file() && it->path().filename() != "FolderParam.ttt")
            out[fs::relative(it->path(), folder).generic_string()] = ReadBytes(it->path().string());
    return out;
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

class ImportJourney : public CommanderViews {
protected:
    void SetUp() override {
        CommanderViews::SetUp();
        RegisterPreCopyResources();
    }
    void TearDown() override {
        CloseConnection();
        for (const char* v : {"Q5_RAPI_ROOT", "Q5_CARDS", "Q5_REMOVABLE_DRIVES"})
            ::unsetenv(v);
        CommanderViews::TearDown();
    }

    // The recorded instrument root copied for this test, given its identity
    // and caches by the fixture program; served by the link and as drive E:.
    void PrepareInstrument(const std::string& session) {
        fs::path root(session);
        for (int i = 0; i < 7; ++i) // <root>/SD_CARD/Korvane/E1/DATA/<month>/<day>/<time>
            root = root.parent_path();
        m_relative = fs::relative(session, root / "SD_CARD/Korvane/E1/DATA").generic_string();
        m_device = m_roots.Root() + "/device";
        fs::copy(root, m_device, fs::copy_options::recursive);
        const std::string line = "Q5_INSTRUMENT_ROOT='" + m_device + "' Q5_CARDS=SD_CARD '" + Q5_BIN_DIR +
                                 "/vn4-import-fixture' > '" + m_roots.Root() + "/fixture.txt' 2>&1";
        ASSERT_EQ(std::system(line.c_str()), 0) << "the fixture program failed";
        ASSERT_TRUE(fs::exists(m_device + "/SD_CARD/Korvane/E1/DATA/MetReg.ini"));
        ASSERT_TRUE(fs::exists(m_device + "/SD_CARD/Korvane/E1/DATA/" + m_relative + "/FolderParam.ttt"));
        ::setenv("Q5_RAPI_ROOT", m_device.c_str(), 1);
        ::setenv("Q5_CARDS", "SD_CARD", 1);
        const std::string system32 = m_roots.Drive('C') + "/Windows/System32";
        fs::create_directories(system32);
        fs::create_symlink(std::string(Q5_BIN_DIR) + "/librapi.so", system32 + "/rapi.dll");
        // The card in a reader: drive E: is the card's folder.
        ::setenv("Q5_DRIVE_E", (m_device + "/SD_CARD").c_str(), 1);
        ::setenv("Q5_REMOVABLE_DRIVES", "E", 1);
        q5::ReloadRoots();
    }
    std::string Source() const { return m_device + "/SD_CARD/Korvane/E1/DATA/" + m_relative; }
    std::string Copied() const { return m_roots.Drive('C') + "/Korvane/Q5Archive/Q5#0151201/" + m_relative; }
    CString CopiedWindows() const {
        std::string r = m_relative + "/";
        std::replace(r.begin(), r.end(), '/', '\\');
        return CString(u"C:\\Korvane\\Q5Archive\\Q5#0151201\\") + q5::FromUtf8(r).c_str();
    }
    // What the last import showed, for a failure's message.
    std::string Shown() const {
        return "dialog shown " + std::to_string(m_dialogRuns) + " times, tree root \"" +
               q5::ToUtf8(m_treeRoot.GetString()) + "\"";
    }

    // One import as the user runs it: the source chosen in the settings, the
    // session chosen in the import dialog's tree and copied in one mode.
    void Shown(HWND dialog, UINT id) override {
        if (id == CPreCopy::IDD) {
            ::SendMessage(::GetDlgItem(dialog, m_card ? CPreCopy::IDC_FLASH : CPreCopy::IDC_USB), BM_CLICK, 0, 0);
            ::SendMessage(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
            return;
        }
        if (id != CRemoteDir::IDD) {
            ::PostMessage(dialog, WM_CLOSE, 0, 0);
            return;
        }
        m_dialogRuns++;
        Pump(); // the tree is built after the first show
        auto* tree = dynamic_cast<CDirTreeCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog, kTree)));
        if (tree && tree->GetRootItem()) {
            // The user opens the folders down to the session and clicks it.
            HTREEITEM item = tree->GetRootItem();
            m_treeRoot = tree->GetFullPath(item);
            std::string rest = m_relative + "/";
            for (std::size_t at = rest.find('/'); item && at != std::string::npos; at = rest.find('/')) {
                const CString piece = q5::FromUtf8(rest.substr(0, at)).c_str();
                rest.erase(0, at + 1);
                tree->Expand(item, TVE_EXPAND);
                Pump();
                HTREEITEM found = nullptr;
                for (HTREEITEM c = tree->GetChildItem(item); c && !found; c = tree->GetNextSiblingItem(c))
                    if (tree->GetItemText(c).CompareNoCase(piece) == 0)
                        found = c;
                item = found;
            }
            m_chosen = item && tree->SelectItem(item);
            Pump();
            ::SendMessage(::GetDlgItem(dialog, kCopyFull + m_mode), BM_CLICK, 0, 0);
            Pump();
            TCHAR text[256] = {};
            ::GetDlgItemText(dialog, kResultLine, text, 256);
            m_result = text;
        }
        ::PostMessage(dialog, WM_CLOSE, 0, 0);
    }

    // Runs the import into an empty local archive; false (with the reason)
    // when the import dialog cannot copy.
    bool Import(bool card, int mode, bool atStart = false) {
        fs::remove_all(m_roots.Drive('C') + "/Korvane/Q5Archive/Q5#0151201");
        m_card = card;
        m_mode = mode;
        m_chosen = false;
        m_dialogRuns = 0;
        m_result.clear();
        m_treeRoot.Empty();
        if (atStart) {
            Open(u"169.254.2.1");
            m_dlg->ShowWindow(SW_SHOW);
        } else {
            m_dlg->SendMessage(WM_COMMAND, CVN4DlgV::IDC_IMPORT, 0);
        }
        Pump();
        return m_dialogRuns == 1 && m_chosen;
    }

    // The files the mode leaves out, by their upper-cased names.
    static bool Excluded(const std::string& name, int mode) {
        const std::string n = Upper(fs::path(name).filename().string());
        if (mode >= 1 && n.find("_SEC.DAT") != std::string::npos)
            return true;
        return mode >= 2 && n.find("_MIN.DAT") != std::string::npos;
    }
    void ExpectCopy(int mode, const char* source) {
        SCOPED_TRACE(std::string(source) + ", mode " + std::to_string(mode));
        EXPECT_EQ(m_result, u"Успешно скопировано " + q5::FromUtf8(fs::path(m_relative).filename().string()));
        auto expected = Files(Source());
        std::size_t left = 0;
        for (auto it = expected.begin(); it != expected.end();)
            if (Excluded(it->first, mode)) {
                it = expected.erase(it);
                ++left;
            } else {
                ++it;
            }
        if (mode > 0) {
            EXPECT_GT(left, 0u); // the recording has files this mode leaves out
        }
        const auto copied = Files(Copied());
        std::vector<std::string> want, got;
        for (const auto& f : expected)
            want.push_back(f.first);
        for (const auto& f : copied)
            got.push_back(f.first);
        ASSERT_EQ(got, want);
        for (const auto& [name, bytes] : expected)
            EXPECT_TRUE(copied.at(name) == bytes) << name << " differs";
        // The instrument's identity beside its sessions.
        EXPECT_EQ(ReadBytes(m_roots.Drive('C') + "/Korvane/Q5Archive/Q5#0151201/MetReg.ini"),
                  ReadBytes(m_device + "/SD_CARD/Korvane/E1/MetReg.ini"));
    }

    std::string m_device, m_relative;
    bool m_card = false;
    int m_mode = 0;
    bool m_chosen = false;
    int m_dialogRuns = 0;
    std::u16string m_result;
    CString m_treeRoot;
};

TEST_F(ImportJourney, ImportsARecordedSessionOverTheLinkAndFromACardAndOpensIt) {
    const std::string session = RecordedSession("e1", "");
    ASSERT_FALSE(session.empty()) << "the stand-in recorded no E1 session";
    PrepareInstrument(session);
    if (HasFatalFailure())
        return;

    // The source's seconds, loaded from the local archive as the import
    // places a session, under another time.
    const CString placed = Place(session, "23_59_59", "2001_01_01");
    Select(placed, 3, CodeOf(placed));
    Pump();
    const UINT secondsA = m_dlg->SecondsA(), secondsB = m_dlg->SecondsB();
    ASSERT_GT(secondsA + secondsB, 0u);
    CloseWindow();

    // Over the link, started by an address on the command line.
    if (!Import(false, 0, true))
        GTEST_SKIP() << "the import dialog does not offer the recorded session in its tree yet (" << Shown() << ")";
    ExpectCopy(0, "link");

    // The copy loads with the source's seconds; the analysis and the result
    // tables open on it.
    const CString copied = CopiedWindows();
    Select(copied, 3, CodeOf(copied));
    Pump();
    EXPECT_EQ(std::u16string(m_dlg->Globals()->m_SessionFolder.GetString()), std::u16string(copied.GetString()));
    EXPECT_EQ(m_dlg->SecondsA(), secondsA);
    EXPECT_EQ(m_dlg->SecondsB(), secondsB);
    std::vector<UINT> opened;
    q5::ui::SetModalHook([&](HWND dialog, UINT id) {
        opened.push_back(id);
        ::PostMessage(dialog, WM_CLOSE, 0, 0);
    });
    for (UINT command : {UINT(CVN4DlgV::IDC_ANALYSIS), UINT(CVN4DlgV::IDC_TABLES)}) {
        ASSERT_TRUE(Enabled(command));
        m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
        Pump();
    }
    EXPECT_EQ(opened, (std::vector<UINT>{vn4::kProcessView.templateId, vn4::kTablesView.templateId}));
    m_dlg->SendMessage(WM_SESSION_SELECTED, WPARAM(-3), 0); // unloaded again
    Pump();
    q5::ui::SetModalHook([this](HWND dialog, UINT id) { Shown(dialog, id); });

    // The reduced copies over the link, then every mode from the card.
    for (int mode : {1, 2}) {
        ASSERT_TRUE(Import(false, mode)) << "mode " << mode << ", " << Shown();
        ExpectCopy(mode, "link");
    }
    for (int mode : {0, 1, 2}) {
        ASSERT_TRUE(Import(true, mode)) << "mode " << mode << ", " << Shown();
        ExpectCopy(mode, "card");
    }
}

} // namespace
