// The editor's and the chooser's templates: every control exists, and the
// editor's controls stay above its preview, which starts at y = 280.
#include "HelpResources.h"

#include <platform/screen.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Opens the template modally and checks its controls while it is up; the
// lowest control bottom in client pixels.
int CheckTemplate(UINT id, std::initializer_list<int> controls, const char* screenshot) {
    RegisterHelpResources(Q5_BIN_DIR);
    int bottom = 0;
    q5::ui::SetModalHook([&](HWND hwnd, UINT shown) {
        if (shown != id)
            return;
        for (int control : controls) {
            HWND item = ::GetDlgItem(hwnd, control);
            EXPECT_NE(item, nullptr) << id << " " << control;
            if (!item)
                continue;
            RECT r;
            ::GetWindowRect(item, &r);
            POINT p{r.right, r.bottom};
            ::ScreenToClient(hwnd, &p);
            bottom = std::max(bottom, int(p.y));
        }
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
        if (const char* dir = std::getenv("Q5_HELP_SCREENSHOT_DIR"))
            q5::ui::SaveScreenPng(std::string(dir) + "/" + screenshot);
        ::EndDialog(hwnd, IDCANCEL);
    });
    CDialog dialog(id);
    dialog.DoModal();
    q5::ui::SetModalHook(nullptr);
    return bottom;
}

TEST(EditorTemplates, EditorControlsStayAboveThePreview) {
    const int bottom = CheckTemplate(
        148, {1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026,
              1027, 1028, 1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1042, 1050,
              1051, 1053, 1068, 1070, 1073},
        "editor148.png");
    EXPECT_GT(bottom, 0);
    EXPECT_LT(bottom, 280);
}

TEST(EditorTemplates, ChooserHasItsControls) {
    EXPECT_GT(CheckTemplate(150, {1065, 1066, 1067, 1071, 1072, IDOK, IDCANCEL}, "chooser150.png"), 0);
}

} // namespace
