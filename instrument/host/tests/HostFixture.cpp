/*
 * Holds the shared steps of the host tests: start-up, message pumping, a layout check and the
 * wiring of a central state to the records beside it. MakeGlobals has to run before `g` is used,
 * since a main screen is built over that state.
 */
#include "HostFixture.h"

#include "HostResources.h"
#include "LF.h"

#include <platform/screen.h>

namespace q5test {

void Pump() {
    MSG m;
    // Returns once the queue is empty instead of waiting; messages posted by the handlers
    // meanwhile are run too.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

bool ParseArgs(std::vector<const char*> args, q5host::HostOptions& o, std::string& message) {
    args.insert(args.begin(), "zentor-q5");
    return q5host::ParseHostOptions(int(args.size()), const_cast<char**>(args.data()), o, message);
}

bool ImitatedLOS(int port, int second) {
    // Second 349 gives phase 49, still port 0's loss; second 350 gives 50, where the other port's
    // begins.
    const int phase = second % 300;
    return port == 0 ? phase < 50 : (phase >= 50 && phase < 100);
}

void StartHost() {
    q5::SetScreenSize(640, 480);
    q5host::RegisterHostResources();
    CLF::ResetLogState();
}

void ExpectChildrenOnScreen(CWnd& w, SIZE size, const char* what, int atLeast) {
    const CRect screen(0, 0, size.cx, size.cy);
    int count = 0;
    for (HWND child = ::GetWindow(w.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // Tests the child's own style bit, so a hidden parent does not exclude it.
        if (!(::GetWindowLong(child, GWL_STYLE) & WS_VISIBLE))
            continue;
        CRect r;
        ::GetWindowRect(child, &r);
        ++count;
        EXPECT_TRUE(r.left >= screen.left && r.top >= screen.top && r.right <= screen.right &&
                    r.bottom <= screen.bottom)
            << what << " control " << ::GetDlgCtrlID(child) << " at " << r.left << "," << r.top << " " << r.right
            << "," << r.bottom;
    }
    // Strictly more: with `atLeast` 3, four visible children are needed.
    EXPECT_GT(count, atLeast) << what;
}

LRESULT HostBoxes::HandleWindowMessage(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_MESSAGE_BOX && l) {
        auto* text = reinterpret_cast<TCHAR*>(l);
        ::MessageBox(h, text, u"Zentor Q-5", UINT(w));
        // The sender allocates the text with new[] and gives it up with the message; it is freed
        // only after the box has closed.
        delete[] text;
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

void HostCentralState::MakeGlobals(bool oneStart, WORD hand) {
    // `g` keeps pointers to this object's members, so the object must stay in place while `g` is
    // used.
    g = std::make_unique<CGlobals>(&source);
    g->m_pGeneralReg = &reg;
    g->m_pHostState = &host;
    g->m_pMeasStart = &measStart;
    g->m_pLiveStart = oneStart ? &measStart : &liveStart;
    g->m_pStoredStart = oneStart ? &measStart : &storedStart;
    g->m_pJitterControl = &jitter;
    g->m_DefectHand = hand;
    g->m_ErrorHand = hand;
    source.m_pMode = &g->m_Mode;
}

ScreenRun::ScreenRun() {
    q5::SetScreenSize(640, 480);
    fonts.Create(q5host::OneFace(u"Q5 Test Fixed"));
}

std::function<HWND(q5::WindowHandler&, CGlobals&)> ScreenRun::MainWindow(std::function<void(HWND, CGlobals&)> made) {
    // Captures `this`: the ScreenRun must outlive the returned function and the window it makes.
    return [this, made](q5::WindowHandler& host, CGlobals& g) {
        fonts.Install(g);
        screen = std::make_unique<q5host::CHostMainScreen>(&g, &host);
        main = screen->CreateScreen();
        if (made)
            made(main, g);
        return main;
    };
}

} // namespace q5test
