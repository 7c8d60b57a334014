// The archive browser's folder tree listing a day of sessions the stand-in
// recorded, with what a careless user leaves there: a session holding a
// subfolder, one without its statistics cache, one whose cache is damaged, a
// link to a folder inside a session and at the day's level, a FIFO inside a
// session and one named like a session. The items, their order, texts,
// icons and opening marks are held against values counted here from the
// files themselves; the user's files stay byte for byte.
#include "../HostProgram.h"

#include "DataD.h"
#include "DirTreeCtrl.h"

#include <platform/screen.h>
#include <platform/shellapi.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kListingCache[] = "FolderParam.ttt";

// "comment <folder name>", so that each item's text shows whose comment it got.
int ListingNameComment(LPCTSTR folder, TCHAR* out) {
    const CString f(folder);
    const CString c = CString(u"comment ") + f.Mid(f.ReverseFind(u'\\') + 1);
    for (int i = 0; i <= c.GetLength(); ++i)
        out[i] = i < c.GetLength() ? c[i] : 0;
    return 0;
}

// Bytes of the regular files directly in a folder, as the statistics count
// them: links and names beginning with "." left out.
DWORD ListingOwnFileBytes(const fs::path& folder) {
    DWORD bytes = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && !e.is_symlink() && e.path().filename().string()[0] != '.')
            bytes += DWORD(e.file_size());
    return bytes;
}

// Every entry below a folder but the statistics caches, links not followed:
// a file by its size and bytes, a FIFO by its kind alone (never opened).
std::map<std::string, std::string> ListingUserFiles(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).generic_string();
        const fs::file_status st = e.symlink_status();
        if (e.path().filename() == kListingCache)
            continue;
        if (fs::is_symlink(st)) {
            out[name] = "link " + fs::read_symlink(e.path()).string();
        } else if (fs::is_fifo(st)) {
            out[name] = "fifo";
        } else if (fs::is_directory(st)) {
            out[name] = "folder";
        } else {
            std::ifstream in(e.path(), std::ios::binary);
            out[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return out;
}

class HostArchiveTreeListing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_tz = std::make_unique<q5::test::ScopedTimeZone>("UTC");
        q5::test::TempRoots recorded;
        recorded.CreateCard();
        q5host::CHostProgram host(q5host::SteppedOptions(70));
        const q5host::HostResult r = host.Run();
        ASSERT_TRUE(r.ok);
        std::string path = recorded.Instrument() + q5::ToUtf8(std::u16string(r.folder.GetString()));
        for (char& c : path)
            if (c == '\\')
                c = '/';
        s_session = std::make_unique<q5::test::TempRoots>();
        s_copy = s_session->Root() + "/session";
        fs::copy(path, s_copy, fs::copy_options::recursive);
        fs::remove(fs::path(s_copy) / kListingCache);  // as recorded, before any listing
    }
    static void TearDownTestSuite() {
        s_session.reset();
        s_tz.reset();
    }

    void SetUp() override {
        ASSERT_FALSE(s_copy.empty());
        roots = std::make_unique<q5::test::TempRoots>();
        day = roots->Instrument() + "/Korvane/E1/DATA/2026_12/2026_12_14/";
        fs::create_directories(day);
        q5::SetScreenSize(640, 480);
        top = CreateWindowEx(0, u"STATIC", u"Tree", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                             nullptr);
        parent.Attach(top);
        tree = std::make_unique<CDirTreeCtrl>(0, u"");
        tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, CRect(0, 0, 320, 440), &parent, 1);
        tree->SetViewReg(0xFFFFFFFF, 80);
        tree->SetCommentFunc(ListingNameComment);
    }
    void TearDown() override {
        tree.reset();
        parent.Detach();
        DestroyWindow(top);
        roots.reset();
    }
    std::string Session(const std::string& name) {
        fs::copy(s_copy, day + name, fs::copy_options::recursive);
        return day + name + "/";
    }

    static inline std::unique_ptr<q5::test::ScopedTimeZone> s_tz;
    static inline std::unique_ptr<q5::test::TempRoots> s_session;
    static inline std::string s_copy;

    std::unique_ptr<q5::test::TempRoots> roots;
    std::string day;
    HWND top = nullptr;
    CWnd parent;
    std::unique_ptr<CDirTreeCtrl> tree;
};

TEST_F(HostArchiveTreeListing, RealSessionsWithSubfoldersLinksFifosAndBadCachesListAsTheirFilesSay) {
    const DWORD recorded = ListingOwnFileBytes(s_copy);
    ASSERT_EQ(std::distance(fs::directory_iterator(s_copy), fs::directory_iterator()), 20);  // and its cache

    Session("10_00_00");
    const std::string withFolder = Session("11_00_00");
    fs::copy(s_copy, withFolder + "Extra", fs::copy_options::recursive);
    const std::string noCache = Session("12_00_00");
    const std::string damaged = Session("13_00_00");
    const std::string linking = Session("14_00_00");
    fs::create_directory_symlink(withFolder + "Extra", linking + "ToFolder");
    const std::string piped = Session("15_00_00");
    ASSERT_EQ(::mkfifo((piped + "Pipe").c_str(), 0644), 0);
    fs::create_directory_symlink(day + "10_00_00", day + "16_00_00");
    ASSERT_EQ(::mkfifo((day + "17_00_00").c_str(), 0644), 0);

    // Every cache written as the browser writes them when it lists the
    // archive; then one removed and one cut short.
    int sessions = 0;
    CDataD::GetFilesLengthNew(u"\\Korvane\\E1\\DATA\\", &sessions, 0xFFFFFFFF);
    EXPECT_EQ(sessions, 6);  // the session below 11_00_00 counts, 11_00_00 itself not
    fs::remove(noCache + kListingCache);
    fs::resize_file(damaged + kListingCache, 10);
    const DWORD damagedBytes = recorded + 10;  // the damaged cache is a file of the session until rewritten

    const auto before = ListingUserFiles(day);

    struct Expected {
        CString name;
        DWORD bytes;
        bool mark;
    };
    const std::vector<Expected> expected = {
        {u"10_00_00", recorded, false},
        {u"11_00_00", recorded, true},  // the session in Extra
        {u"12_00_00", recorded, false},
        {u"13_00_00", damagedBytes, false},
        {u"14_00_00", recorded, true},
        {u"15_00_00", recorded, false},
        {u"16_00_00", recorded, false},
    };
    for (int pass = 0; pass < 2; ++pass) {  // the second lists the caches the first rewrote
        SCOPED_TRACE(pass);
        ASSERT_TRUE(tree->DisplayTree(u"\\Korvane\\E1\\DATA\\2026_12\\2026_12_14\\", 0, CString()));
        HTREEITEM root = tree->GetRootItem();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(tree->GetItemText(root), CString(u"\\Korvane\\E1\\DATA\\2026_12\\2026_12_14"));
        std::size_t i = 0;
        for (HTREEITEM c = tree->GetChildItem(root); c; c = tree->GetNextSiblingItem(c), ++i) {
            ASSERT_LT(i, expected.size()) << q5::ToUtf8(std::u16string(tree->GetItemText(c).GetString()));
            const Expected& e = expected[i];
            EXPECT_EQ(tree->GetItemText(c), e.name);
            CString text;
            text.Format(u"%d^1\ncomment %s", int(e.bytes), LPCTSTR(e.name));
            EXPECT_EQ(CString(reinterpret_cast<const TCHAR*>(tree->GetItemData(c))), text);
            int image = -1, selected = -1;
            tree->GetItemImage(c, image, selected);
            EXPECT_EQ(image, SHELL_ICON_FOLDER);
            // An opening mark is one placeholder item: empty, without data.
            HTREEITEM child = tree->GetChildItem(c);
            EXPECT_EQ(child != nullptr, e.mark) << q5::ToUtf8(std::u16string(e.name.GetString()));
            if (child) {
                EXPECT_TRUE(tree->GetItemText(child).IsEmpty());
                EXPECT_EQ(tree->GetItemData(child), 0u);
                EXPECT_EQ(tree->GetNextSiblingItem(child), nullptr);
            }
        }
        EXPECT_EQ(i, expected.size());
    }
    // The caches the listing had to count are whole again.
    EXPECT_EQ(fs::file_size(noCache + kListingCache), sizeof(tagFolderParam));
    EXPECT_EQ(fs::file_size(damaged + kListingCache), sizeof(tagFolderParam));
    EXPECT_TRUE(ListingUserFiles(day) == before);
}

} // namespace
