/*
 * Chooses the time for a window's header, formats it and puts it into a static control.
 */
#include "GlobalsDateTime.h"

#include "CL.h"
#include "DataD.h"
#include "Globals.h"
#include "StopFrame.h"

namespace {
// Registrations of these kinds show the clock time even while recording.
constexpr BYTE kJitterKinds[] = {4, 5};

// A stop frame counts as held once it has a positive second and is no longer being written.
bool StopFrameHeld(const CGlobals& g) {
    CStopFrame* sf = g.m_pStopFrame;
    if (!sf)
        return false;
    const tagSTOPFRAME_HeaderS* h = sf->GetHeaderPtrS();
    return h && h->iSec > 0 && sf->IsWriting() == 0;
}
} // namespace

void GetDateTimeForStatic(const CGlobals& g, CString& out) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    CTime t(now);
    const bool held = StopFrameHeld(g);
    const BYTE kind = g.m_pGeneralReg ? g.m_pGeneralReg->bRegKind : 0;
    if (held) {
        t = CTime(g.m_pStopFrame->GetHeaderPtrS()->st);
    } else if (g.m_Recording != 0 && kind != kJitterKinds[0] && kind != kJitterKinds[1] && g.m_pLiveStart &&
               g.m_pLiveStart->wYear != 0) {
        // Second 1 is the start itself: a start at 10:00:00 with m_LiveSec 61 gives 10:01:00.
        t = CTime(CTime(*g.m_pLiveStart).GetTime() + g.m_LiveSec - 1);
    }
    CL::PMDateTimeFormatC(&t, out, 0);
    if (held)
        CDataD::AddStopSymbol(out);
}

void SetDateTimeToStatic(const CGlobals& g, CStatic& control, const CString* prefix) {
    CString text;
    GetDateTimeForStatic(g, text);
    if (prefix)
        text = *prefix + text;
    if (!control.m_hWnd)
        return;
    control.SetWindowText(text);
    control.Invalidate(FALSE);
}
