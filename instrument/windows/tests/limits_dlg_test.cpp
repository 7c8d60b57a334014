// The norms dialog: what each handler writes into the record, the row
// length rule and the cut to the longest section, the filter-1 list, the
// 100 % cap, what is shown and enabled, the rebuilds of the duration list and
// of the rows, a record with any bytes, and the caller's save after OK.
#include "CL.h"
#include "EditFloat.h"
#include "LimitsDlg.h"
#include "QentisFixture.h"
#include "Tables.h"

#include <cmath>
#include <cstring>

namespace {
using namespace qentis_test;

void RegisterLimitsFixture() {
    static bool done = false;
    if (done)
        return;
    done = true;
    q5::ui::DialogTemplate t;
    t.id = CLimitsDlg::IDD;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 264;
    t.cy = 236;
    auto add = [&](const char16_t* cls, UINT id, short x, short y, short cx, short cy, DWORD style) {
        t.items.push_back({cls, id, u"", x, y, cx, cy, WS_VISIBLE | style, 0});
    };
    for (UINT id : {1342u, 1597u, 1341u, 1531u, 1045u, 1526u})
        add(u"BUTTON", id, 4, short(4 + (id % 7) * 12), 90, 10, BS_AUTOCHECKBOX);
    for (UINT id : {1522u, 1337u, 1528u, 1339u})
        add(u"COMBOBOX", id, 120, short(4 + (id % 5) * 14), 60, 100, CBS_DROPDOWNLIST | WS_VSCROLL);
    for (UINT id : {1548u, 1549u})
        add(u"EDIT", id, 190, short(id == 1548 ? 4 : 20), 30, 12, ES_READONLY | WS_BORDER);
    for (UINT id : {1545u, 1546u, 1547u, 1155u, 1533u})
        add(u"STATIC", id, 190, short(40 + (id % 6) * 10), 40, 9, 0);
    add(u"STATIC", 1541, 4, 100, 60, 9, 0);
    add(u"STATIC", 1340, 4, 210, 250, 20, 0);
    q5::ui::RegisterDialogTemplate(t);
}

class LimitsTest : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterLimitsFixture();
        CGlobals::ReadFile92(nullptr, &r);
    }
    void TearDown() override {
        if (dlg && dlg->m_hWnd)
            dlg->DestroyWindow();
        dlg.reset();
        QentisTest::TearDown();
    }
    CLimitsDlg& Open() {
        dlg = std::make_unique<CLimitsDlg>();
        dlg->m_p92 = &r;
        dlg->m_pGlobals = g.get();
        EXPECT_TRUE(dlg->Create(CLimitsDlg::IDD));
        return *dlg;
    }
    CWnd* Item(UINT id) { return dlg->GetDlgItem(int(id)); }
    CComboBox& Box(UINT id) { return *static_cast<CComboBox*>(Item(id)); }
    void Choose(UINT id, int index) {
        Box(id).SetCurSel(index);
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(id)->m_hWnd));
    }
    void Click(UINT id, bool check) {
        auto* b = static_cast<CButton*>(Item(id));
        b->SetCheck(check ? BST_CHECKED : BST_UNCHECKED);
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b->m_hWnd));
    }
    bool Checked(UINT id) { return static_cast<CButton*>(Item(id))->GetCheck() == BST_CHECKED; }
    static bool Visible(CWnd* w) { return w && (w->GetStyle() & WS_VISIBLE) != 0; }
    bool Visible(UINT id) { return Visible(Item(id)); }
    bool Enabled(UINT id) { return Item(id)->IsWindowEnabled(); }
    // A row control's notification, as the route view hands it on.
    void RowCommand(UINT id, int code) { dlg->OnCmdMsg(id, code, nullptr, nullptr); }
    void TypeLength(int row, const char16_t* text) {
        dlg->RowLength(row)->SetWindowText(text);
        RowCommand(CLimitsDlg::IDC_ROW_LENGTH + UINT(row), EN_CHANGE);
    }
    CString Text(CWnd* w) {
        CString s;
        w->GetWindowText(s);
        return s;
    }

    tag92 r{};
    std::unique_ptr<CLimitsDlg> dlg;
};

TEST(LimitsLists, Jitter1ValuesAndMatching) {
    const auto& v = limits::Jitter1Values();
    ASSERT_EQ(v.size(), 131u);
    EXPECT_FLOAT_EQ(v.front(), 0.2f);
    EXPECT_NEAR(v.back(), 1.5f, 1e-5);
    float sum = 0.2f;  // single-precision sums, not 0.2 + n x 0.01
    for (int i = 0; i < 100; ++i)
        sum += 0.01f;
    EXPECT_EQ(v[100], sum);
    EXPECT_EQ(limits::Jitter1Index(1.5f), 130);
    EXPECT_EQ(limits::Jitter1Index(v[37]), 37);
    EXPECT_EQ(limits::Jitter1Index(0.333f), 0);
    EXPECT_EQ(limits::Jitter1Index(std::nanf("")), 0);
    struct Case {
        long long typed;
        unsigned maximum;
        int out;
    } cases[] = {{250, 12500, 250}, {-250, 600, 250}, {0, 100, -1}, {101, 100, -1}, {100, 100, 100}, {1, 100, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(limits::TypedLength(c.typed, c.maximum), c.out) << c.typed;
}

TEST_F(LimitsTest, OpensOnTheRecordAndEditsItInPlace) {
    r.fJitter1 = 0.333f;
    CLimitsDlg& d = Open();
    EXPECT_EQ(d.m_nResult, 2);
    EXPECT_EQ(Box(1522).GetCount(), 131);
    EXPECT_EQ(Box(1522).GetCurSel(), 0);
    EXPECT_FLOAT_EQ(r.fJitter1, 0.2f);  // read back by the first computation
    EXPECT_EQ(Text(Item(1548)), CString(u"102.4"));
    EXPECT_EQ(Text(Item(1549)), CString(u"0.20"));
    EXPECT_EQ(Box(1337).GetCount(), 3);
    EXPECT_EQ(Box(1339).GetCount(), 14);
    EXPECT_EQ(Box(1528).GetCount(), 0);  // long-term: no durations
    EXPECT_FALSE(Enabled(1528));
    EXPECT_TRUE(Checked(1526));
    EXPECT_TRUE(Visible(d.PercentEntry()));
    EXPECT_FALSE(Visible(1339));
    EXPECT_FALSE(Enabled(1597));  // norms off
    EXPECT_FALSE(Enabled(1522));

    // Each handler's edit.
    Click(1342, true);
    EXPECT_EQ(r.bOn, 1);
    EXPECT_TRUE(Enabled(1597));
    EXPECT_FALSE(Enabled(1522));
    Click(1597, true);
    EXPECT_EQ(r.bSignalOn, 1);
    EXPECT_TRUE(Enabled(1522));
    Choose(1522, 13);
    EXPECT_FLOAT_EQ(r.fJitter1, 0.2f + 13 * 0.01f);
    Click(1045, true);
    EXPECT_EQ(r.sOneDirection, 1);
    Choose(1337, 1);
    EXPECT_EQ(r.iLimitType, 1);
    Click(1531, true);
    EXPECT_EQ(r.sSystem, 1);
    Choose(1528, 3);
    EXPECT_EQ(r.iDuration, 3);
    Click(1526, false);
    EXPECT_EQ(r.sShareFromRoute, 1);
    EXPECT_TRUE(Visible(1339));
    EXPECT_FALSE(Visible(d.PercentEntry()));
    Choose(1339, 2);
    EXPECT_EQ(r.sSections, 3);
    EXPECT_EQ(d.RowCount(), 3);
    d.RowRsp(1)->SetCurSel(4);
    RowCommand(CLimitsDlg::IDC_ROW_RSP + 1, CBN_CLOSEUP);
    EXPECT_EQ(r.sect[1].usRSP, 4);
    d.RowSsp(2)->SetCheck(BST_CHECKED);
    RowCommand(CLimitsDlg::IDC_ROW_SSP + 2, BN_CLICKED);
    EXPECT_EQ(r.sect[2].sSSP, 1);
    // The share shows ": %6.3f " of the route's share, the lines in 1340.
    EXPECT_EQ(Text(Item(1533)).Left(2), CString(u": "));
    EXPECT_EQ(Text(Item(1340)).Left(3), CString(u"ES:"));
}

TEST_F(LimitsTest, RowLengthsFollowTheLongestSection) {
    r.sShareFromRoute = 1;
    r.sSections = 2;
    r.sect[0].iType = 2;
    r.sect[0].iLength = 250;
    CLimitsDlg& d = Open();
    // "СМП " to "МПС " cuts 250 km to 100 km in the record and the edit.
    d.RowType(0)->SetCurSel(0);
    RowCommand(CLimitsDlg::IDC_ROW_TYPE, CBN_CLOSEUP);
    EXPECT_EQ(r.sect[0].iType, 0);
    EXPECT_EQ(r.sect[0].iLength, 100);
    EXPECT_EQ(Text(d.RowLength(0)), CString(u"100"));
    // 0 or above the maximum puts the stored length back.
    TypeLength(0, u"0");
    EXPECT_EQ(r.sect[0].iLength, 100);
    EXPECT_EQ(Text(d.RowLength(0)), CString(u"100"));
    TypeLength(0, u"101");
    EXPECT_EQ(Text(d.RowLength(0)), CString(u"100"));
    TypeLength(0, u"-60");  // the absolute value counts
    EXPECT_EQ(r.sect[0].iLength, 60);
    // An international connection allows the longest path type's length and
    // hides the route.
    d.RowType(1)->SetCurSel(1);
    RowCommand(CLimitsDlg::IDC_ROW_TYPE + 1, CBN_CLOSEUP);
    Click(1341, true);
    EXPECT_EQ(r.usInternational, 1);
    EXPECT_EQ(r.sShareFromRoute, 0);
    EXPECT_TRUE(Checked(1526));
    EXPECT_FALSE(Enabled(1339));
    EXPECT_FALSE(Enabled(1526));
    EXPECT_TRUE(Visible(d.PercentEntry()));
    EXPECT_FALSE(Visible(d.RowType(0)));
    EXPECT_FALSE(Visible(d.RowNumber(0)));
    TypeLength(1, u"5000");
    EXPECT_EQ(r.sect[1].iLength, 5000);
}

TEST_F(LimitsTest, DurationListAndRowRebuilds) {
    r.iLimitType = 1;
    r.iDuration = 2;
    r.sShareFromRoute = 1;
    r.sSections = 4;
    r.sect[3].iLength = 77;
    CLimitsDlg& d = Open();
    EXPECT_EQ(Box(1528).GetCount(), 5);
    EXPECT_EQ(Box(1528).GetCurSel(), 2);
    EXPECT_FALSE(Visible(d.UsrEntry()));
    Choose(1337, 2);
    EXPECT_EQ(Box(1528).GetCount(), 5);
    EXPECT_EQ(Box(1528).GetCurSel(), 2);
    Choose(1337, 0);
    EXPECT_EQ(Box(1528).GetCount(), 0);
    EXPECT_FALSE(Enabled(1528));
    EXPECT_TRUE(Visible(d.UsrEntry()));  // long-term
    Choose(1337, 1);
    EXPECT_EQ(Box(1528).GetCount(), 5);
    EXPECT_EQ(Box(1528).GetCurSel(), 2);
    Choose(1528, 4);
    EXPECT_TRUE(Visible(d.UsrEntry()));  // seven days
    Choose(1528, 0);
    EXPECT_FALSE(Visible(d.UsrEntry()));
    // Fewer sections: the rows are rebuilt, the records keep their values.
    Choose(1339, 1);
    EXPECT_EQ(d.RowCount(), 2);
    EXPECT_EQ(r.sect[3].iLength, 77);
    Choose(1339, 3);
    EXPECT_EQ(Text(d.RowLength(3)), CString(u"77"));
}

TEST_F(LimitsTest, PercentCapAndUsrEntry) {
    CLimitsDlg& d = Open();
    d.PercentEntry()->SetData(150000);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CLimitsDlg::IDC_PERCENT, EN_CHANGE),
                  reinterpret_cast<LPARAM>(d.PercentEntry()->m_hWnd));
    EXPECT_EQ(r.iShare, 100000);
    EXPECT_EQ(d.PercentEntry()->GetData(), 100000);
    d.UsrEntry()->SetData(25000);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CLimitsDlg::IDC_USR, EN_CHANGE),
                  reinterpret_cast<LPARAM>(d.UsrEntry()->m_hWnd));
    EXPECT_DOUBLE_EQ(r.dMaxUSR, 0.25);
    EXPECT_NE(Text(Item(1340)).Find(u"0.25000%"), -1);
}

TEST_F(LimitsTest, RecordWithAnyBytesOpensWithinItsLists) {
    std::memset(&r, 0x9C, sizeof r);
    r.dMaxUSR = 1e300;
    r.sShareFromRoute = 1;
    CLimitsDlg& d = Open();
    EXPECT_EQ(r.iLimitType, 0);
    EXPECT_EQ(r.sSections, 1);
    EXPECT_EQ(r.sect[0].iType, 2);
    EXPECT_EQ(d.RowType(0)->GetCurSel(), 2);
    EXPECT_EQ(Box(1337).GetCurSel(), 0);
    EXPECT_FALSE(Text(Item(1340)).IsEmpty());
}

// Run by its one caller, the report window: on a copy, taken over and saved
// whole to the norms file after OK.
TEST_F(LimitsTest, OkOnACopyIsSavedWholeByTheReportWindow) {
    CString path;
    g->GetIniFile92(path);
    CTables tables(nullptr, kWindowTemplate, 0, kToolBar, g.get());
    ASSERT_TRUE(tables.Create(kWindowTemplate));
    bool seen = false;
    q5::ui::SetModalHook([&](HWND h, UINT id) {
        auto* d = static_cast<CLimitsDlg*>(CWnd::FromHandlePermanent(h));
        if (id != CLimitsDlg::IDD || !d)
            return;
        seen = true;
        EXPECT_NE(d->m_p92, nullptr);
        auto* box = static_cast<CComboBox*>(d->GetDlgItem(1337));
        box->SetCurSel(2);
        d->SendMessage(WM_COMMAND, MAKEWPARAM(1337, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box->m_hWnd));
        EXPECT_EQ(int(tables.Norms().iLimitType), 0) << "the window's record waits for OK";
        ::PostMessage(h, WM_COMMAND, IDOK, 0);
    });
    tables.OnNorm92();
    q5::ui::SetModalHook(nullptr);
    EXPECT_TRUE(seen);
    EXPECT_EQ(int(tables.Norms().iLimitType), 2);
    tag92 back{};
    CGlobals::ReadFile92(&path, &back);
    EXPECT_EQ(std::memcmp(&back, &tables.Norms(), sizeof back), 0);
    tables.DestroyWindow();
}

} // namespace

// Over a window that fills the screen, the dialog stands at the top of the
// screen: centred where it leaves room beside it, spanning the screen where
// it would leave only slivers of the window under it beside its caption
// (portrait). Read on the screen's top caption row, as the user sees it.
TEST_F(LimitsTest, NoSliverOfTheWindowBelowBesideTheCaption) {
    CWnd below;
    const COLORREF red = RGB(255, 0, 0);
    const HBRUSH brush = ::CreateSolidBrush(red);
    struct Case {
        SIZE screen;
        int templateWidth;  // dialog units; 308 make it nearly as wide as the portrait screen
    };
    for (const Case c : {Case{{640, 480}, 264}, Case{{480, 640}, 264}, Case{{480, 640}, 308}}) {
        SCOPED_TRACE(testing::Message() << c.screen.cx << " x " << c.screen.cy << ", " << c.templateWidth);
        q5::SetScreenSize(c.screen.cx, c.screen.cy);
        q5::ui::DialogTemplate t = *q5::ui::FindDialogTemplate(CLimitsDlg::IDD);
        t.cx = short(c.templateWidth);
        q5::ui::RegisterDialogTemplate(t);
        ASSERT_TRUE(below.CreateEx(0, AfxRegisterWndClass(0, nullptr, brush), u"", WS_POPUP | WS_VISIBLE,
                                   CRect(0, 0, c.screen.cx, c.screen.cy), nullptr, 0));
        CLimitsDlg& d = Open();
        d.ShowWindow(SW_SHOW);
        Pump();
        CRect r;
        d.GetWindowRect(&r);
        EXPECT_EQ(r.top, 0);
        const std::shared_ptr<q5::Raster> screen = q5::ui::GetScreen();
        const std::uint32_t* row = screen->Row(::GetSystemMetrics(SM_CYCAPTION) / 2);
        const std::uint32_t shown = q5::PixelFromColor(red);
        int left = 0, right = 0;
        while (left < c.screen.cx && (row[left] & 0xFFFFFF) == shown)
            ++left;
        while (right < c.screen.cx && (row[c.screen.cx - 1 - right] & 0xFFFFFF) == shown)
            ++right;
        EXPECT_LE(std::abs(left - right), 1) << "centred: " << left << " and " << right;
        if (c.screen.cx < 640)
            EXPECT_TRUE(left == 0 || left >= ::GetSystemMetrics(SM_CYCAPTION)) << left << " pixels beside it";
        else
            EXPECT_GT(left, 40);
        // The route view and the result lines take the dialog's width.
        CRect client, result;
        d.GetClientRect(&client);
        Item(1340)->GetWindowRect(&result);
        d.ScreenToClient(&result);
        EXPECT_EQ(result.right, client.Width() - ::GetSystemMetrics(SM_CXVSCROLL) - 4);
        dlg->DestroyWindow();
        dlg.reset();
        below.DestroyWindow();
    }
    q5::ui::DialogTemplate t = *q5::ui::FindDialogTemplate(CLimitsDlg::IDD);
    t.cx = 264;
    q5::ui::RegisterDialogTemplate(t);
    ::DeleteObject(brush);
    q5::SetScreenSize(640, 480);
}
