// An instrument served over the link (a temporary device folder), a card of
// an instrument in drive E: and the commander's program on drive C:, with
// sessions laid out as the instrument stores them.
#pragma once

#include "LinkFixture.h"

#include "Address.h"
#include "DataD.h"
#include "DirTreeCtrl.h"
#include "ImportCopy.h"
#include "ImportTestText.h"
#include "RemoteDir.h"

#include <platform/paths.h>
#include <platform/screen.h>
#include <platform/testing_ui.h>
#include <platform/ui.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace import_test {

using namespace link_test;

// One session's files: name -> bytes.
using Files = std::map<std::string, std::string>;

// A statistics session of the kind with per-second records of channel A
// (and B when asked).
inline Files StatsSession(int kind, std::size_t secRecords, bool withB = false, std::size_t minRecords = 3,
                          std::size_t quarterRecords = 2) {
    std::string setup(88, '\0');
    setup[4] = char(kind);
    setup[6] = 80;
    Files f{{"TwoCanalSetup.ini", setup}, {"ACanalSetup.ini", std::string(40, 'a')}, {"Info.txt", ""}};
    if (secRecords) {
        f["A_SEC.dat"] = Pattern(28 * secRecords, 2);
        // The session file: its count of seconds at offset 4.
        std::string full(16, '\0');
        const std::uint32_t seconds = std::uint32_t(secRecords);
        std::memcpy(&full[4], &seconds, 4);
        f["A_FULL.dat"] = full;
    }
    if (minRecords)
        f["A_MIN.dat"] = Pattern(108 * minRecords, 3);
    if (quarterRecords)
        f["A_MIN15.dat"] = Pattern(184 * quarterRecords, 4);
    if (withB) {
        f["BCanalSetup.ini"] = std::string(40, 'b');
        f["B_SEC.dat"] = Pattern(28 * secRecords, 5);
    }
    f.erase("Info.txt");
    return f;
}

// An identity file: serial word at offset 2, the option word at offset 8.
inline std::string Identity(std::uint16_t serial, bool cable, std::size_t size = 80) {
    std::string b(std::max<std::size_t>(size, 12), '\0');
    std::memcpy(&b[2], &serial, 2);
    const std::uint32_t variant = cable ? 0x100u : 0u;
    std::memcpy(&b[8], &variant, 4);
    b.resize(size);
    return b;
}

class ImportTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        q5::SetScreenSize(1280, 1024);
        CAddress::SetModulePath(u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe");
        fs::create_directories(roots.Drive('C') + "/Korvane/Q5Cmd");
        RegisterRemoteDirResources();
        remoteData = device + "/SD_Card/Korvane/E1/DATA/";
        card = roots.Drive('E') + "/Korvane/E1/DATA/";
        archive = roots.Drive('C') + "/Korvane/Q5Archive/";
    }
    void TearDown() override {
        q5::ui::SetModalHook(nullptr);
        CAddress::SetModulePath(CString());
        LinkTest::TearDown();
    }
    static void Place(const std::string& folder, const Files& files) {
        for (const auto& [name, bytes] : files)
            WriteFile(folder + "/" + name, bytes);
    }
    // The caches the instrument's archive browser writes.
    static void BuildCaches(const std::string& data) {
        tagFolderParam totals{};
        totals.uMaxKind = FOLDER_PARAM_KINDS - 1;
        CDataD::GetFoldersParam(CString(q5::UnmapPath(data).c_str()), &totals, false, 0, nullptr);
    }
    // Connects to the instrument as the import command does.
    void Connect() {
        ASSERT_TRUE(OpenConnection());
        SetRemoteStorageCard();
    }
    // Runs the dialog; act runs with the tree shown, then the dialog closes.
    void Run(CRemoteDir& dlg, const std::function<void(CRemoteDir&, HWND)>& act) {
        q5::ui::SetModalHook([&](HWND h, UINT id) {
            if (id != CRemoteDir::IDD)
                return;
            q5::test::Pump();
            act(dlg, h);
            ::PostMessage(h, WM_CLOSE, 0, 0);
        });
        dlg.DoModal();
    }
    // Opens the folders below the source root as a user would and selects
    // the last ("" selects the root item).
    static bool Select(CRemoteDir& dlg, const CString& below) {
        CDirTreeCtrl* tree = dlg.Tree();
        if (!tree)
            return false;
        HTREEITEM item = tree->GetRootItem();
        CString rest = below;
        while (item && !rest.IsEmpty()) {
            const int cut = rest.Find(u'\\');
            const CString piece = cut < 0 ? rest : rest.Left(cut);
            rest = cut < 0 ? CString() : rest.Mid(cut + 1);
            tree->Expand(item, TVE_EXPAND);
            q5::test::Pump();
            HTREEITEM next = nullptr;
            for (HTREEITEM c = tree->GetChildItem(item); c && !next; c = tree->GetNextSiblingItem(c))
                if (tree->GetItemText(c).CompareNoCase(piece) == 0)
                    next = c;
            item = next;
        }
        if (!item)
            return false;
        tree->SelectItem(item);
        q5::test::Pump();
        return true;
    }
    static void Click(HWND dlg, int id) {
        ::SendMessage(::GetDlgItem(dlg, id), BM_CLICK, 0, 0);
        q5::test::Pump();
    }
    static bool Enabled(HWND dlg, int id) { return ::IsWindowEnabled(::GetDlgItem(dlg, id)) != FALSE; }
    static bool Visible(HWND dlg, int id) { return ::IsWindowVisible(::GetDlgItem(dlg, id)) != FALSE; }
    static CString Text(HWND dlg, int id) {
        TCHAR buffer[512] = {};
        ::GetWindowText(::GetDlgItem(dlg, id), buffer, 511);
        return buffer;
    }
    static void Shot(HWND dlg, const std::string& name) {
        if (const char* dir = std::getenv("Q5_COMMANDER_SCREENSHOT_DIR")) {
            ::RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
            q5::ui::SaveScreenPng(std::string(dir) + "/" + name);
        }
    }

    std::string remoteData, card, archive;
};

} // namespace import_test
