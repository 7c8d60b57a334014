// The date and time picker: setting and reading the time (also as CTime),
// editing its fields with keys, digits and the up-down buttons, and the
// "no date" check box; every change the user makes is reported.
#include "control_fixture.h"

#include <platform/ui.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using q5::test::Pump;

std::vector<NMDATETIMECHANGE> g_changes;

LRESULT CALLBACK PickerParent(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(l)->code == DTN_DATETIMECHANGE)
        g_changes.push_back(*reinterpret_cast<const NMDATETIMECHANGE*>(l));
    return msg == WM_NOTIFY ? 0 : DefWindowProc(h, msg, w, l);
}

SYSTEMTIME Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    SYSTEMTIME st{};
    st.wYear = WORD(y);
    st.wMonth = WORD(mo);
    st.wDay = WORD(d);
    st.wHour = WORD(h);
    st.wMinute = WORD(mi);
    st.wSecond = WORD(s);
    return st;
}

// The date and time fields, for comparisons.
std::vector<int> Stamp(const SYSTEMTIME& s) {
    return {s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond};
}

class DateTimeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = PickerParent;
        wc.lpszClassName = u"Q5PickerParent";
        RegisterClass(&wc);
    }
    void SetUp() override {
        q5::SetScreenSize(640, 480);
        g_changes.clear();
        m_font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Q5 Test Fixed");
        m_parent = CreateWindowEx(0, u"Q5PickerParent", u"Parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                  nullptr, nullptr, nullptr, nullptr);
        SetActiveWindow(m_parent);
    }
    void TearDown() override {
        DestroyWindow(m_parent);
        Pump();
        DeleteObject(m_font);
    }
    void Create(DWORD style) {
        ASSERT_TRUE(m_picker.Create(WS_CHILD | WS_VISIBLE | style, CRect(10, 10, 170, 34),
                                    CWnd::FromHandle(m_parent), 9));
        m_picker.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        Pump();
    }
    static void Key(UINT vk) {
        q5::ui::InjectKey(vk, true);
        q5::ui::InjectKey(vk, false);
        Pump();
    }
    SYSTEMTIME Now() const {
        SYSTEMTIME st{};
        EXPECT_EQ(m_picker.GetTime(&st), GDT_VALID);
        return st;
    }
    HWND m_parent = nullptr;
    HFONT m_font = nullptr;
    CDateTimeCtrl m_picker;
};

TEST_F(DateTimeTest, SetAndGetTheTimeAndRefuseInvalidOnes) {
    Create(DTS_SHORTDATECENTURYFORMAT);
    SYSTEMTIME st = Make(2026, 3, 15, 10, 20, 30);
    ASSERT_TRUE(m_picker.SetTime(&st));
    SYSTEMTIME got{};
    EXPECT_EQ(m_picker.SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got)), LRESULT(GDT_VALID));
    EXPECT_EQ(Stamp(got), Stamp(st));
    EXPECT_EQ(got.wDayOfWeek, 0); // a Sunday
    CString shown;
    m_picker.GetWindowText(shown);
    EXPECT_EQ(shown, CString(u"15.03.2026"));
    EXPECT_TRUE(m_picker.SetFormat(u"'at' H:mm"));
    m_picker.GetWindowText(shown);
    EXPECT_EQ(shown, CString(u"at 10:20"));
    m_picker.SetFormat(nullptr);
    EXPECT_EQ(m_picker.SendMessage(DTM_GETSYSTEMTIME, 0, 0), LRESULT(GDT_ERROR));

    const SYSTEMTIME bad[] = {Make(2026, 2, 29),    Make(2026, 13, 1),       Make(2026, 1, 0),
                              Make(2026, 1, 1, 24), Make(2026, 1, 1, 0, 60), Make(1600, 12, 31)};
    for (const SYSTEMTIME& b : bad) {
        SCOPED_TRACE(testing::Message() << b.wYear << "-" << b.wMonth << "-" << b.wDay << " " << b.wHour);
        EXPECT_FALSE(m_picker.SetTime(&b));
        EXPECT_EQ(Stamp(Now()), Stamp(st));
    }
    const SYSTEMTIME leap = Make(2024, 2, 29);
    EXPECT_TRUE(m_picker.SetTime(&leap));
    EXPECT_FALSE(m_picker.SetTime(static_cast<const SYSTEMTIME*>(nullptr))); // "no date" needs DTS_SHOWNONE

    // CTime round trip (local time), and the range keeps the time inside.
    const CTime t(2027, 8, 9, 7, 6, 5);
    EXPECT_TRUE(m_picker.SetTime(t));
    CTime back;
    EXPECT_EQ(m_picker.GetTime(back), GDT_VALID);
    EXPECT_EQ(back.GetTime(), t.GetTime());
    const SYSTEMTIME range[2] = {Make(2020, 1, 1), Make(2030, 12, 31, 23, 59, 59)};
    EXPECT_TRUE(m_picker.SetRange(GDTR_MIN | GDTR_MAX, range));
    const SYSTEMTIME late = Make(2031, 1, 1);
    EXPECT_FALSE(m_picker.SetTime(&late));
    SYSTEMTIME got2[2]{};
    EXPECT_EQ(m_picker.GetRange(got2), GDTR_MIN | GDTR_MAX);
    EXPECT_EQ(Stamp(got2[1]), Stamp(range[1]));
    EXPECT_TRUE(g_changes.empty()); // the program's changes are not reported
}

TEST_F(DateTimeTest, DateFieldsEditedWithArrowsAndDigits) {
    Create(DTS_SHORTDATECENTURYFORMAT);
    const SYSTEMTIME start = Make(2026, 3, 15, 10, 20, 30);
    m_picker.SetTime(&start);
    m_picker.SetFocus();
    struct Step {
        std::u16string keys; // digits typed, or one virtual key
        UINT vk;
        std::vector<int> date; // year, month, day after the step
        size_t changes;        // notifications heard so far
    } steps[] =
        {
            {u"", VK_UP, {2026, 3, 16}, 1},
            {u"05", 0, {2026, 3, 5}, 2}, // two digits fill the day; the month is next
            {u"12", 0, {2026, 12, 5}, 3},
            {u"2027", 0, {2027, 12, 5}, 4},
            {u"", VK_LEFT, {2027, 12, 5}, 4},
            {u"", VK_UP, {2027, 1, 5}, 5}, // the month wraps round
            {u"", VK_LEFT, {2027, 1, 5}, 5},
            {u"", VK_END, {2027, 1, 31}, 6},
            {u"", VK_RIGHT, {2027, 1, 31}, 6},
            {u"2", 0, {2027, 2, 28}, 7},      // no month starts with 2x: done at once; the day fits February
            {u"", VK_LEFT, {2027, 2, 28}, 7}, // back over the month to the day
            {u"", VK_LEFT, {2027, 2, 28}, 7},
            {u"", VK_DOWN, {2027, 2, 27}, 8},
            {u"", VK_UP, {2027, 2, 28}, 9},
            {u"", VK_UP, {2027, 2, 1}, 10},
            {u"", VK_HOME, {2027, 2, 1}, 10}, // already the first: nothing to report
        };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "vk " << s.vk << " changes " << s.changes);
        if (s.vk)
            Key(s.vk);
        else {
            q5::ui::InjectChars(s.keys);
            Pump();
        }
        const SYSTEMTIME now = Now();
        EXPECT_EQ((std::vector<int>{now.wYear, now.wMonth, now.wDay}), s.date);
        EXPECT_EQ(now.wHour, 10); // the time of day stays
        ASSERT_EQ(g_changes.size(), s.changes);
        if (!g_changes.empty()) {
            EXPECT_EQ(Stamp(g_changes.back().st), Stamp(now));
            EXPECT_EQ(g_changes.back().dwFlags, GDT_VALID);
            EXPECT_EQ(g_changes.back().nmhdr.hwndFrom, m_picker.m_hWnd);
        }
    }
}

TEST_F(DateTimeTest, TimeFieldsWithUpDownButtonsAndNoDate) {
    Create(DTS_TIMEFORMAT | DTS_SHOWNONE);
    const SYSTEMTIME start = Make(2026, 5, 6, 23, 59, 58);
    m_picker.SetTime(&start);
    m_picker.SetFocus();
    Key(VK_UP); // the hours wrap; the date stays
    EXPECT_EQ(Stamp(Now()), (std::vector<int>{2026, 5, 6, 0, 59, 58}));
    q5::ui::InjectChars(u"7"); // no hour starts with 7x: done at once, on to the minutes
    q5::ui::InjectChars(u"3");
    Pump();
    EXPECT_EQ(Now().wHour, 7);
    EXPECT_EQ(Now().wMinute, 59); // one digit typed is not yet a value
    Key(VK_RIGHT);                // leaving the field takes it
    EXPECT_EQ(Now().wMinute, 3);

    // The up-down buttons at the right end step the current field (the seconds).
    RECT r{};
    m_picker.GetWindowRect(&r);
    q5::ui::InjectClick(r.right - 4, r.top + 3);
    Pump();
    EXPECT_EQ(Now().wSecond, 59);
    q5::ui::InjectClick(r.right - 4, r.bottom - 3);
    q5::ui::InjectClick(r.right - 4, r.bottom - 3);
    Pump();
    EXPECT_EQ(Now().wSecond, 57);
    // A click picks a field: the hours, after the check box.
    q5::ui::InjectClick(r.left + 2 + 13 + 4 + 6, r.top + 12);
    Pump();
    Key(VK_UP);
    EXPECT_EQ(Stamp(Now()), (std::vector<int>{2026, 5, 6, 8, 3, 57}));

    // Space turns "no date" on: reported, read back as GDT_NONE, and editing stops.
    g_changes.clear();
    Key(VK_SPACE);
    SYSTEMTIME st{};
    EXPECT_EQ(m_picker.GetTime(&st), GDT_NONE);
    ASSERT_EQ(g_changes.size(), 1u);
    EXPECT_EQ(g_changes[0].dwFlags, GDT_NONE);
    Key(VK_UP);
    EXPECT_EQ(g_changes.size(), 1u);
    CTime kept(2000, 1, 1, 0, 0, 0);
    EXPECT_EQ(m_picker.GetTime(kept), GDT_NONE);
    EXPECT_EQ(kept.GetYear(), 2000); // unchanged without a valid time
    EXPECT_TRUE(m_picker.SetTime(static_cast<const SYSTEMTIME*>(nullptr)));
    EXPECT_TRUE(m_picker.SetTime(&start)); // a valid time turns the date back on
    EXPECT_EQ(Stamp(Now()), Stamp(start));
}

} // namespace

// ---- COleDateTime and the IP address control ----------------------------------------

TEST(OleDateTime, RoundTripGivesBackOnlyRealDates) {
    struct Case {
        SYSTEMTIME in;
        bool valid;
        std::vector<int> out; // the fields read back
    };
    const Case cases[] = {
        {Make(2012, 3, 5, 13, 4, 59), true, {2012, 3, 5, 13, 4, 59}},
        {Make(2012, 2, 29), true, {2012, 2, 29, 0, 0, 0}},
        {Make(2011, 2, 29), true, {2011, 3, 1, 0, 0, 0}},           // carried into March
        {Make(2012, 4, 31, 24, 0, 0), true, {2012, 5, 2, 0, 0, 0}}, // day and hour carried
        {Make(2012, 13, 1), true, {2013, 1, 1, 0, 0, 0}},
        {Make(100, 1, 1), true, {100, 1, 1, 0, 0, 0}},
        {Make(9999, 12, 31, 23, 59, 59), true, {9999, 12, 31, 23, 59, 59}},
        {Make(99, 12, 31), false, {}},
        {Make(9999, 12, 32), false, {}},
        {SYSTEMTIME{}, false, {}},
    };
    for (const Case& c : cases) {
        const COleDateTime d(c.in);
        SCOPED_TRACE(testing::PrintToString(Stamp(c.in)));
        EXPECT_EQ(d.GetStatus() == COleDateTime::valid, c.valid);
        SYSTEMTIME back = Make(1, 1, 1);
        EXPECT_EQ(d.GetAsSystemTime(back), c.valid);
        EXPECT_EQ(Stamp(back), c.valid ? c.out : Stamp(Make(1, 1, 1)));
    }
    // 5 March 2012 was a Monday.
    SYSTEMTIME monday{};
    ASSERT_TRUE(COleDateTime(Make(2012, 3, 5)).GetAsSystemTime(monday));
    EXPECT_EQ(monday.wDayOfWeek, 1);
}

TEST_F(DateTimeTest, IPAddressControlKeepsItsText) {
    CIPAddressCtrl ip;
    ASSERT_TRUE(ip.Create(WS_CHILD, CRect(0, 0, 120, 20), CWnd::FromHandle(m_parent), 1788));
    ip.SetWindowText(u"192.168.0.7");
    CString text;
    ip.GetWindowText(text);
    EXPECT_EQ(text, CString(u"192.168.0.7"));
    EXPECT_FALSE(ip.IsWindowVisible());
    ip.DestroyWindow();
}
