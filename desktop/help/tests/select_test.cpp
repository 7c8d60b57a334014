// The chooser dialog: picture mode with a folder field, the fallback when
// the folder is missing, link mode's preview, and what OK and Cancel give.
#include "HelpResources.h"
#include "Select.h"

#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

CString Text(HWND dialog, int id) {
    TCHAR text[300] = {};
    ::GetDlgItemText(dialog, id, text, 300);
    return text;
}

class Chooser : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterHelpResources(Q5_BIN_DIR);
        const fs::path help = fs::path(m_roots.Drive('C')) / "Lumetra";
        fs::create_directories(help / "Image" / "WinMain");
        fs::create_directories(help / "Text");
        for (const char* name : {"a.JPG", "b.JPG"})
            std::ofstream(help / "Image" / name) << "x";
        for (const char* name : {"001.JPG", "002.JPG"})
            std::ofstream(help / "Image" / "WinMain" / name) << "x";
        std::ofstream(help / "Text" / "Long.txt") << std::string(300, 'x');
        std::ofstream(help / "Text" / "Short.txt") << "short";
    }
    // Runs the chooser; inside sees it up and ends it with the button given.
    void Run(CSelect& dlg, const std::function<int(HWND)>& inside) {
        q5::ui::SetModalHook([&](HWND hwnd, UINT id) {
            if (id == 150)
                ::SendMessage(hwnd, WM_COMMAND, WPARAM(inside(hwnd)), 0);
        });
        dlg.DoModal();
        q5::ui::SetModalHook(nullptr);
    }
    q5::test::TempRoots m_roots;
};

// A folder and a name in the field; a folder that does not exist gives the
// image folder's own pictures with the name selected and the part's name in
// the folder edit.
TEST_F(Chooser, PictureMode) {
    struct Case {
        const char16_t *current, *part;
        UINT folderCheck;
        const char16_t* folderEdit;
        LRESULT count, selected;
        const char16_t* result;
    } cases[] = {
        {u"WinMain\\002", u"Other", BST_CHECKED, u"WinMain", 2, 1, u"WinMain\\002"},
        {u"Gone\\b", u"Part", BST_UNCHECKED, u"Part", 2, 1, u"b"},
    };
    for (const auto& c : cases) {
        CSelect dlg(u"C:\\Lumetra\\");
        dlg.m_strCurrent = c.current;
        dlg.m_strPart = c.part;
        Run(dlg, [&](HWND hwnd) {
            EXPECT_EQ(::IsDlgButtonChecked(hwnd, 1072), c.folderCheck);
            EXPECT_EQ(Text(hwnd, 1071), CString(c.folderEdit));
            EXPECT_EQ(::SendDlgItemMessage(hwnd, 1065, LB_GETCOUNT, 0, 0), c.count);
            EXPECT_EQ(::SendDlgItemMessage(hwnd, 1065, LB_GETCURSEL, 0, 0), c.selected);
            return IDOK;
        });
        EXPECT_EQ(dlg.m_strResult, CString(c.result));
    }
    CSelect cancel(u"C:\\Lumetra\\");
    Run(cancel, [](HWND) { return IDCANCEL; });
    EXPECT_TRUE(cancel.m_strResult.IsEmpty());
}

TEST_F(Chooser, LinkModePreviewsThePart) {
    CStringArray names;
    names.Add(u"Short");
    names.Add(u"Long");
    CSelect dlg(u"C:\\Lumetra\\");
    dlg.m_nMode = 2;
    dlg.m_pNames = &names;
    dlg.m_nCount = 2;
    dlg.m_strCurrent = u" long ";
    Run(dlg, [](HWND hwnd) {
        TCHAR text[64] = {};
        ::GetWindowText(hwnd, text, 64);
        EXPECT_EQ(CString(text), CString(u"Выбор ссылки"));
        EXPECT_EQ(Text(hwnd, 1066).GetLength(), 257);
        EXPECT_EQ(Text(hwnd, 1067), CString(u"300Байт"));
        return IDOK;
    });
    EXPECT_EQ(dlg.m_strResult, CString(u"Long"));
}

} // namespace
