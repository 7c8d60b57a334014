/*
 * Builds the surroundings that a settings window expects and takes them down again. SetUp joins
 * the data source, the central state, the host's records and the fonts by raw pointers, so
 * TearDown has to undo this in a fixed order. Sessions are real files below the card folder:
 * WriteArchive fills a month with simple ones, while StoredFolder records one through a second
 * data source and OpenStored loads it into the fixture's own. Modal dialogs are answered by hooks
 * waiting per template, and everything posted is handled by Pump, which the other helpers call
 * before they look at a result.
 */
#include "WidgetsFixture.h"

#include "HostRecords.h"
#include <platform/reference_image.h>

#include "../../data/tests/source_fixture.h"

#include "DataD.h"
#include "HostResources.h"
#include "LF.h"
#include "ModuleIdentity.h"
#include "SpAnalog.h"
#include "VoiceStore.h"
#include "StopFrame.h"

#include <platform/dialog.h>
#include <platform/paths.h>
#include <platform/raster.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace widgets_fixture {

// WriteArchive skips the set-up file for a kind of -1 and the data file for a size of 0, so
// "notes" holds only data and the last "10_00_00" only a set-up.
const ArchiveSession kArchive[] = {
    {"2026_12_14", "10_00_00", 3, 20000},  // statistics
    {"2026_12_14", "11_00_00", 11, 5000},  // imitation
    {"2026_12_14", "12_00_00", 1, 3000},   // delay
    {"2026_12_14", "13_00_00", 4, 2000},   // MTJ
    {"2026_12_15", "08_00_00", 6, 4000},   // cable noise
    {"2026_12_15", "09_00_00", 10, 1000},  // reflectometer
    {"2026_12_15", "10_00_00", 3, 0},      // small: its set-up file alone
    {"2026_12_15", "notes", -1, 100},      // no session
};
const int kArchiveCount = int(sizeof kArchive / sizeof kArchive[0]);

// Relative to the month folder 2026_12: the first is a day without sessions, the second an empty
// session in a day that has others.
const char* const kEmptyFolders[] = {"2026_12_16", "2026_12_14/14_00_00"};
// Kept by hand, unlike kArchiveCount: a folder added above is created only if this number grows
// too.
const int kEmptyFolderCount = 2;

tagCanalData LiveCanalData() {
    tagCanalData cd{};
    cd.usON = 1;
    cd.usCycleStr = 2;
    return cd;
}

} // namespace widgets_fixture

namespace {

// Must name the same place below the card as the backslash path in ArchivePath, or files would be
// written where the instrument's path does not lead.
constexpr char kArchiveBelow[] = "/Korvane/E1/DATA/";

// The folder has to exist already, since opening the stream creates only the file. An existing
// file is replaced.
void WriteBytes(const std::string& path, const void* data, std::size_t size, std::size_t copies = 1) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i < copies; ++i)
        out.write(static_cast<const char*>(data), std::streamsize(size));
}

// Each byte becomes one UTF-16 unit, so the text must be ASCII; a multi-byte UTF-8 character would
// come out as several units.
CString Wide(const std::string& s) { return CString(std::u16string(s.begin(), s.end()).c_str()); }

} // namespace

// The main window as the host's: it frees the event log lines posted to it.
class WidgetsFixture::LogLineFreer : public q5::WindowHandler {
public:
    // The previous handler is read in the initialiser list, before the body puts this object in
    // its place; the other way round it would forward to itself.
    explicit LogLineFreer(HWND main) : m_main(main), m_inner(q5::GetWindowHandler(main)) {
        q5::SetWindowHandler(main, this);
    }
    ~LogLineFreer() override {
        // The window may already be gone, and then there is no handler to restore.
        if (::IsWindow(m_main))
            q5::SetWindowHandler(m_main, m_inner);
    }
    LRESULT HandleWindowMessage(HWND h, UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_LOG_LINE && w == LF_LOG_LINE_WPARAM) {
            // The poster hands over an array from new[] in the message's LPARAM. The message is
            // not passed on, so the line is freed exactly once.
            delete[] reinterpret_cast<WCHAR*>(l);
            ++m_count;
            return 0;
        }
        return m_inner->HandleWindowMessage(h, msg, w, l);
    }

    int m_count = 0;

private:
    HWND m_main;
    q5::WindowHandler* m_inner;
};

int WidgetsFixture::LogLines() {
    // Lines are posted, not sent, so they count only after the queue has been emptied.
    Pump();
    return m_logLines ? m_logLines->m_count : 0;
}

// Defined here because LogLineFreer is complete only in this file, and the unique_ptr to it needs
// the full type for deletion.
WidgetsFixture::WidgetsFixture() = default;
WidgetsFixture::~WidgetsFixture() = default;

void WidgetsFixture::SetUp() {
    WidgetTest::SetUp();
    // Needs the main window, which the base SetUp has to provide first.
    m_logLines = std::make_unique<LogLineFreer>(m_main->m_hWnd);
    m_roots.CreateCard();
    m_cards = {"SD_CARD"};

    // As the stand-in starts: the data source, the central state on it, the
    // host's records behind the central state's pointers.
    m_pSource = std::make_unique<CMainSource>();
    m_pGlobals = std::make_unique<CGlobals>(m_pSource.get());
    CGlobals& g = *m_pGlobals;
    // The source holds pointers into the central state, so a test that changes g.m_Mode or
    // g.m_LiveFolder changes what the source sees without a further call.
    m_pSource->m_pMode = &g.m_Mode;
    m_pSource->m_pSavingFolder = &g.m_LiveFolder;

    AttachHostRecords(g,
                      {m_GeneralReg, m_GeneralData, m_MeasStart, m_LiveStart, m_StoredStart, m_Distortion, m_JTSetup,
                       m_Indicators, m_JitterControl},
                      CString(u"\\SD_CARD"));
    ::GetLocalTime(&m_MeasStart);
    // One clock reading serves all three, so they cannot differ by a few milliseconds.
    m_LiveStart = m_StoredStart = m_MeasStart;
    // The fixture keeps ownership; TearDown clears the central state's pointer and deletes the
    // object itself.
    g.m_pStopFrame = m_pStopFrame = new CStopFrame;
    g.m_pASetup = reinterpret_cast<tagASetupStruct*>(m_ASetup);
    g.m_pP862Result = m_P862Result;
    g.m_pKeepPulseView = &m_KeepPulseView;
    MakeCentralStores(g, m_GeneralReg, m_pSpectrSgn, m_pSpAnalog);
    q5host::RegisterHostResources();

    // The host's eleven fonts, all of the layer's test face.
    CFont** slots[11] = {&g.m_pFontMain, &g.m_pFontPlot, &g.m_pFontGrid,  &g.m_pFontSetupGrid,
                         &g.m_pFontMark, &g.m_pFontRow,  &g.m_pFontEdit,  &g.m_pFontReport,
                         &g.m_pFontValue, &g.m_pFontToolTip, &g.m_pFontLabel};
    // Runs parallel to slots: entry 5, for example, gives m_pFontRow a height of 14.
    const int heights[11] = {16, 12, 12, 12, 16, 14, 16, 12, 16, 12, 16};
    for (int i = 0; i < 11; ++i) {
        // A virtual call, which works here because SetUp runs after construction; in the
        // constructor the derived answer would not be used.
        if (NullFonts()) {
            *slots[i] = nullptr;
            continue;
        }
        CreateTestFont(m_Fonts[i], heights[i]);
        *slots[i] = &m_Fonts[i];
    }

    // Live set-ups, as the stand-in writes them before a recording.
    for (int port = 0; port < 2; ++port)
        m_pSource->m_CanalData[port] = widgets_fixture::LiveCanalData();
    tagTwoCanalData& tcd = m_pSource->m_TwoCanalData;
    // Has to come before the assignments below, which it would otherwise wipe out.
    std::memset(&tcd, 0, sizeof tcd);
    tcd.bReg = m_GeneralReg.bRegKind;
    tcd.snd.sRcTS = 255;
    tcd.snd.cSignal = -1;
    m_pSource->m_bCanals = m_GeneralData.bCanals;
}

void WidgetsFixture::TearDown() {
    // Messages still queued may refer to the objects deleted below, so they are handled while
    // those are alive.
    Pump();
    // The hook captures this fixture and must not outlive it.
    q5::ui::SetModalHook(nullptr);
    m_modal.clear();
    if (m_pGlobals) {
        // These three belong to the fixture, so the central state lets go of them before it is
        // destroyed.
        m_pGlobals->m_pStopFrame = nullptr;
        m_pGlobals->m_pSpectrSgn = nullptr;
        m_pGlobals->m_pSpAnalog = nullptr;
    }
    m_pGlobals.reset();
    m_pSource.reset();
    delete m_pSpectrSgn;
    m_pSpectrSgn = nullptr;
    delete m_pSpAnalog;
    m_pSpAnalog = nullptr;
    delete m_pStopFrame;
    m_pStopFrame = nullptr;
    // Handles what the destruction above may have posted, while the log line handler is still
    // installed to free it.
    Pump();
    m_logLines.reset();
    WidgetTest::TearDown();
}

CString WidgetsFixture::AddCard(const std::string& name) {
    m_roots.CreateCard(name);
    m_cards.push_back(name);
    std::string list;
    // Rebuilds the whole list, first card included: after adding "SD_CARD2" it reads
    // "SD_CARD,SD_CARD2". The variable must be set before the roots are reloaded.
    for (const std::string& c : m_cards)
        list += (list.empty() ? "" : ",") + c;
    ::setenv("Q5_CARDS", list.c_str(), 1);
    q5::ReloadRoots();
    return Wide("\\" + name);
}

// Lies in November, apart from the December folders of WriteArchive, so a test can use both.
const CString& WidgetsFixture::StoredFolder() {
    if (!m_stored.IsEmpty())
        return m_stored;
    const std::string below = "2026_11/2026_11_30/09_00_00";
    fixture::Folder f;
    f.linux = CardFolder() + kArchiveBelow + below;
    std::filesystem::create_directories(f.linux);
    // The closing backslash is needed because OpenStored appends file names directly.
    f.ce = ArchivePath(below) + u"\\";

    // The set-up histories as the recorder appends them.
    CString saving = f.ce;
    BYTE mode = 1;
    // A separate source does the writing, so the live set-ups in m_pSource stay as they are. Its
    // mode and folder are locals declared before it and therefore outlive it.
    CMainSource writer;
    writer.m_pMode = &mode;
    writer.m_pSavingFolder = &saving;
    const std::uint16_t frames[2][2] = {{2, 4}, {1, 3}};
    for (int step = 0; step < 2; ++step) {
        // Set before the records of the step are added: second 0 first, then second 30, halfway
        // through the 60.
        writer.SetMSCurrentSec(step ? widgets_fixture::kStoredChange : 0);
        for (int port = 0; port < 2; ++port) {
            tagCanalData cd = widgets_fixture::LiveCanalData();
            cd.usCycleStr = frames[port][step];
            writer.Add_SCD_C(port, &cd, step == 0);
        }
        writer.m_TwoCanalData.snd.sRcTS = 255;
        writer.m_TwoCanalData.snd.cSignal = -1;
        writer.m_TwoCanalData.snd.usFreq1 = std::uint16_t(step ? 1020 : 800);
        writer.AddSTCD(11, step == 0, BYTE(step ? 16 : 0));
    }
    fixture::Record(f, widgets_fixture::kStoredSeconds, true, true);
    // Assigned last, so an exception on the way leaves it empty and the next call writes the
    // session again.
    m_stored = f.ce;
    return m_stored;
}

void WidgetsFixture::OpenStored() {
    const CString folder = StoredFolder();
    CMainSource& s = *m_pSource;
    CGlobals& g = *m_pGlobals;
    // The source sees this mode through its pointer, so it is set before the loads below.
    g.m_Mode = 4;
    g.m_SessionFolder = folder;
    for (int port = 0; port < 2; ++port) {
        int level = 0;
        s.LoadSavedFile(folder, port, 0, level);
        s.LoadCanalData(port, folder + (port == 0 ? u"ACanalSetup.ini" : u"BCanalSetup.ini"), 4);
    }
    s.LoadTwoCanalData(folder + u"TwoCanalSetup.ini", 4);
}

CString WidgetsFixture::WriteArchive() {
    const std::string root = CardFolder() + kArchiveBelow + "2026_12/";
    for (int i = 0; i < widgets_fixture::kArchiveCount; ++i) {
        const widgets_fixture::ArchiveSession& a = widgets_fixture::kArchive[i];
        const std::string folder = root + a.day + "/" + a.name;
        std::filesystem::create_directories(folder);
        if (a.kind >= 0) {
            tagTwoCanalData tcd{};
            tcd.bReg = BYTE(a.kind);
            tcd.snd.sRcTS = 255;
            tcd.snd.cSignal = -1;
            WriteBytes(folder + "/TwoCanalSetup.ini", &tcd, sizeof tcd);
        }
        if (a.dataBytes > 0) {
            // Filler; only the length is taken from the table.
            const std::vector<char> data(std::size_t(a.dataBytes), 'x');
            WriteBytes(folder + "/AE1_SEC.dat", data.data(), data.size());
        }
    }
    for (int i = 0; i < widgets_fixture::kEmptyFolderCount; ++i)
        std::filesystem::create_directories(root + widgets_fixture::kEmptyFolders[i]);
    return ArchivePath("");
}

// Turns "2026_12/notes" into "\SD_CARD\Korvane\E1\DATA\2026_12\notes". An empty argument gives the
// root, and no closing backslash is added.
CString WidgetsFixture::ArchivePath(const std::string& below) {
    std::string p = "\\SD_CARD\\Korvane\\E1\\DATA";
    if (!below.empty())
        p += "\\" + below;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return Wide(p);
}

void WidgetsFixture::Pump() { widget_test::Pump(); }

void WidgetsFixture::ClickTab(CTabCtrl& tab, int index) {
    CRect item;
    tab.GetItemRect(index, &item);
    // The item's rectangle is in the control's client coordinates, while the click is injected in
    // screen coordinates.
    tab.ClientToScreen(&item);
    q5::ui::InjectClick(item.CenterPoint().x, item.CenterPoint().y);
    Pump();
}

void WidgetsFixture::PaintAll() {
    Pump();
    for (HWND top : q5::GetWindows(true))
        if (::IsWindowVisible(top))
            RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Painting can itself post messages, so the queue is emptied once more.
    Pump();
}

void WidgetsFixture::OnModal(UINT templateId, std::function<int(CWnd& dialog)> hook) {
    // A second hook for the same template replaces the one still waiting.
    m_modal[templateId] = std::move(hook);
    q5::ui::SetModalHook([this](HWND dialog, UINT id) {
        auto it = m_modal.find(id);
        // A dialog with no waiting hook is left alone and does not end by itself here.
        if (it == m_modal.end())
            return;
        auto hook = std::move(it->second);
        // Removed before it runs, so the hook may register a successor for the same template.
        m_modal.erase(it);
        CWnd* wnd = CWnd::FromHandlePermanent(dialog);
        if (!wnd)
            return;
        // Lets the dialog finish what its start has queued before the hook looks at it.
        Pump();
        const int answer = hook(*wnd);
        ::EndDialog(dialog, answer);
    });
}

void WidgetsFixture::CheckReference(const std::string& name) {
    PaintAll();
    q5::test::ExpectLikeReference(*q5::ui::GetScreen(), name);
}
