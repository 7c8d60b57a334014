// A running modal dialog is the active window, and the window active before
// it is active again after it; the reader of type-241 tool-bar resources.
#include <platform/dialog.h>
#include <platform/toolbar_resource.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

namespace {

// Checks which window is active while modal dialogs nest, and which tool-bar resources the reader
// accepts. Both dialogs come from one registered template, and a modal hook plays the user: it
// records the active window and posts WM_CLOSE so that DoModal can return. The tool-bar test
// registers resources under separate ids and reads them back.
constexpr UINT kTemplate = 7301;

void RegisterTemplate() {
    q5::ui::DialogTemplate t;
    t.id = kTemplate;
    t.style = WS_POPUP | WS_CAPTION;
    t.cx = 100;
    t.cy = 50;
    q5::ui::RegisterDialogTemplate(t);
}

TEST(ModalActive, TheRunningDialogIsActiveAndTheOuterOneAfterIt) {
    RegisterTemplate();
    CDialog outer(kTemplate), inner(kTemplate);
    HWND activeInOuter = nullptr, activeInInner = nullptr, activeAfterInner = nullptr;
    int depth = 0;
    // The first call, at depth 0, is for outer; the DoModal inside it brings the hook back at
    // depth 1 for inner. The lambda holds the locals by reference, so it must be taken off before
    // they go.
    q5::ui::SetModalHook([&](HWND dialog, UINT) {
        if (depth++ == 0) {
            activeInOuter = ::GetActiveWindow();
            EXPECT_EQ(activeInOuter, dialog);
            inner.DoModal();
            activeAfterInner = ::GetActiveWindow();
            ::PostMessage(dialog, WM_CLOSE, 0, 0);
        } else {
            activeInInner = ::GetActiveWindow();
            EXPECT_EQ(activeInInner, dialog);
            ::PostMessage(dialog, WM_CLOSE, 0, 0);
        }
    });
    outer.DoModal();
    q5::ui::SetModalHook(nullptr);
    EXPECT_NE(activeInInner, activeInOuter);
    EXPECT_EQ(activeAfterInner, activeInOuter);
}

TEST(ToolBarResource, ReadsImageSizeAndIdsAndRefusesWhatDoesNotFit) {
    q5::ui::RegisterToolBarResource(reinterpret_cast<const void*>(&RegisterTemplate), 7302, 16, 15, {5, 0, 7});
    q5::ui::ToolBarResource bar;
    ASSERT_TRUE(q5::ui::ReadToolBarResource(MAKEINTRESOURCE(7302), bar));
    EXPECT_EQ(bar.version, 1);
    EXPECT_EQ(bar.image, CSize(16, 15));
    EXPECT_EQ(bar.ids, (std::vector<UINT>{5, 0, 7}));
    EXPECT_FALSE(q5::ui::ReadToolBarResource(MAKEINTRESOURCE(7399), bar)) << "missing";
    const WORD shortOne[] = {1, 16, 15, 4, 1, 2};  // says 4 items, holds 2
    q5::RegisterResource(reinterpret_cast<const void*>(&RegisterTemplate), RT_TOOLBAR, MAKEINTRESOURCE(7303),
                         shortOne, sizeof shortOne);
    EXPECT_FALSE(q5::ui::ReadToolBarResource(MAKEINTRESOURCE(7303), bar));
    // The count 1 matches the one id after it, which leaves version 2 as the reason to refuse.
    const WORD version2[] = {2, 16, 15, 1, 9};
    q5::RegisterResource(reinterpret_cast<const void*>(&RegisterTemplate), RT_TOOLBAR, MAKEINTRESOURCE(7304),
                         version2, sizeof version2);
    EXPECT_FALSE(q5::ui::ReadToolBarResource(MAKEINTRESOURCE(7304), bar));
}

} // namespace
