// A window base with its command bar and the message box as PNG pictures,
// for looking at them: written only when Q5_QENTIS_SCREENSHOT_DIR names a
// folder. The pictures are the repository's own drawings.
#include "BDialog.h"
#include "MyMessageBox.h"
#include "QentisFixture.h"

#include <cstdlib>
#include <string>

using namespace qentis_test;

namespace {

class PictureWindow : public CBDialog {
public:
    explicit PictureWindow(CGlobals* g) : CBDialog(nullptr, kWindowTemplate, 0, kToolBar, g) {
        m_MarkA = {20, 40};
        m_MarkB = {20, 70};
    }
};

std::string Bitmaps() {
    const std::string data = Q5_TEST_DATA_DIR;  // .../instrument/windows/tests/data
    return data.substr(0, data.rfind('/')) + "/../../host/resources/bitmaps/";
}

TEST_F(QentisTest, ScreensAsPng) {
    const char* dir = std::getenv("Q5_QENTIS_SCREENSHOT_DIR");
    if (!dir || !*dir)
        GTEST_SKIP() << "Q5_QENTIS_SCREENSHOT_DIR names no folder";
    ASSERT_TRUE(q5::RegisterBitmapResourceFile(kToolBar, Bitmaps() + "130_measurement_bar.bmp"));
    ASSERT_TRUE(q5::RegisterBitmapResourceFile(383, Bitmaps() + "383_msgbox_question.bmp"));
    OpenLink();
    source.m_CanalData[0].usON = 1;
    source.m_CanalData[0].ins.usDefect = 2;
    source.m_CanalData[0].ins.usSendErrorsON = 1;
    PictureWindow w(g.get());
    ASSERT_TRUE(w.Create(kWindowTemplate));
    w.SendMessage(WM_CHILD_HOVER, ID_HAND_DEFECT, 40);
    Pump();
    w.UpdateWindow();
    Pump();
    EXPECT_TRUE(q5::ui::SaveScreenPng(std::string(dir) + "/window_base.png"));

    // The box in a readable face (the test face draws blocks).
    const q5::ui::DialogTemplate fixed = *q5::ui::FindDialogTemplate(kMessageBoxTemplate);
    q5::ui::DialogTemplate readable = fixed;
    readable.fontFace = u"DejaVu Sans";
    q5::ui::RegisterDialogTemplate(readable);
    CMyMessageBox box;
    q5::ui::SetModalHook([&](HWND dialog, UINT) {
        Pump();
        ::UpdateWindow(dialog);
        Pump();
        EXPECT_TRUE(q5::ui::SaveScreenPng(std::string(dir) + "/message_box.png"));
        ::PostMessage(dialog, WM_COMMAND, IDNO, 0);
    });
    MyMessageBox(box, u"Вы действительно хотите удалить\nконфигурацию 'line1' ?", nullptr, 36, RGB(0, 0, 0));
    q5::ui::SetModalHook(nullptr);
    q5::ui::RegisterDialogTemplate(fixed);
    w.DestroyWindow();
}

} // namespace
