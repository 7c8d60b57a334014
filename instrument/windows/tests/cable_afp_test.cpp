// The cable frequency-response window: its arithmetic as tables of cases,
// then the window on a cable session computed and stored by the cable
// analysis from the multi-tone through a known filter.
#include "CableAFP.h"
#include "CableAfpViews.h"

#include "Address.h"
#include "CL.h"
#include "E1Data.h"
#include "FFT.h"
#include "GaugeFile.h"
#include "HorzGraphVert.h"
#include "ImitationInputs.h"
#include "ObjectStore.h"
#include "QentisFixture.h"
#include "SpAnalog.h"
#include "StopFrame.h"

#include <gtest/gtest.h>
#include <platform/codepage.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qentis_test::Utf8;

// A frequency-response result (kind 9) in `state` (-1: no result yet).
tagAnalogResults Result(short state, short n2, short n3, float atten, float protect, unsigned overload) {
    tagAnalogResults r{};
    r.sKind = 9;
    r.sCode = state;
    r.sPoints2 = n2;
    r.sPoints3 = n3;
    r.fAtten = atten;
    r.fProtect = protect;
    r.uOverload = overload;
    return r;
}

} // namespace

TEST(CableAfpViews, StepFollowsTheRateCode) {
    struct Case {
        int rate;
        float before, step;
    } cases[] = {
        {3, CABLE_AFP_FIRST_STEP, 40.0f},  // 10240 kHz
        {4, CABLE_AFP_FIRST_STEP, 20.0f},  // 5120 kHz
        {0, CABLE_AFP_FIRST_STEP, 320.0f}, // 81920 kHz
        {32, 20.0f, 20.0f},                // no frequency: the step stays
        {40, CABLE_AFP_FIRST_STEP, CABLE_AFP_FIRST_STEP},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CableAfpStepOfRate(c.rate, c.before), c.step) << c.rate;
    ASSERT_EQ(E1Data::FR_KHZ_ADC(3), 10240);
    // At 10240 kHz the table runs from 40 to 4080 kHz in 102 rows.
    const float step = CableAfpStepOfRate(3, CABLE_AFP_FIRST_STEP);
    EXPECT_EQ(Utf8(CableAfpRow(0, step, -1.5f)), "   40     -1.500");
    EXPECT_EQ(Utf8(CableAfpRow(CABLE_AFP_POINTS - 1, step, 12.25f)), " 4080     12.250");
    EXPECT_EQ(Utf8(CableAfpRow(2, CableAfpStepOfRate(4, step), 0.0f)), "   60      0.000");
    EXPECT_EQ(Utf8(CString(CableAfpTableHeader())), "  кГц     АЧХ,дБ") << "the table shows 1251 text";
}

TEST(CableAfpViews, ResultUsabilityAndValueText) {
    float curve[CABLE_AFP_POINTS] = {};
    EXPECT_TRUE(CableAfpUsable(true, Result(0, 102, 102, 0, 0, 0), curve));
    EXPECT_FALSE(CableAfpUsable(false, Result(0, 102, 102, 0, 0, 0), curve));
    EXPECT_FALSE(CableAfpUsable(true, Result(0, 102, 102, 0, 0, 0), nullptr));
    EXPECT_FALSE(CableAfpUsable(true, Result(0, 101, 102, 0, 0, 0), curve));
    EXPECT_FALSE(CableAfpUsable(true, Result(0, 102, 2000, 0, 0, 0), curve));
    EXPECT_FALSE(CableAfpUsable(true, Result(0, -1, 102, 0, 0, 0), curve));
    EXPECT_EQ(Utf8(CableAfpNoResultText()), " :");

    EXPECT_EQ(Utf8(CableAfpValueText(Result(-1, 102, 102, 3, 4, 1))), "-");
    // The state decides, as in the cable spectrum, not the kind.
    tagAnalogResults kindOnly = Result(2, 102, 102, 3.456f, 41.5f, 0);
    kindOnly.sKind = -1;
    EXPECT_EQ(Utf8(CableAfpValueText(kindOnly)), "Затухание,дБ= 3.46  Защищенность,дБ=41.50");
    EXPECT_EQ(Utf8(CableAfpValueText(Result(2, 102, 102, 3, 4, 1))), "  Перегрузка!");
    EXPECT_EQ(Utf8(CableAfpValueText(Result(2, 102, 102, 3.456f, 41.5f, 0))),
              "Затухание,дБ= 3.46  Защищенность,дБ=41.50");
}

TEST(CableAfpViews, CursorTexts) {
    std::vector<float> v(CABLE_AFP_POINTS);
    for (int i = 0; i < CABLE_AFP_POINTS; ++i)
        v[std::size_t(i)] = float(i) * 0.5f;
    EXPECT_EQ(Utf8(CableAfpCursorText(v.data(), CABLE_AFP_POINTS, 3, 9, false, 40.0f)), "1.500(160)");
    // Two cursors: the lower point first, distance times the step.
    EXPECT_EQ(Utf8(CableAfpCursorText(v.data(), CABLE_AFP_POINTS, 9, 3, true, 20.0f)),
              "1.500(80)  4.500(200)  3.000/120");
    // Two cursors on one point: distance 0.
    EXPECT_EQ(Utf8(CableAfpCursorText(v.data(), CABLE_AFP_POINTS, 5, 5, true, 40.0f)),
              "2.500(240)  2.500(240)  0.000/0");
    // Cursors beyond the points are held on the last.
    EXPECT_EQ(Utf8(CableAfpCursorText(v.data(), CABLE_AFP_POINTS, 500, 500, false, 40.0f)), "50.500(4080)");
    EXPECT_EQ(Utf8(CableAfpCursorText(nullptr, 0, 0, 0, false, 40.0f)), "");
}

TEST(CableAfpViews, CurveHeights) {
    struct Case {
        float value, bottom, span;
        int h, y;
    } cases[] = {
        {-20.0f, -20.0f, 120.0f, 240, 0}, // at the bottom: drawn at the bottom
        {-30.0f, -20.0f, 120.0f, 240, 0}, // below
        {40.0f, -20.0f, 120.0f, 240, 120},
        {-19.9f, -20.0f, 120.0f, 240, 0}, // 0.2 px rounds to 0
        {-19.7f, -20.0f, 120.0f, 240, 1}, // 0.6 px rounds to 1
        {10.0f, -20.0f, 0.0f, 240, 0},    // no span
    };
    for (const Case& c : cases)
        EXPECT_EQ(CableAfpCurveY(c.value, c.bottom, c.span, c.h), c.y) << c.value;
}

// The masks are drawn and judged at the window's step: a point of frequency f
// lies on point f / step - 1; at 10240 kHz this is the 40 kHz spacing.
TEST(CableAfpViews, MasksFollowTheStep) {
    const tagDPoint p{400.0, 10.0};
    EXPECT_DOUBLE_EQ(CableAfpMaskToPainter(p, 40.0f, -20.0, 120.0, 240).x, 9.0);
    EXPECT_DOUBLE_EQ(CableAfpMaskToPainter(p, 20.0f, -20.0, 120.0, 240).x, 19.0);
    EXPECT_DOUBLE_EQ(CableAfpMaskToPainter(p, 40.0f, -20.0, 120.0, 240).y, 60.0);

    // 20 dB up to 1020 kHz at 20 kHz steps, 5 dB above; the upper mask at
    // 10 dB over 1040..2040 kHz.
    std::vector<float> v(CABLE_AFP_POINTS);
    for (int i = 0; i < CABLE_AFP_POINTS; ++i)
        v[std::size_t(i)] = i < 51 ? 20.0f : 5.0f;
    const std::vector<tagDPoint> lower{{1040.0, 0.0}, {2040.0, 0.0}};
    const std::vector<tagDPoint> upper{{1040.0, 10.0}, {2040.0, 10.0}};
    EXPECT_EQ(CableAfpVerdict(lower, upper, v.data(), CABLE_AFP_POINTS, 20.0f), 1);
    // Judged at 40 kHz the 20 dB points would fall into the mask.
    EXPECT_EQ(CableAfpVerdict(lower, upper, v.data(), CABLE_AFP_POINTS, 40.0f), 0);
    const auto line = CableAfpPolyline(v.data(), CABLE_AFP_POINTS, 20.0f);
    ASSERT_EQ(line.size(), std::size_t(CABLE_AFP_POINTS));
    EXPECT_DOUBLE_EQ(line.back().x, 2040.0);
    // Not judged without masks or points.
    EXPECT_EQ(CableAfpVerdict({}, {}, v.data(), CABLE_AFP_POINTS, 20.0f), 255);
    EXPECT_EQ(CableAfpVerdict(lower, upper, v.data(), 0, 20.0f), 255);
    EXPECT_EQ(CableAfpVerdict(lower, upper, nullptr, CABLE_AFP_POINTS, 20.0f), 255);
}

// ---- The window on a stored cable session ---------------------------------------------------

namespace {
using namespace qentis_test;

constexpr UINT kCableAfpTemplate = 9320;

void RegisterCableAfpTemplate() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterHostBitmaps();
    q5::ui::DialogTemplate t;
    t.id = kCableAfpTemplate;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 320;
    t.cy = 240;
    t.items.push_back({u"STATIC", 1179, u"", 100, 2, 80, 9, WS_VISIBLE, 0});
    t.items.push_back({u"COMBOBOX", 1543, u"", 270, 1, 40, 60, WS_VISIBLE | CBS_DROPDOWNLIST, 0});
    q5::ui::RegisterDialogTemplate(t);
}

class CableAfpWindow : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterCableAfpTemplate();
        CA_AFP::ResetSharedState();
        reg.bRegKind = 9;
        folder = CAddress::KORVANE_FOLDER() + u"\\DATA\\A1\\";
        g->m_Colors = {RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 128, 0), RGB(0, 160, 255)};
        g->m_BackColors[0] = RGB(0, 0, 64);
        g->m_BackColors[1] = RGB(255, 255, 255);
    }
    void TearDown() override {
        if (w && w->m_hWnd)
            w->DestroyWindow();
        w.reset();
        g->m_pSpAnalog = nullptr;
        stored.reset();
        QentisTest::TearDown();
    }
    // A session of the cable analysis of the multi-tone through the known
    // filter, as the cable analysis computes and stores it; the second record
    // keeps the result but claims 101 response points.
    void Store() {
        CFFT fft;
        ASSERT_TRUE(fft.IsLoadedFFT());
        CSpAnalog sp;
        sp.SetFFT(&fft);
        sp.InitSpSg(q5imit::kCableRateCode, 0, 120, 0.003, 100.0, 0);
        std::vector<std::int16_t> block(q5imit::kBlockSamples);
        ASSERT_TRUE(q5imit::MakeInputBlock(9, 0, 0.0, block.data()));
        ASSERT_EQ(sp.CalcAnalogSpectr(block.data(), 0), 2);
        float *c1 = nullptr, *c2 = nullptr, *c3 = nullptr;
        sp.GetAnalogResult(live, &c1, &c2, &c3);
        ASSERT_EQ(live.sPoints2, CABLE_AFP_POINTS);
        response.assign(c2, c2 + CABLE_AFP_POINTS);
        CL::MyCreateDirectory(folder);
        tagASetupStruct setup{};
        setup.sRegKind = 9;
        ASSERT_TRUE(CL::SaveIniFileFullFN(folder + _T("Analog.ini"), &setup, sizeof setup));
        BYTE writing = 1;
        sp.m_pMode = &writing;
        sp.InitSavingA(folder, 9);
        for (short n2 : {short(live.sPoints2), short(101)}) {
            tagAnalogResults r = live;
            r.sPoints2 = n2;
            std::vector<BYTE> body(1900 - 28, 0);
            std::memcpy(body.data(), &r, 32);
            std::memcpy(body.data() + 32, c1, 4 * std::size_t(live.sPoints1));
            std::memcpy(body.data() + 32 + 4 * live.sPoints1, c2, 4 * std::size_t(live.sPoints2));
            std::memcpy(body.data() + 32 + 4 * (live.sPoints1 + live.sPoints2), c3, 4 * std::size_t(live.sPoints3));
            sp.SaveSpectrA(body.data(), 5, nullptr);
        }
        sp.CloseDynamic();
        g->m_Mode = 4;
        g->m_SessionFolder = folder;
        stored = std::make_unique<CSpAnalog>();
        stored->m_pMode = &g->m_Mode;
        stored->LoadSavedA(folder);
        ASSERT_EQ(stored->GetRecordsCount(), 2);
        g->m_pSpAnalog = stored.get();
    }
    CA_AFP& Open() {
        w = std::make_unique<CA_AFP>(nullptr, kCableAfpTemplate, 0, kToolBar, g.get());
        EXPECT_TRUE(w->Create(kCableAfpTemplate));
        Pump();
        return *w;
    }
    void Mask(int side, const std::vector<tagDPoint>& points) {
        std::vector<tagDPoint> p = points;
        const CString f = g->AFPGaugeFolder(side);
        WriteGaugeFile(GaugeFilePath(f, u"m"), p.data(), int(p.size()), tagGaugeLimits{40, 4080, -20, 100, 3});
        CString name = u"m";
        g->SaveAFPGaugeIniFile(side, name);
    }
    void Shot(const char* name) {
        Pump();
        if (const char* dir = std::getenv("Q5_SHOT_DIR"))
            q5::ui::SaveScreenPng(std::string(dir) + "/" + name + ".png");
    }
    CString folder;
    tagAnalogResults live{};
    std::vector<float> response;
    std::unique_ptr<CSpAnalog> stored;
    std::unique_ptr<CA_AFP> w;
};

} // namespace

TEST_F(CableAfpWindow, StoredResponseFillsTableCurveAndTexts) {
    Store();
    g->m_SelRecord = 7; // out of range: the first record
    CA_AFP& win = Open();
    EXPECT_EQ(g->m_SelRecord, 0);
    EXPECT_FLOAT_EQ(win.Step(), 40.0f);
    ASSERT_EQ(win.Response(), response);
    ASSERT_EQ(win.PointsShown(), CABLE_AFP_POINTS);
    CTableList& rows = *win.Rows();
    ASSERT_EQ(rows.GetCount(), CABLE_AFP_POINTS + 1);
    CString header;
    rows.GetText(0, header);
    EXPECT_EQ(Utf8(header), "  кГц     АЧХ,дБ");
    EXPECT_EQ(std::string(rows.GetText(1)).substr(0, 7), "   40  ");
    EXPECT_EQ(std::string(rows.GetText(CABLE_AFP_POINTS)).substr(0, 7), " 4080  ");
    EXPECT_EQ(win.ValueText(), CableAfpValueText(live));
    const int c = win.Graph()->FullCursor(0, 0);
    EXPECT_EQ(win.ReadOut(), CableAfpCursorText(response.data(), CABLE_AFP_POINTS, c, c, false, 40.0f));
    // The filter's loss grows towards the top: the last point lies higher.
    EXPECT_GT(win.Curve()[CABLE_AFP_POINTS - 1], win.Curve()[0]);
    EXPECT_EQ(win.RecordCombo().GetCount(), 2);
    Shot("cable_afp");

    // The second record's response cannot be shown: " :" and the curve at the
    // bottom, the table kept.
    win.RecordCombo().SetCurSel(1);
    win.SendMessage(WM_COMMAND, MAKEWPARAM(CA_AFP::IDC_RECORDS, CBN_SELCHANGE),
                    LPARAM(win.RecordCombo().m_hWnd));
    Pump();
    EXPECT_EQ(g->m_SelRecord, 1);
    EXPECT_EQ(win.ReadOut(), CString(u" :"));
    for (int y : win.Curve())
        EXPECT_EQ(y, 0);
    EXPECT_EQ(rows.GetCount(), CABLE_AFP_POINTS + 1);
}

TEST_F(CableAfpWindow, MasksJudgedAndDrawnAtTheStep) {
    Store();
    // A band 3 dB around the measured response over 400..2000 kHz.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 9; i < 50; ++i) {
        lo = std::min(lo, response[std::size_t(i)]);
        hi = std::max(hi, response[std::size_t(i)]);
    }
    Mask(0, {{400.0, double(lo) - 3}, {2000.0, double(lo) - 3}});
    Mask(1, {{400.0, double(hi) + 3}, {2000.0, double(hi) + 3}});
    CA_AFP::MaskCheck() = 1;
    CA_AFP& win = Open();
    ASSERT_EQ(win.MaskPoints(0).size(), 2u);
    EXPECT_EQ(win.Verdict(), 1);
    // Point of 400 kHz at 40 kHz steps: index 9.
    EXPECT_DOUBLE_EQ(win.MaskPainterPoints(0)[0].x, 9.0);
    EXPECT_DOUBLE_EQ(win.MaskPainterPoints(1)[1].x, 49.0);
    EXPECT_EQ(win.Graph()->m_bGaugeResult, 1);
    Shot("cable_afp_masks");
}

// Live: the step follows the live rate code, and each new cable result is
// taken when it is announced.
TEST_F(CableAfpWindow, LiveResultsFollowTheRateAndTheAnnouncement) {
    CFFT fft;
    ASSERT_TRUE(fft.IsLoadedFFT());
    CSpAnalog sp;
    BYTE writing = 1;
    sp.m_pMode = &writing;
    sp.SetFFT(&fft);
    sp.InitSpSg(q5imit::kCableRateCode, 0, 120, 0.003, 100.0, 0);
    g->m_Mode = 1;
    g->m_ADCRate = 4; // 5120 kHz
    g->m_pSpAnalog = &sp;
    Mask(0, {{40.0, -20.0}, {4080.0, -20.0}});
    Mask(1, {{40.0, 100.0}, {4080.0, 100.0}});
    CA_AFP::MaskCheck() = 1;
    // Before the first result: nothing to show, nothing judged.
    CA_AFP& win = Open();
    EXPECT_FLOAT_EQ(win.Step(), CABLE_AFP_FIRST_STEP);
    EXPECT_TRUE(win.Response().empty());
    EXPECT_EQ(win.ReadOut(), CString(u" :"));
    EXPECT_EQ(win.Verdict(), 255);

    std::vector<std::int16_t> block(q5imit::kBlockSamples);
    ASSERT_TRUE(q5imit::MakeInputBlock(9, 0, 0.0, block.data()));
    ASSERT_EQ(sp.CalcAnalogSpectr(block.data(), 0), 2);
    win.PostMessage(WM_ANALOG_BLOCK, 0, 0);
    Pump();
    EXPECT_FLOAT_EQ(win.Step(), 20.0f);
    ASSERT_EQ(win.Response().size(), std::size_t(CABLE_AFP_POINTS));
    EXPECT_EQ(std::string(win.Rows()->GetText(1)).substr(0, 7), "   20  ");
    EXPECT_EQ(std::string(win.Rows()->GetText(CABLE_AFP_POINTS)).substr(0, 7), " 2040  ");
    EXPECT_NE(win.Verdict(), 255) << "the result taken is judged against the masks";

    // A stored session's window ignores the announcement.
    g->m_Mode = 4;
    g->m_ADCRate = 3;
    win.PostMessage(WM_ANALOG_BLOCK, 0, 0);
    Pump();
    EXPECT_FLOAT_EQ(win.Step(), 20.0f);
    g->m_Mode = 1;
    win.DestroyWindow();
    g->m_pSpAnalog = nullptr;
}

// The photo button shows while a pause is held during the recording of a
// live session whose folder is known, for a second not taken yet; never
// without a pause, nor for a stored session's folder alone.
TEST_F(CableAfpWindow, PhotoButtonOnlyForAHeldSecondOfTheRecording) {
    CSpAnalog sp;
    BYTE writing = 1;
    sp.m_pMode = &writing;
    g->m_Mode = 1;
    g->m_pSpAnalog = &sp;
    CStopFrame frame;
    frame.StartWrite();
    frame.GetHeaderPtrS()->iSec = 12;
    frame.StopWrite(true);
    struct Case {
        const char* what;
        bool held, recording, liveFolder, storedFolder;
        int taken;
        bool shown;
    } cases[] = {
        {"held second of the recording", true, true, true, false, -1, true},
        {"that second taken already", true, true, true, false, 12, false},
        {"no pause", false, true, true, false, -1, false},
        {"not recording", true, false, true, false, -1, false},
        {"only a stored session's folder", true, true, false, true, -1, false},
    };
    for (const Case& c : cases) {
        g->m_pStopFrame = c.held ? &frame : nullptr;
        g->m_Recording = c.recording ? 2 : 0;
        g->m_LiveFolder = c.liveFolder ? folder : CString();
        g->m_SessionFolder = c.storedFolder ? folder : CString();
        g->m_PhotoSec = c.taken;
        CA_AFP& win = Open();
        EXPECT_EQ(win.PhotoShown(), c.shown) << c.what;
        win.DestroyWindow();
    }
    g->m_pStopFrame = nullptr;
    g->m_Recording = 0;
    g->m_LiveFolder.Empty();
    g->m_SessionFolder.Empty();
    g->m_pSpAnalog = nullptr;
}
