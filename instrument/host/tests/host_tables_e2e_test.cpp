// The result tables end to end: the stand-in records an imitation session on
// the stepped clock with in-service norms on and the tables open live, fed
// by the real data thread; the session is then reopened as --session opens
// it. Every cell of every table offered, the norms table included, reads the
// same live at the last second as stored, and the BER table's unavailable,
// errored and severely errored seconds are the totals the program prints.
// The stored tables are also compared with their whole-screen reference
// picture (Q5_UPDATE_HOST_REFERENCES=1 rewrites it).
#include "../HostWindowedRun.h"
#include "ReferencePicture.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"
#include "InfoDlg.h"
#include "NormsInfoResources.h"
#include "Norms92.h"
#include "PMListCtrl.h"
#include "Tables.h"
#include "TablesFigures.h"

#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Past both ports' loss-of-signal runs of the imitation (A 0..49, B 50..99).
constexpr int kTablesSeconds = 130;

// The cells of one table: each shown channel's rows, cell by cell.
struct TableCells {
    std::vector<std::u16string> cells[2];
    bool shown[2] = {};
    std::u16string label[2];
};

// What the tables showed: by table number, with the window's time line.
struct Shown {
    std::map<int, TableCells> tables;
    std::u16string time;
    std::u16string header;   // the norms table's header
    int overall[2] = {tables::kVerdictNone, tables::kVerdictNone};
};

std::string U8(const std::u16string& s) { return q5::ToUtf8(s); }

// Bit-error runs of the imitation in available time, after both loss-of-signal
// runs (amplitude;period;width;start): A 105..124, B 110..121. The imitated
// error count cycles over seven seconds, so some of them are severe.
void WriteBitErrorStrobes() {
    const std::filesystem::path tests = q5::MapPath(std::u16string_view(CAddress::KORVANE_FOLDER() + u"\\TESTS"));
    std::filesystem::create_directories(tests);
    std::ofstream(tests / "Test00.dat", std::ios::binary) << "EPRBS_A=1;300;20;105\r\nEPRBS_B=1;300;12;110\r\n";
}

// The count a cell of the BER table starts with ("50   38.4615%"); -1 when none.
long long LeadingCount(const std::u16string& cell) {
    std::size_t i = cell.find_first_not_of(u' ');
    if (i == std::u16string::npos || cell[i] < u'0' || cell[i] > u'9')
        return -1;
    long long n = 0;
    for (; i < cell.size() && cell[i] >= u'0' && cell[i] <= u'9'; ++i)
        n = n * 10 + (cell[i] - u'0');
    return n;
}

// The count of the BER table's row named `name` for a channel; -1 when the row is missing.
long long BerCount(const TableCells& ber, int ch, const char16_t* name) {
    const std::size_t columns = std::size_t(tables::ListColumns(3));
    for (std::size_t i = 0; i + 1 < ber.cells[ch].size(); i += columns) {
        CString row(ber.cells[ch][i].c_str());
        if (row.Trim() == name)
            return LeadingCount(ber.cells[ch][i + 1]);
    }
    return -1;
}

// Chooses each table of the box as the user does; `refill` gives the window
// its figures after the choice (a live window fills on the next second).
Shown ReadAllTables(CTables& t, const std::function<void()>& refill) {
    Shown shown;
    const int first = t.TableBox().GetCurSel();
    for (int item = 0; item < t.TableBox().GetCount(); ++item) {
        t.ChooseItem(item);
        refill();
        const int table = t.Table();
        TableCells& cells = shown.tables[table];
        for (int ch = 0; ch < 2; ++ch) {
            CPMListCtrl* list = t.List(ch);
            cells.shown[ch] = list && list->m_hWnd && (list->GetStyle() & WS_VISIBLE) != 0;
            CString label;
            t.Label(ch).GetText(label);
            cells.label[ch] = std::u16string(label.GetString());
            if (!cells.shown[ch])
                continue;
            for (int r = 0; r < list->GetItemCount(); ++r)
                for (int c = 0; c < tables::ListColumns(table); ++c)
                    cells.cells[ch].push_back(list->GetCellText(r, c));
        }
        if (table == 7) {
            shown.header = std::u16string(t.NormsHeaderText().GetString());
            shown.overall[0] = t.Overall(0);
            shown.overall[1] = t.Overall(1);
        }
    }
    shown.time = std::u16string(t.TimeText().GetString());
    t.ChooseItem(first < 0 ? 0 : first);
    refill();
    return shown;
}

class HostTablesEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        m_roots.CreateCard();
        q5::SetScreenSize(640, 480);
        m_fonts.Create(q5host::OneFace(u"Q5 Test Fixed"));
    }
    void TearDown() override {
        q5::ui::SetModalHook(nullptr);
        q5::SetScreenSize(640, 480);
    }

    // In-service norms of one hour on the imitation's registration kind: the
    // recording copies them into the session folder.
    static tag92 InServiceNorms() {
        tag92 r{};
        CGlobals::ReadFile92(nullptr, &r);
        r.bOn = 1;
        r.iLimitType = 1;
        r.iDuration = 1;
        r.sSections = 1;
        r.iShare = 50000;
        return r;
    }

    // One run of the stand-in with its main screen; `onSecond` runs at each
    // stored second with the open window (null when none).
    q5host::HostResult Run(int seconds, const CString& session, std::int64_t later,
                           const std::function<void(int, CBDialog*)>& onSecond) {
        q5host::HostOptions options = q5host::SteppedOptions(seconds);
        options.session = session;
        options.startUtcMs += later;
        options.onSecond = [&](int second) { onSecond(second, m_screen ? m_screen->OpenWindow() : nullptr); };
        options.mainWindow = [&](q5::WindowHandler& host, CGlobals& g) {
            m_fonts.Install(g);
            m_screen = std::make_unique<q5host::CHostMainScreen>(&g, &host);
            m_main = m_screen->CreateScreen();
            return m_main;
        };
        q5host::CHostProgram host(options);
        q5host::HostResult result = host.Run();
        m_screen.reset();
        return result;
    }

    // The time line and the folder are local time: the picture is drawn in UTC.
    q5::test::ScopedTimeZone m_zone{"UTC"};
    q5::test::TempRoots m_roots;
    q5host::CHostFonts m_fonts;
    std::unique_ptr<q5host::CHostMainScreen> m_screen;
    HWND m_main = nullptr;
};

// The interval table opened on a stored session (as "--open intervals" does)
// shows the parameter values at its cursor, the session's last second, as
// the analysis window does there; before, it held the stored session's last
// second as 0 and showed "–" in every parameter row.
TEST_F(HostTablesEndToEnd, StoredIntervalTableShowsTheValuesAtItsCursor) {
    // Analysis settings with a level graph, copied into the session.
    tagE1Pr pr{};
    pr.bCanalA = pr.bCanalB = 1;
    pr.iAlarm[0] = 1;
    pr.usCount = 1;
    pr.Gisto[0].usGroup = 11;
    pr.Gisto[0].usGraph = 1;
    CString mapping;
    CDataD::GetMappingProcessIniFile(mapping);
    std::filesystem::create_directories(std::filesystem::path(q5::MapPath(std::u16string_view(mapping))).parent_path());
    ASSERT_TRUE(CL::SaveIniFileFullFN(mapping, &pr, sizeof pr));
    q5::test::MessageBoxRecorder boxes;
    const q5host::HostResult recorded = Run(kTablesSeconds, CString(), 0, [](int, CBDialog*) {});
    ASSERT_TRUE(recorded.ok) << q5host::Utf8(recorded.error);

    std::vector<std::u16string> cells;
    int cursor = -1;
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
        if (templateId != q5host::kInfoTemplate)
            return;
        auto* w = dynamic_cast<CInfoDlg*>(CWnd::FromHandlePermanent(dialog));
        ASSERT_NE(w, nullptr);
        cursor = w->m_nCursor;
        CPMListCtrl* list = w->Table();
        ASSERT_NE(list, nullptr);
        for (int r = 0; r < list->GetItemCount(); ++r)
            if (CString(list->GetCellText(r, 0)).Trim() == u"Уровень,дБ")
                for (int c = 1; c <= 2; ++c)
                    cells.push_back(std::u16string(CString(list->GetCellText(r, c)).Trim().GetString()));
        w->PostMessage(WM_COMMAND, ID_TO_MAIN_MENU, 0);
    });
    const q5host::HostResult reopened = Run(4, recorded.folder, 3600 * 1000, [&](int second, CBDialog*) {
        if (second == 0)
            ::PostMessage(m_main, WM_COMMAND, q5host::ID_HOST_INTERVALS, 0);
    });
    q5::ui::SetModalHook(nullptr);
    ASSERT_TRUE(reopened.ok) << q5host::Utf8(reopened.error);
    EXPECT_EQ(cursor, kTablesSeconds - 1);
    ASSERT_EQ(cells.size(), 2u) << "no level row";
    for (const std::u16string& cell : cells)
        EXPECT_NE(cell, u"\u2013") << "a level cell without its value";
}

TEST_F(HostTablesEndToEnd, EveryCellLiveAtTheEndEqualsTheStoredSession) {
    const tag92 norms = InServiceNorms();
    ASSERT_TRUE(CL::SaveIniFile(CString(CDataD::thINI_FOLDERS(q5host::kRegImitation)) + u"Setup92.ini", &norms,
                                sizeof norms));
    q5::test::MessageBoxRecorder boxes;
    WriteBitErrorStrobes();

    // Live: the tables open at second 2 and are read at the last one.
    Shown live;
    bool liveRead = false;
    const q5host::HostResult recorded = Run(kTablesSeconds, CString(), 0, [&](int second, CBDialog* open) {
        if (second == 2)
            ::PostMessage(m_main, WM_COMMAND, ID_TABLES_WND, 0);
        auto* t = dynamic_cast<CTables*>(open);
        if (second != kTablesSeconds - 1 || !t)
            return;
        // The window hears the last second after the host: it hears it here
        // for each table chosen, as it would once the choice is made.
        live = ReadAllTables(*t, [&] { t->SendMessage(WM_DATATHREAD_SECOND, WPARAM(second), 0); });
        liveRead = true;
    });
    ASSERT_TRUE(recorded.ok) << q5host::Utf8(recorded.error);
    ASSERT_EQ(recorded.secondsStored, kTablesSeconds);
    ASSERT_TRUE(liveRead) << "the tables were not open at the last second";

    // Stored: the same folder opened as --session opens it, in a run of its own an hour later.
    Shown stored;
    bool storedRead = false;
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
        if (templateId != q5host::kTablesTemplate)
            return;
        auto* t = dynamic_cast<CTables*>(CWnd::FromHandlePermanent(dialog));
        ASSERT_NE(t, nullptr);
        stored = ReadAllTables(*t, [] {});
        storedRead = true;
        // The whole screen with the norms table of the stored session.
        for (int item = 0; item < t->TableBox().GetCount(); ++item) {
            t->ChooseItem(item);
            if (t->Table() == 7)
                break;
        }
        ::RedrawWindow(m_main, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        t->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        q5test::ExpectScreenAsReference(m_roots.Root(), "tables_stored_640.bmp", "tables_stored_640.png");
    });
    // The run's own recording goes on meanwhile: its seconds do not move the stored session's.
    std::u16string storedLater;
    const q5host::HostResult reopened = Run(4, recorded.folder, 3600 * 1000, [&](int second, CBDialog* open) {
        if (second == 0)
            ::PostMessage(m_main, WM_COMMAND, ID_TABLES_WND, 0);
        auto* t = dynamic_cast<CTables*>(open);
        if (second == 2 && t) {
            storedLater = std::u16string(t->TimeText().GetString());
            t->PostMessage(WM_COMMAND, ID_TO_MAIN_MENU, 0);
        }
    });
    q5::ui::SetModalHook(nullptr);
    ASSERT_TRUE(reopened.ok) << q5host::Utf8(reopened.error);
    ASSERT_TRUE(storedRead) << "the stored tables did not open";

    // Every table of the imitation's set-up is offered both ways, the norms table too.
    ASSERT_EQ(live.tables.size(), stored.tables.size());
    ASSERT_TRUE(stored.tables.count(7)) << "no norms table";
    EXPECT_EQ(U8(live.time), U8(stored.time));
    EXPECT_EQ(U8(stored.time), "Сеанс 01/01/26 00:00:00    02:10");
    EXPECT_EQ(U8(storedLater), U8(stored.time));
    for (const auto& [table, cells] : stored.tables) {
        ASSERT_TRUE(live.tables.count(table)) << "table " << table << " only stored";
        const TableCells& l = live.tables.at(table);
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(l.shown[ch], cells.shown[ch]) << "table " << table << " channel " << ch;
            EXPECT_EQ(U8(l.label[ch]), U8(cells.label[ch])) << "table " << table << " channel " << ch;
            ASSERT_EQ(l.cells[ch].size(), cells.cells[ch].size()) << "table " << table << " channel " << ch;
            for (std::size_t i = 0; i < cells.cells[ch].size(); ++i)
                EXPECT_EQ(U8(l.cells[ch][i]), U8(cells.cells[ch][i]))
                    << "table " << table << " channel " << ch << " cell " << i;
        }
    }
    // The norms table judges both ports on figures, not on missing values.
    EXPECT_EQ(U8(live.header), U8(stored.header));
    const TableCells& norms7 = stored.tables.at(7);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_TRUE(norms7.shown[ch]) << "channel " << ch;
        EXPECT_EQ(live.overall[ch], stored.overall[ch]) << "channel " << ch;
        const int columns = tables::ListColumns(7);
        for (std::size_t i = 0; i < norms7.cells[ch].size(); ++i) {
            if (i % std::size_t(columns) != 0) {
                EXPECT_EQ(U8(norms7.cells[ch][i]).find("–"), std::string::npos)
                    << "channel " << ch << " cell " << i << ": " << U8(norms7.cells[ch][i]);
            }
        }
    }

    // The BER table is offered for both ports, and its unavailable, errored
    // and severely errored seconds are what the program prints for the port.
    ASSERT_TRUE(stored.tables.count(3)) << "no BER table";
    const TableCells& ber = stored.tables.at(3);
    for (int ch = 0; ch < 2; ++ch) {
        ASSERT_TRUE(ber.shown[ch]) << "channel " << ch << ": " << U8(ber.label[ch]);
        tagErrorsStampMax whole{};
        ASSERT_TRUE(q5host::LoadSessionTotals(recorded.folder, ch, whole)) << "channel " << ch;
        const q5host::PortTotals t = q5host::TotalsOf(whole, true);
        EXPECT_EQ(t.seconds, std::uint32_t(kTablesSeconds)) << "channel " << ch;
        // The imitation's loss of signal and bit-error runs: none of the figures is zero.
        EXPECT_GT(t.unavailable, 0u) << "channel " << ch;
        EXPECT_GT(t.errored, t.severe) << "channel " << ch;
        EXPECT_GT(t.severe, 0u) << "channel " << ch;
        EXPECT_EQ(BerCount(ber, ch, u"US"), static_cast<long long>(t.unavailable)) << "channel " << ch;
        EXPECT_EQ(BerCount(ber, ch, u"ES"), static_cast<long long>(t.errored)) << "channel " << ch;
        EXPECT_EQ(BerCount(ber, ch, u"SES"), static_cast<long long>(t.severe)) << "channel " << ch;
    }
    // The signal parameters of table 0 against the session's whole-session
    // record read through its declared layout, not through the readers that
    // fill both the live and the stored table: level (row 0, -0.1 dB steps),
    // frequency offset (row 1) and the jitter rows 2..4 (hundredths of a UI).
    ASSERT_TRUE(stored.tables.count(0)) << "no parameter table";
    const TableCells& params = stored.tables.at(0);
    const auto numbers = [](const std::u16string& cell) {
        std::string text = U8(cell);
        const std::string range = "÷";
        for (std::size_t at; (at = text.find(range)) != std::string::npos;)
            text.replace(at, range.size(), " ");
        std::vector<double> out;
        std::istringstream in(text);
        for (double v; in >> v;)
            out.push_back(v);
        return out;
    };
    for (int ch = 0; ch < 2; ++ch) {
        tagErrorsStampMax whole{};
        ASSERT_TRUE(q5host::LoadSessionTotals(recorded.folder, ch, whole)) << "channel " << ch;
        ASSERT_GE(params.cells[ch].size(), 10u) << "channel " << ch;
        struct Row {
            int row;
            double high, low;
        };
        std::vector<Row> rows = {{0, whole.usLevelMax * -0.1, whole.usLevelMin * -0.1},
                                 {1, double(whole.sFreqMax), double(whole.sFreqMin)}};
        for (int k = 0; k < 3; ++k)
            if (whole.usJitMax[k] != 0xFFFF && whole.usJitMin[k] != 0xFFFF)
                rows.push_back({2 + k, whole.usJitMax[k] * 0.01, whole.usJitMin[k] * 0.01});
        for (const Row& r : rows) {
            const std::vector<double> shown = numbers(params.cells[ch][std::size_t(r.row) * 2 + 1]);
            ASSERT_FALSE(shown.empty()) << "channel " << ch << " row " << r.row;
            EXPECT_NEAR(shown.front(), r.high, 0.006) << "channel " << ch << " row " << r.row;
            EXPECT_NEAR(shown.back(), r.low, 0.006) << "channel " << ch << " row " << r.row;
        }
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace
