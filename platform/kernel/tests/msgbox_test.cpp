/*
 * Checks which button a message box answers with when no user is there, and how handlers intercept
 * boxes. MessageBoxRecorder stands in as the handler while it is in scope: it hands out scripted
 * answers, falls back to the default button and keeps each request for inspection. The handler is
 * process-wide state, so whatever was installed before has to be put back.
 */
#include <platform/kernel.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

namespace {

TEST(MessageBoxes, DefaultAnswerIsTheDefaultButtonOfTheSet) {
    struct Case {
        UINT type;
        int answer;
    };
    // MB_DEFBUTTON2 and MB_DEFBUTTON3 pick by position in the set: in MB_YESNOCANCEL the second
    // button is No, so the answer is IDNO. Icon flags must not change the result.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_DEFBUTTON2, IDOK}, // the set has one button
        {MB_OKCANCEL | MB_ICONQUESTION, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_YESNO | MB_ICONSTOP, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(q5::DefaultMessageBoxAnswer(c.type), c.answer) << std::hex << c.type;
}

TEST(MessageBoxes, RecorderScriptsAnswersAndKeepsTexts) {
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    // One answer for four boxes: the first takes IDNO, which differs from the IDYES default of
    // MB_YESNO, and the rest use their defaults.
    boxes.Script({IDNO});
    EXPECT_EQ(MessageBox(nullptr, u"Сохранить?", u"Q-5", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(nullptr, u"Second", nullptr, MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL); // default after script
    HWND main = q5::CreateWindowHandle(static_cast<WNDPROC>(nullptr), u"Zentor Q-5");
    // AfxMessageBox takes no owner or caption, so both come from this window, as the checks on
    // list[2] show.
    q5::SetMainWindow(main);
    EXPECT_EQ(AfxMessageBox(u"Third", MB_ICONSTOP), IDOK);
    // Registered so that the AfxMessageBox overload taking a number can find its text.
    q5::RegisterString(60001, u"From the string table");
    EXPECT_EQ(AfxMessageBox(60001), IDOK);
    const auto list = boxes.Boxes();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].text, u"Сохранить?");
    EXPECT_EQ(list[0].caption, u"Q-5");
    EXPECT_EQ(list[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
    // A null caption is recorded as "Error".
    EXPECT_EQ(list[1].caption, u"Error");
    EXPECT_EQ(list[2].caption, u"Zentor Q-5");
    EXPECT_EQ(list[2].owner, main);
    EXPECT_EQ(list[3].text, u"From the string table");
    DestroyWindow(main);
}

TEST(MessageBoxes, RecorderRestoresTheHandler) {
    int calls = 0;
    // Counts the call and answers IDRETRY, which an MB_OK box could not give by default, so the
    // answer shows which handler ran.
    q5::MessageBoxHandler outer = [&](const q5::MessageBoxRequest&) { return ++calls, IDRETRY; };
    auto previous = q5::SetMessageBoxHandler(outer);
    {
        q5::test::MessageBoxRecorder boxes;
        MessageBox(nullptr, u"inner", u"", MB_OK);
        EXPECT_EQ(boxes.Count(), 1u);
    }
    EXPECT_EQ(MessageBox(nullptr, u"outer", u"", MB_OK), IDRETRY);
    // Only the box after the scope was counted, so the inner one did not reach this handler.
    EXPECT_EQ(calls, 1);
    // outer refers to the local calls, so it must be replaced before the test returns.
    q5::SetMessageBoxHandler(previous);
}

} // namespace
