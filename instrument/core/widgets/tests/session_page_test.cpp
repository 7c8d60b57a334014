// The session page of the general settings dialog: duration split and
// merge, the enabling rules, the free-space line, the card choice, the
// start time through the picker, the statistics rebuilt by the clear button.
#include "WidgetsFixture.h"

#include "DataD.h"
#include "EditFloat.h"
#include "GeneralSetup2.h"
#include "WidgetMessages.h"

#include <platform/datetime.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

class SessionPageTest : public WidgetsFixture {
protected:
    CGeneralSetup2& Open() {
        m_page = std::make_unique<CGeneralSetup2>(nullptr);
        m_page->m_pData = &m_data;
        m_page->m_pFontLabel = G().m_pFontLabel;
        m_page->m_pFontEdit = G().m_pFontEdit;
        m_page->m_bRegKind = m_GeneralReg.bRegKind;
        EXPECT_TRUE(m_page->Create(CGeneralSetup2::IDD, m_main.get()));
        m_page->ModifyStyle(WS_POPUP | WS_CAPTION, WS_CHILD);
        m_page->ShowWindow(SW_SHOW);
        PaintAll();
        return *m_page;
    }
    void TearDown() override {
        if (m_page && m_page->m_hWnd)
            m_page->DestroyWindow();
        m_page.reset();
        WidgetsFixture::TearDown();
    }
    CString Free() {
        CString text;
        m_page->m_txtFree.GetWindowText(text);
        return text;
    }
    tagGeneralData m_data{};
    std::unique_ptr<CGeneralSetup2> m_page;
};

TEST(SessionRules, DurationSplitAndMerge) {
    struct Split {
        std::uint32_t minutes;
        int days, hours, mins;
    };
    for (const Split& s : {Split{0, 0, 0, 0}, Split{61, 0, 1, 1}, Split{1440 + 125, 1, 2, 5}, Split{64800, 45, 0, 0},
                           Split{64801, 45, 0, 0}, Split{0xFFFFFFFFu, 45, 0, 0}}) {
        int d = -1, h = -1, m = -1;
        CGeneralSetup2::SplitDuration(s.minutes, d, h, m);
        EXPECT_EQ(d, s.days) << s.minutes;
        EXPECT_EQ(h, s.hours) << s.minutes;
        EXPECT_EQ(m, s.mins) << s.minutes;
    }
    struct Merge {
        int days, hours, mins;
        std::uint32_t minutes;
    };
    for (const Merge& m : {Merge{0, 0, 0, 0}, Merge{1, 2, 5, 1565}, Merge{44, 23, 59, 64799}, Merge{45, 0, 0, 64800},
                           Merge{45, 23, 0, 64800}, Merge{45, 23, 59, 64800}})
        EXPECT_EQ(CGeneralSetup2::MergeDuration(m.days, m.hours, m.mins), m.minutes) << m.days << ' ' << m.hours;
}

TEST(SessionRules, FreeSpaceText) {
    struct Case {
        bool readable;
        int freeKB, kind;
        const char16_t* text;
    };
    // 137,301 bytes an hour for E1, 59,449 for the attenuation kind (8).
    const Case cases[] = {
        {true, 0, 3, u"Свободно 0 KБ - на 0 час. в одном канале"},
        {true, 1000, 3, u"Свободно 0 KБ - на 0 час. в одном канале"},
        {true, 2048, 3, u"Свободно 1048 KБ - на 7 час. в одном канале"},
        {true, 3072 + 1000, 3, u"Свободно 3 МБ - на 22 час. в одном канале"},
        {true, 3072 + 1000, 8, u"Свободно 3 МБ - на 51 час. в одном канале"},
        {true, 400000, 11, u"Свободно 389 МБ"},
        {true, 2147483647, 3, u"Свободно 2097151 МБ"},
        {false, 0, 3, u"'\\SD_CARD2' недоступна"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGeneralSetup2::FreeSpaceText(c.readable, c.freeKB, c.kind, CString(u"\\SD_CARD2")), CString(c.text))
            << c.freeKB << " kind " << c.kind;
    // The kilobyte text carries a Latin K.
    EXPECT_EQ(CGeneralSetup2::FreeSpaceText(true, 0, 0, CString())[11], u'K');
}

TEST_F(SessionPageTest, EnablingFollowsBlockingRecordingAndTheKind) {
    struct Case {
        BYTE locked, recording, kind;
        bool start, duration, storage;
    };
    const Case cases[] = {
        {0, 0, 0, true, true, true},    {0, 0, 3, true, true, true},    {1, 0, 3, false, false, false},
        {0, 1, 3, false, false, false}, {0, 0, 2, false, false, false}, {0, 0, 4, true, false, true},
        {0, 0, 5, true, false, true},   {0, 0, 9, false, false, true},  {0, 0, 10, false, false, true},
        {0, 0, 8, true, true, true},
    };
    for (const Case& c : cases) {
        G().m_SetupLocked = c.locked;
        G().m_Recording = c.recording;
        m_GeneralReg.bRegKind = c.kind;
        const CGeneralSetup2::Enabling e = CGeneralSetup2::EnablingFor(G());
        EXPECT_EQ(e.start, c.start) << int(c.kind) << int(c.locked) << int(c.recording);
        EXPECT_EQ(e.duration, c.duration) << int(c.kind);
        EXPECT_EQ(e.storage, c.storage) << int(c.kind);
    }
    // The page applies its flags to its controls.
    CGeneralSetup2& page = Open();
    page.m_bStartEnabled = 0;
    page.m_bDurationEnabled = 0;
    page.m_bStorageEnabled = 1;
    page.SendMessage(WM_NULL);
    EXPECT_FALSE(page.m_chkOn.IsWindowEnabled());
    EXPECT_FALSE(page.GetDlgItem(CGeneralSetup2::IDC_PICKER)->IsWindowEnabled());
    EXPECT_FALSE(page.m_pDays->IsWindowEnabled());
    EXPECT_FALSE(page.m_pMinutes->IsWindowEnabled());
    EXPECT_TRUE(page.m_cmbDrive.IsWindowEnabled());
}

TEST_F(SessionPageTest, StoredFieldsShowAndAreStoredBack) {
    AddCard("SD_CARD2");
    m_data.dwStartSec = 86400 + 3600 + 2 * 60 + 3; // a day or more: the time of day is shown
    m_data.iPlannedMinutes = 70000;                // above 45 days
    for (char16_t& c : m_data.szCard)
        c = u'Z'; // 32 characters, no terminator, matching no card
    m_data.bStartOn = 1;
    CGeneralSetup2& page = Open();
    SYSTEMTIME st{};
    ASSERT_EQ(page.GetDlgItem(CGeneralSetup2::IDC_PICKER)->SendMessage(DTM_GETSYSTEMTIME, 0, LPARAM(&st)),
              LRESULT(GDT_VALID));
    EXPECT_EQ(st.wHour, 1);
    EXPECT_EQ(st.wMinute, 2);
    EXPECT_EQ(st.wSecond, 3);
    EXPECT_EQ(page.m_pDays->GetData(), 45);
    EXPECT_EQ(page.m_pHours->GetData(), 0);
    EXPECT_EQ(page.m_pMinutes->GetData(), 0);
    EXPECT_EQ(page.m_chkOn.GetCheck(), BST_CHECKED);
    ASSERT_EQ(page.m_cmbDrive.GetCount(), 2);
    EXPECT_EQ(page.m_cmbDrive.GetCurSel(), 1); // no match: the last card
    CString last;
    page.m_cmbDrive.GetLBText(1, last);

    // The start time through the picker, 45 days and 23 hours, the check.
    st.wHour = 13;
    st.wMinute = 14;
    st.wSecond = 15;
    page.GetDlgItem(CGeneralSetup2::IDC_PICKER)->SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&st));
    page.m_pHours->SetData(23);
    page.m_chkOn.SetCheck(BST_UNCHECKED);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(CGeneralSetup2::IDC_ON, BN_CLICKED), LPARAM(page.m_chkOn.m_hWnd));
    page.SendMessage(WM_SAVE_PAGE);
    EXPECT_EQ(std::uint32_t(m_data.dwStartSec), 13u * 3600 + 14 * 60 + 15);
    EXPECT_EQ(int(m_data.iPlannedMinutes), 64800);
    EXPECT_EQ(page.m_pHours->GetData(), 0); // the fields show what was stored
    EXPECT_EQ(m_data.bStartOn, 0);
    EXPECT_EQ(GetGeneralDataCard(m_data), last);
}

// The user's click on "Старт по времени" turns the box: the screen shows
// the box changed where it stands, the record takes the state, and a page
// opened again on the record shows it checked.
TEST_F(SessionPageTest, AClickTurnsTheTimedStartAndThePageOpenedAgainShowsIt) {
    m_data.bStartOn = 0;
    CGeneralSetup2& page = Open();
    CRect box;
    page.m_chkOn.GetWindowRect(&box);
    ASSERT_FALSE(box.IsRectEmpty());
    const auto pixels = [&box] {
        PaintAll();
        const std::shared_ptr<q5::Raster> screen = q5::ui::GetScreen();
        std::vector<std::uint32_t> out;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.left + box.Height(); ++x) // the square at the left
                out.push_back(screen->Get(x, y));
        return out;
    };
    const std::vector<std::uint32_t> unchecked = pixels();
    const CPoint centre = box.CenterPoint();
    q5::ui::InjectClick(centre.x, centre.y);
    Pump();
    const std::vector<std::uint32_t> checked = pixels();
    EXPECT_NE(checked, unchecked) << "the box looks the same after the click";
    EXPECT_EQ(page.m_chkOn.GetCheck(), BST_CHECKED);
    EXPECT_EQ(m_data.bStartOn, 1);

    // Opened again on the record: shown checked, drawn as after the click.
    page.DestroyWindow();
    Open();
    EXPECT_EQ(m_page->m_chkOn.GetCheck(), BST_CHECKED);
    EXPECT_EQ(pixels(), checked);

    // A second click turns it off again.
    q5::ui::InjectClick(centre.x, centre.y);
    Pump();
    EXPECT_EQ(pixels(), unchecked);
    EXPECT_EQ(m_data.bStartOn, 0);
}

TEST_F(SessionPageTest, FreeSpaceOfATemporaryCardAndOfAnUnreadableOne) {
    SetGeneralDataCard(m_data, CString(u"\\SD_CARD"));
    const CString second = AddCard("SD_CARD2");
    CGeneralSetup2& page = Open();
    CString selected;
    page.m_cmbDrive.GetSelection(selected);
    EXPECT_EQ(selected, CString(u"\\SD_CARD"));
    EXPECT_EQ(Free().Left(9), CString(u"Свободно "));

    // The second card goes away after the list was made.
    page.m_cmbDrive.SetSelection(second);
    std::filesystem::remove_all(CardFolder("SD_CARD2"));
    page.SendMessage(WM_COMMAND, MAKEWPARAM(CGeneralSetup2::IDC_DRIVE, CBN_SELCHANGE), 0);
    EXPECT_EQ(Free(), CString(u"'\\SD_CARD2' недоступна"));
}

TEST_F(SessionPageTest, ClearButtonRebuildsTheCardsStatistics) {
    const CString root = WriteArchive();
    const CString day = ArchivePath("2026_12/2026_12_14");
    int sessions = 0;
    const DWORD before = CDataD::GetFilesLengthNew(day, &sessions, 0xFFFFFFFF);
    EXPECT_EQ(sessions, 4);
    // A file added behind the cached statistics' back is not counted...
    {
        std::ofstream more(CardFolder() + "/Korvane/E1/DATA/2026_12/2026_12_14/10_00_00/BE1_SEC.dat");
        more << std::string(500, 'y');
    }
    EXPECT_EQ(CDataD::GetFilesLengthNew(day, &sessions, 0xFFFFFFFF), before);
    // ... until the clear button rebuilds them.
    SetGeneralDataCard(m_data, CString(u"\\SD_CARD"));
    CGeneralSetup2& page = Open();
    page.SendMessage(WM_COMMAND, MAKEWPARAM(CGeneralSetup2::IDC_CLEAR, BN_CLICKED), 0);
    EXPECT_EQ(CDataD::GetFilesLengthNew(day, &sessions, 0xFFFFFFFF), before + 500);
    EXPECT_EQ(sessions, 4);
    (void)root;
}

} // namespace
