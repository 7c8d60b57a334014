// The settings report on a session the stand-in recorded, loaded as the
// archive browser loads it: the file report in its reports folder, its box,
// and the failures that must not be told as saved.
#include "../../tests/CommanderFixture.h"

#include "SettingDlg.h"

#include <platform/codepage.h>

#include <gtest/gtest.h>

namespace vn4_test {
namespace {

class SettingsOnSession : public Commander {
protected:
    void SetUp() override {
        Commander::SetUp();
        const std::string recorded = RecordedSession("e1", "");
        ASSERT_FALSE(recorded.empty());
        Open();
        m_session = Place(recorded);
        Select(m_session, 3, CodeOf(m_session));
        q5::ui::SetModalHook([](HWND dlg, UINT id) {
            if (id == CSettingDlg::IDD)
                ::SendMessage(::GetDlgItem(dlg, CSettingDlg::IDC_RUN), BM_CLICK, 0, 0);
        });
    }
    void TearDown() override {
        q5::ui::SetModalHook(nullptr);
        Commander::TearDown();
    }
    // The reports folder of the session: "Q5Archive\" becomes "Q5Archive\Reports\".
    CString Reports() const {
        CString folder = m_session;
        folder.Replace(u"Q5Archive\\", u"Q5Archive\\Reports\\");
        return folder;
    }
    CString m_session;
};

TEST_F(SettingsOnSession, FileReportWritesSetupAndSummaryAndSaysWhere) {
    int colour = 0;
    ShowSettingsReport(m_dlg->Globals(), 0, false, colour, nullptr);
    const std::string own = Linux(Reports() + u"Setup000.html");
    const std::vector<std::uint8_t> bytes = ReadBytes(own);
    const std::string text(bytes.begin(), bytes.end());
    ASSERT_FALSE(text.empty());
    auto ansi = [](const char16_t* t) {
        const std::u16string s(t);
        const int n = WideCharToMultiByte(1251, 0, s.data(), int(s.size()), nullptr, 0, nullptr, nullptr);
        std::string out(std::size_t(n), '\0');
        WideCharToMultiByte(1251, 0, s.data(), int(s.size()), out.data(), n, nullptr, nullptr);
        return out;
    };
    for (const char16_t* want : {u"Zentor Q-5 №0151201", u"Настройка анализатора ", u"Канал A ", u"Общие "})
        EXPECT_NE(text.find(ansi(want)), std::string::npos) << q5::ToUtf8(want);
    EXPECT_FALSE(ReadBytes(Linux(Reports() + u"_SUMMARY.html")).empty());
    CString folder = Reports();
    folder.Delete(folder.GetLength() - 1);
    const std::vector<std::u16string> boxes = m_boxes.Texts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (u"Сохранено в файлах Setup000.html и _SUMMARY.html\nв папке " + folder).Str());
    // The next report takes the next number and leaves one title block in the summary.
    ShowSettingsReport(m_dlg->Globals(), 0, false, colour, nullptr);
    EXPECT_FALSE(ReadBytes(Linux(Reports() + u"Setup001.html")).empty());
    const std::vector<std::uint8_t> summary = ReadBytes(Linux(Reports() + u"_SUMMARY.html"));
    const std::string s(summary.begin(), summary.end());
    const std::string title = ansi(u"Zentor Q-5 №0151201");
    EXPECT_EQ(s.find(title), s.rfind(title));
    EXPECT_NE(s.find(title), std::string::npos);
}

TEST_F(SettingsOnSession, NothingWrittenIsNeverToldAsSaved) {
    int colour = 0;
    // The summary cannot be opened: the report is not saved and says why,
    // and nothing of it stays.
    fs::create_directories(Linux(Reports() + u"_SUMMARY.html"));
    ShowSettingsReport(m_dlg->Globals(), 0, false, colour, nullptr);
    Pump();
    std::vector<std::u16string> boxes = m_boxes.Texts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind(u"Отчет не сохранен: ", 0), 0u);
    EXPECT_NE(boxes[0].find(u"_SUMMARY.html"), std::u16string::npos);
    EXPECT_FALSE(fs::exists(Linux(Reports() + u"Setup000.html")));
    // A reports folder that cannot be made (a file stands where it goes):
    // one box with the cause and the folder, nothing written.
    fs::remove_all(Linux(CString(u"C:\\Korvane\\Q5Archive\\Reports\\")));
    WriteBytes(Linux(CString(u"C:\\Korvane\\Q5Archive\\Reports")), "x", 1);
    ShowSettingsReport(m_dlg->Globals(), 0, false, colour, nullptr);
    Pump();
    boxes = m_boxes.Texts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].rfind(u"Отчет не сохранен: Cannot create a file when that file already exists.\n", 0), 0u)
        << q5::ToUtf8(boxes[1]);
    EXPECT_NE(boxes[1].find(u"\nC:\\Korvane\\Q5Archive\\Reports"), std::u16string::npos);
    for (const std::u16string& box : boxes)
        EXPECT_EQ(box.find(u"Сохранено"), std::u16string::npos);
}

} // namespace
} // namespace vn4_test
