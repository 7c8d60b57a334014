// The archive folder tree over an archive of session folders: the sorted
// listing with its hiding and removal rules, the item data and the two
// messages to the parent, lazy placeholders, the walk to a path, several
// roots, the double click, and bad input.
#include "DataD.h"
#include "DirTreeCtrl.h"
#include "WidgetMessages.h"
#include "WidgetTest.h"

#include <platform/shellapi.h>
#include <platform/testing.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using widget_test::Heard;
using widget_test::Pump;

constexpr int kVkAdd = 0x6B;
constexpr int kVkSubtract = 0x6D;

struct Selection {
    WPARAM kind;
    CString text;
};

// Writes "comment <folder name>".
int NameComment(LPCTSTR folder, TCHAR* out) {
    CString c = CString(u"comment ") + CString(folder).Mid(CString(folder).ReverseFind(u'\\') + 1);
    for (int i = 0; i <= c.GetLength(); ++i)
        out[i] = i < c.GetLength() ? c[i] : 0;
    return 0;
}

// Writes the longest comment the comment function may give: 91 characters.
int LongComment(LPCTSTR, TCHAR* out) {
    for (int i = 0; i < 91; ++i)
        out[i] = u'Ж';
    out[91] = 0;
    return 0;
}

class DirTreeTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        data = roots.Instrument() + "/Korvane/E1/DATA/";
        fs::create_directories(data);
    }
    void TearDown() override {
        TakeSelections();  // the receiver frees every buffer
        tree.reset();
        TakeSelections();
        WidgetTest::TearDown();
    }
    // A session of the kind: "TwoCanalSetup.ini" (88 bytes) and bytes of
    // data, in the archive or below another folder.
    void Session(const std::string& relative, int kind, std::size_t bytes, const std::string& base = {}) {
        const std::string dir = (base.empty() ? data : base) + relative + "/";
        fs::create_directories(dir);
        std::string tcd(88, '\0');
        tcd[4] = char(kind);
        std::ofstream(dir + "TwoCanalSetup.ini", std::ios::binary) << tcd;
        std::ofstream(dir + "A_SEC.dat", std::ios::binary) << std::string(bytes, 'x');
    }
    CDirTreeCtrl& Make(BYTE mode = 0) {
        tree = std::make_unique<CDirTreeCtrl>(mode, u"");
        tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS,
                     CRect(0, 0, 320, 440), m_main.get(), 1201);
        return *tree;
    }
    std::vector<Selection> TakeSelections() {
        std::vector<Selection> out;
        for (Heard& h : m_main->m_heard)
            if (h.msg == WM_DIRTREE_SELECT && h.l) {
                auto* buffer = reinterpret_cast<TCHAR*>(h.l);
                out.push_back({h.w, CString(buffer)});
                delete[] buffer;
                h.l = 0;
            }
        return out;
    }
    std::vector<std::pair<WPARAM, LPARAM>> Progress() {
        std::vector<std::pair<WPARAM, LPARAM>> out;
        for (const Heard& h : m_main->Of(WM_DIRTREE_PROGRESS))
            out.push_back({h.w, h.l});
        return out;
    }
    std::vector<CString> Children(HTREEITEM item) const {
        std::vector<CString> out;
        for (HTREEITEM c = tree->GetChildItem(item); c; c = tree->GetNextSiblingItem(c))
            out.push_back(tree->GetItemText(c));
        return out;
    }
    HTREEITEM Child(HTREEITEM item, const CString& name) const {
        for (HTREEITEM c = tree->GetChildItem(item); c; c = tree->GetNextSiblingItem(c))
            if (tree->GetItemText(c) == name)
                return c;
        return nullptr;
    }
    CString Data(HTREEITEM item) const {
        auto* p = reinterpret_cast<const TCHAR*>(tree->GetItemData(item));
        return p ? CString(p) : CString(u"<none>");
    }
    // Opens an item as the user does (keyboard), which always reads it again.
    void UserOpen(HTREEITEM item) {
        tree->SelectItem(item);
        tree->SendMessage(WM_KEYDOWN, kVkAdd);
    }
    bool IsPlaceholder(HTREEITEM item) const {
        return item && tree->GetItemText(item).IsEmpty() && !tree->GetItemData(item) &&
               !tree->GetNextSiblingItem(item);
    }

    q5::test::TempRoots roots;
    std::string data;
    std::unique_ptr<CDirTreeCtrl> tree;
};

const CString kRoot = u"\\Korvane\\E1\\DATA\\";

TEST_F(DirTreeTest, ListingSortsHidesByKindsAndSizeAndRemovesOnlyEmptyFolders) {
    struct Case {
        UINT kinds;
        DWORD minimum;
        std::vector<CString> shown;
        std::vector<CString> rootData;  // data of 2026_12 and of 2026_10
        bool emptyRemoved;
    } cases[] = {
        {0xFFFFFFFF, 80, {u"2026_10", u"2026_12", u"Zeta"}, {u"1676^2\n", u"88^1\n"}, true},
        {0xFFFFFFFF, 100, {u"2026_12", u"Zeta"}, {u"1676^2\n"}, true},
        {1u << 3, 80, {u"2026_10", u"2026_12"}, {u"1088^1\n", u"88^1\n"}, false},
        {1u << 5, 80, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kinds);
        fs::remove_all(data);
        Session("2026_12/2026_12_14/10_00_00", 3, 1000);
        Session("2026_12/2026_12_14/11_00_00", 0, 500);
        Session("2026_10/2026_10_01/09_00_00", 3, 0);  // 88 bytes: small
        Session("Zeta/12_00_00", 0, 300);
        fs::create_directories(data + "2026_11");       // empty
        std::ofstream(data + "notes.txt") << "a file";  // files are not listed
        TakeSelections();
        m_main->m_heard.clear();

        CDirTreeCtrl& t = Make();
        t.SetViewReg(c.kinds, c.minimum);
        ASSERT_TRUE(t.DisplayTree(kRoot, 0, CString()));
        EXPECT_EQ(t.GetStyle() & TVS_EDITLABELS, 0u);
        EXPECT_EQ(fs::exists(data + "2026_11"), !c.emptyRemoved);
        EXPECT_TRUE(fs::exists(data + "2026_10"));  // small but not empty: kept
        HTREEITEM top = t.GetRootItem();
        if (c.shown.empty()) {
            EXPECT_EQ(top, nullptr);  // nothing shown: the listed item goes
            continue;
        }
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(t.GetItemText(top), CString(u"\\Korvane\\E1\\DATA"));
        EXPECT_EQ(Children(top), c.shown);
        EXPECT_EQ(Data(Child(top, u"2026_12")), c.rootData[0]);
        if (c.rootData.size() > 1) {
            EXPECT_EQ(Data(Child(top, u"2026_10")), c.rootData[1]);
        }
        // Every folder with subfolders shows an opening mark: one placeholder.
        EXPECT_TRUE(IsPlaceholder(t.GetChildItem(Child(top, u"2026_12"))));
        // Running totals after each folder taken, in the order found; the
        // listed item gets the totals with an empty comment.
        const auto progress = Progress();
        ASSERT_EQ(progress.size(), c.shown.size());
        WPARAM count = 0;
        LPARAM size = 0;
        for (const auto& p : progress) {
            EXPECT_GT(p.first, count);
            EXPECT_GT(p.second, size);
            count = p.first;
            size = p.second;
        }
        CString total;
        total.Format(u"%d^%d\n", int(size), int(count));
        EXPECT_EQ(Data(top), total);
    }
}

TEST_F(DirTreeTest, SelectionHandsTheParentACopyOfTheItemDataToFree) {
    Session("2026_12/2026_12_14/10_00_00", 3, 1000);
    Session("2026_12/2026_12_14/11_00_00", 0, 500);
    CDirTreeCtrl& t = Make();
    t.SetViewReg(0xFFFFFFFF, 80);
    t.SetCommentFunc(NameComment);
    ASSERT_TRUE(t.DisplayTree(kRoot, 0, CString()));
    t.ExpandRoot();  // opened as the user opens it: listed again
    HTREEITEM month = Child(t.GetRootItem(), u"2026_12");
    UserOpen(month);
    HTREEITEM day = Child(month, u"2026_12_14");
    ASSERT_NE(day, nullptr);
    UserOpen(day);
    EXPECT_EQ(Children(day), (std::vector<CString>{u"10_00_00", u"11_00_00"}));
    HTREEITEM session = Child(day, u"10_00_00");
    EXPECT_EQ(tree->GetChildItem(session), nullptr);  // nothing below a session
    TakeSelections();

    t.SelectItem(session);
    auto s = TakeSelections();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].kind, 2u);
    EXPECT_EQ(s[0].text, CString(u"1088^1\ncomment 10_00_00"));

    t.SelectItem(day);  // data, but children: 1 with the data
    s = TakeSelections();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].kind, 1u);
    EXPECT_EQ(s[0].text, CString(u"1676^2\ncomment 2026_12_14"));

    // Repeated by the parent for an item that is not selected: 0, empty.
    NMTREEVIEW nm{};
    nm.itemNew.hItem = session;
    LRESULT r = -1;
    t.OnItemSelChanged(&nm.hdr, &r);
    EXPECT_EQ(r, 0);
    s = TakeSelections();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].kind, 0u);
    EXPECT_TRUE(s[0].text.IsEmpty());

    // The double click goes to the parent, unchanged, and not to the tree.
    MSG m{t.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(12, 34), 0, {}};
    EXPECT_TRUE(t.PreTranslateMessage(&m));
    MSG posted{};
    ASSERT_TRUE(PeekMessage(&posted, m_main->m_hWnd, WM_LBUTTONDBLCLK, WM_LBUTTONDBLCLK, PM_REMOVE));
    EXPECT_EQ(posted.wParam, WPARAM(MK_LBUTTON));
    EXPECT_EQ(posted.lParam, MAKELPARAM(12, 34));
}

TEST_F(DirTreeTest, ClosingLeavesAPlaceholderAndReopeningReadsAgain) {
    Session("2026_12/2026_12_14/10_00_00", 3, 1000);
    // Old shows (176 bytes) but each of its sessions is too small.
    Session("Old/a/12_00_00", 3, 0);
    Session("Old/b/12_00_00", 3, 0);
    fs::create_directories(data + "Old/Empty1");
    CDirTreeCtrl& t = Make();
    t.SetViewReg(0xFFFFFFFF, 100);
    ASSERT_TRUE(t.DisplayTree(kRoot, 0, CString()));
    t.ExpandRoot();
    HTREEITEM top = t.GetRootItem();
    EXPECT_TRUE(t.GetItemState(top, TVIS_EXPANDED) & TVIS_EXPANDED);
    HTREEITEM month = Child(top, u"2026_12");
    UserOpen(month);
    EXPECT_EQ(Children(month), (std::vector<CString>{u"2026_12_14"}));
    t.SendMessage(WM_KEYDOWN, kVkSubtract);  // close it
    EXPECT_TRUE(IsPlaceholder(t.GetChildItem(month)));

    Session("2026_12/2026_12_15/08_00_00", 3, 2000);
    CString path = CString(kRoot) + u"2026_12";
    CDataD::RefreshAfterChanging(path, false, 0, nullptr);
    TakeSelections();
    m_main->m_heard.clear();
    UserOpen(month);
    EXPECT_EQ(Children(month), (std::vector<CString>{u"2026_12_14", u"2026_12_15"}));
    ASSERT_EQ(Progress().size(), 2u);
    EXPECT_EQ(Progress().back(), (std::pair<WPARAM, LPARAM>{2, 1088 + 2088}));

    // A folder whose subfolders are all hidden goes itself; of them only
    // the empty one is removed from the storage.
    HTREEITEM old = Child(top, u"Old");
    ASSERT_NE(old, nullptr);
    UserOpen(old);
    EXPECT_EQ(Child(top, u"Old"), nullptr);
    EXPECT_FALSE(fs::exists(data + "Old/Empty1"));
    EXPECT_TRUE(fs::exists(data + "Old/a/12_00_00"));

    // A folder that can no longer be searched lists nothing and goes.
    t.SelectItem(month);
    t.SendMessage(WM_KEYDOWN, kVkSubtract);
    fs::remove_all(data + "2026_12");
    UserOpen(month);
    EXPECT_EQ(Child(top, u"2026_12"), nullptr);
}

TEST_F(DirTreeTest, SetSelPathWalksWholeOrPartPaths) {
    Session("2026_12/2026_12_14/10_00_00", 3, 1000);
    Session("2026_12/2026_12_15/11_00_00", 3, 1000);
    Session("2026_12/2026_12_16/12_00_00", 3, 1000);
    Session("2026_12/2026_12_16/tiny", 3, 0);
    CDirTreeCtrl& t = Make();
    t.SetViewReg(0xFFFFFFFF, 100);
    ASSERT_TRUE(t.DisplayTree(kRoot, 0, CString()));
    t.ExpandRoot();
    HTREEITEM top = t.GetRootItem();
    UserOpen(Child(top, u"2026_12"));  // opened before: refreshed on the walk
    TakeSelections();

    // Case does not matter; the session is selected and reported.
    EXPECT_TRUE(t.SetSelPath(u"\\korvane\\E1\\data\\2026_12\\2026_12_15\\11_00_00\\"));
    HTREEITEM sel = t.GetSelectedItem();
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(t.GetFullPath(sel), CString(u"\\Korvane\\E1\\DATA\\2026_12\\2026_12_15\\11_00_00"));
    auto s = TakeSelections();
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.back().kind, 2u);
    EXPECT_EQ(s.back().text, CString(u"1088^1\n"));

    // A folder that exists but is hidden (too small): the walk stops there,
    // what it opened stays open, nothing is selected anew.
    t.SelectItem(nullptr);
    EXPECT_FALSE(t.SetSelPath(u"\\Korvane\\E1\\DATA\\2026_12\\2026_12_16\\tiny"));
    EXPECT_EQ(t.GetSelectedItem(), nullptr);
    HTREEITEM month = Child(top, u"2026_12");
    EXPECT_TRUE(t.GetItemState(month, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_NE(Child(month, u"2026_12_16"), nullptr);

    // Refused at once: a missing path, a path outside the roots, an empty one.
    EXPECT_FALSE(t.SetSelPath(u"\\Korvane\\E1\\DATA\\2026_12\\no_such"));
    EXPECT_FALSE(t.SetSelPath(u"\\Other\\2026_12"));
    EXPECT_FALSE(t.SetSelPath(u""));
    EXPECT_FALSE(t.SetSelPath(nullptr));
}

TEST_F(DirTreeTest, RootsSeparatedBySemicolonsAndTheirLimit) {
    Session("2026_12/2026_12_14/10_00_00", 3, 1000);
    const std::string card = roots.CreateCard("SD_CARD");
    Session("Korvane/12_00_00", 3, 100, card + "/");
    fs::create_directories(roots.Instrument() + "/Bare");
    CDirTreeCtrl& t = Make();
    t.SetViewReg(0xFFFFFFFF, 80);
    ASSERT_TRUE(t.DisplayTree(nullptr, 0, u"\\Korvane\\E1\\DATA\\;\\SD_CARD;\\Bare"));
    EXPECT_TRUE(t.m_strRoot.IsEmpty());
    EXPECT_EQ(Children(TVI_ROOT), (std::vector<CString>{u"\\Korvane\\E1\\DATA", u"\\SD_CARD", u"\\Bare"}));
    HTREEITEM first = t.GetRootItem();
    HTREEITEM second = t.GetNextSiblingItem(first);
    EXPECT_TRUE(IsPlaceholder(t.GetChildItem(first)));
    EXPECT_TRUE(IsPlaceholder(t.GetChildItem(second)));
    EXPECT_EQ(t.GetChildItem(t.GetNextSiblingItem(second)), nullptr);  // nothing inside
    int image = -1, selected = -1;
    t.GetItemImage(second, image, selected);
    EXPECT_EQ(image, SHELL_ICON_CARD);
    t.GetItemImage(first, image, selected);
    EXPECT_EQ(image, SHELL_ICON_FOLDER);
    EXPECT_EQ(t.GetImageList(TVSIL_NORMAL)->GetSafeHandle(), q5::ui::SystemImageList(true));
    EXPECT_TRUE(t.SetSelPath(u"\\SD_CARD\\Korvane"));

    // Only paths that end within 259 characters are taken.
    const CString pad(std::u16string(250, u'x').c_str());
    ASSERT_TRUE(t.DisplayTree(nullptr, 0, u"\\SD_CARD;\\Bare\\" + pad + u";\\Korvane"));
    EXPECT_EQ(Children(TVI_ROOT), (std::vector<CString>{u"\\SD_CARD"}));
}

TEST_F(DirTreeTest, BadInputNamesLongPathsDeepTreesExclusionsAndFiles) {
    // Names outside code page 1251 and a long path with the longest comment.
    Session("日本_𝄞/12_00_00", 3, 100);
    const std::string longName(120, 'L');
    Session(longName + "/" + longName + "/" + longName, 3, 100);
    // A deep tree.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "d" + std::to_string(i) + "/";
    Session(deep + "12_00_00", 3, 100);
    Session("Trash_Bin/12_00_00", 3, 100);

    CDirTreeCtrl& t = Make();
    t.SetViewReg(0xFFFFFFFF, 80);
    t.SetCommentFunc(LongComment);
    const CString exclusions[] = {u"TRASH"};
    t.SetExclusions(1, exclusions);
    ASSERT_TRUE(t.DisplayTree(kRoot, 0, CString()));
    HTREEITEM top = t.GetRootItem();
    const CString longText(std::u16string(longName.begin(), longName.end()).c_str());
    EXPECT_EQ(Children(top), (std::vector<CString>{longText, u"d0", u"日本_𝄞"}));
    // "188^1\n" and the comment cut so that the whole holds 91 characters.
    const CString d = Data(Child(top, u"日本_𝄞"));
    EXPECT_EQ(d.GetLength(), DIRTREE_DATA_CHARS - 1);
    EXPECT_EQ(d.Left(6), CString(u"188^1\n"));

    CString longPath = CString(kRoot);
    for (int i = 0; i < 3; ++i)
        longPath += longText + u"\\";
    EXPECT_TRUE(t.SetSelPath(longPath));
    auto s = TakeSelections();
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.back().text.GetLength(), DIRTREE_DATA_CHARS - 1);

    CString deepPath = CString(kRoot);
    for (int i = 0; i < 40; ++i)
        deepPath.AppendFormat(u"d%d\\", i);
    deepPath += u"12_00_00";
    EXPECT_TRUE(t.SetSelPath(deepPath));
    EXPECT_EQ(t.GetFullPath(t.GetSelectedItem()), deepPath);

    // With files: sorted after the folders, and a folder of files only stays.
    std::ofstream(data + "b.txt") << "b";
    std::ofstream(data + "a.dat") << "a";
    ASSERT_TRUE(t.DisplayTree(kRoot, 1, CString()));
    const auto all = Children(t.GetRootItem());
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[3], CString(u"a.dat"));
    EXPECT_EQ(all[4], CString(u"b.txt"));
}

// The opening mark shows where a folder holds a subfolder (a link to one,
// a hidden one), never for files or links to files alone; with files shown,
// every folder with a visible file has one. Storage cards listed under their
// parent get the card's icon, other folders the folder's.
TEST_F(DirTreeTest, OpeningMarksFollowWhatEachFolderHolds) {
    struct Case {
        const char* session;
        std::function<void(const std::string&)> add;
        bool mark;
    } cases[] = {
        {"10_00_00", [](const std::string&) {}, false},
        {"11_00_00", [this](const std::string& d) { Session("Extra", 3, 100, d); }, true},
        {"12_00_00", [this](const std::string& d) { fs::create_directory_symlink(data + "Away", d + "ToFolder"); },
         true},
        {"13_00_00", [](const std::string& d) { fs::create_symlink(d + "A_SEC.dat", d + "ToFile"); }, false},
        {"14_00_00", [](const std::string& d) { fs::create_symlink(d + "nowhere", d + "Gone"); }, false},
        {"15_00_00", [](const std::string& d) { fs::create_directories(d + ".hidden"); }, true},
    };
    fs::create_directories(data + "Away");
    for (const Case& c : cases) {
        Session(std::string("2026_12/") + c.session, 3, 100);
        c.add(data + "2026_12/" + c.session + "/");
    }
    CDirTreeCtrl& t = Make();
    t.SetViewReg(0xFFFFFFFF, 80);
    for (int showFiles : {0, 1}) {
        SCOPED_TRACE(showFiles);
        ASSERT_TRUE(t.DisplayTree(u"\\Korvane\\E1\\DATA\\2026_12\\", showFiles, CString()));
        HTREEITEM top = t.GetRootItem();
        for (const Case& c : cases) {
            HTREEITEM item = Child(top, CString(std::u16string(c.session, c.session + 8).c_str()));
            ASSERT_NE(item, nullptr) << c.session;
            EXPECT_EQ(IsPlaceholder(t.GetChildItem(item)), c.mark || showFiles) << c.session;
            int image = -1, selected = -1;
            t.GetItemImage(item, image, selected);
            EXPECT_EQ(image, SHELL_ICON_FOLDER) << c.session;
        }
    }

    roots.CreateCard("SD_CARD");
    Session("SD_CARD/Korvane/12_00_00", 3, 100, roots.Instrument() + "/");
    ASSERT_TRUE(t.DisplayTree(u"\\", 0, CString()));
    HTREEITEM top = t.GetRootItem();
    EXPECT_EQ(Children(top), (std::vector<CString>{u"Korvane", u"SD_CARD"}));
    for (const auto& [name, icon] : {std::pair{u"Korvane", SHELL_ICON_FOLDER}, std::pair{u"SD_CARD", SHELL_ICON_CARD}}) {
        int image = -1, selected = -1;
        t.GetItemImage(Child(top, name), image, selected);
        EXPECT_EQ(image, icon) << q5::ToUtf8(name);
        EXPECT_TRUE(IsPlaceholder(t.GetChildItem(Child(top, name))));
    }
}

TEST_F(DirTreeTest, RemoteModesSeparatorsAndMarkers) {
    Session("2026_12/10_00_00", 3, 1000);
    Session("2026_12/Plain/11_00_00", 3, 1000);
    CDirTreeCtrl remote(2, u"\\");
    EXPECT_EQ(remote.m_chSeparator, u'/');
    EXPECT_EQ(remote.GetSubPath(u"/a/b/c/"), CString(u"c"));

    CDirTreeCtrl& t = Make(1);
    EXPECT_EQ(t.m_chSeparator, u'\\');
    t.SetViewReg(0xFFFFFFFF, 80);
    ASSERT_TRUE(t.DisplayTree(u"\\Korvane\\E1\\DATA\\2026_12", 0, CString()));
    HTREEITEM top = t.GetRootItem();
    EXPECT_EQ(Children(top), (std::vector<CString>{u"10_00_00", u"Plain"}));
    // Remote folders: icon 4; a session ("y") has no opening mark, others do.
    int image = -1, selected = -1;
    t.GetItemImage(Child(top, u"Plain"), image, selected);
    EXPECT_EQ(image, 4);
    EXPECT_EQ(t.GetChildItem(Child(top, u"10_00_00")), nullptr);
    EXPECT_TRUE(IsPlaceholder(t.GetChildItem(Child(top, u"Plain"))));
    // No removal of folders in the remote modes.
    fs::create_directories(data + "2026_12/Empty");
    t.ExpandItem(top, TVE_EXPAND);
    EXPECT_TRUE(fs::exists(data + "2026_12/Empty"));
}

} // namespace
