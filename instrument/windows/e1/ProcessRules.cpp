/*
 * Works out plain values from settings, sizes and step numbers, which the window then applies to
 * its controls. A settings path is chosen, the record read and limited, and its entries filtered
 * into an active list. Changes to that list must go back through RestoreActive before the record
 * is saved, or they are lost. The tests of a graph's kind select the scale table, and the labels
 * and the window's pixel factors both draw on ScaleValue, so they agree for the same step. The
 * only state kept between calls is that of the key stamps.
 */
#include "ProcessRules.h"

#include "CL.h"
#include "DataD.h"

#include <platform/kernel.h>
#include <platform/ui.h>

#include <algorithm>
#include <cstring>

namespace process {

namespace {

// The last two intervals have the same length, text and caption, so only their index tells them
// apart.
constexpr int kSeconds[kIntervals] = {1, 60, 900, 3600, 86400, 86400};
constexpr LPCTSTR kBoxTexts[kIntervals] = {u" 1с", u" 1м", u"15м", u" 1ч", u" 1д", u" 1д"};
constexpr LPCTSTR kCaptions[kIntervals] = {u"с", u"м", u"ч:м", u"ч", u"д", u"д"};

constexpr double kLevelScale[] = {5.0, 10.0, 20.0, 40.0};
constexpr double kFreqScale[] = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000};
constexpr double kJitterScale[] = {5, 10, 20, 50, 100, 200, 500};
// The 1-2-5 series from 10, twenty values (10 ... 20,000,000).
constexpr double kDelayScale[] = {1e1, 2e1, 5e1, 1e2, 2e2, 5e2, 1e3, 2e3, 5e3, 1e4,
                                  2e4, 5e4, 1e5, 2e5, 5e5, 1e6, 2e6, 5e6, 1e7, 2e7};

// A separate flag says whether a stamp is set, because 0 is itself a possible time.
DWORD g_KeyStamp[2] = {0, 0};
bool g_KeyStamped[2] = {false, false};

// Keeps a wrong interval from reading outside the three tables.
int Index(int interval) { return interval >= 0 && interval < kIntervals ? interval : 0; }

CString Decimal(double v, int decimals) {
    TCHAR buf[64];
    CL::SWprintf_d(buf, v, 5, decimals);
    return buf;
}

CString Exp3(double v) {
    TCHAR buf[64];
    CL::PMExpFormat3(v, 10000, buf, 3, true);
    return buf;
}

} // namespace

int IntervalSeconds(int interval) { return kSeconds[Index(interval)]; }
LPCTSTR IntervalText(int interval) { return kBoxTexts[Index(interval)]; }
LPCTSTR TimeCaption(int interval) { return kCaptions[Index(interval)]; }

// ---- Settings record ----------------------------------------------------------------

void Defaults(tagE1Pr& out) {
    // Zeroing also sets usCount to 0, so BuildActive finds no graphs in a default record.
    std::memset(&out, 0, sizeof out);
    out.bCanalA = out.bCanalB = out.bVisible = 1;
    out.iAlarm[0] = out.iAlarm[1] = out.iAlarm[2] = 1;
}

CString ChooseSettingsFile(const CString& session, bool delay, int kind, bool (*exists)(const CString&)) {
    if (exists(session))
        return session;
    CString path;
    // The path is returned without asking whether the file exists, as is the last one below.
    // ReadSettings then falls back to the defaults if it cannot be read.
    if (delay) {
        CDataD::GetRegProcessIniFile(1, path);
        return path;
    }
    CDataD::GetMappingProcessIniFile(path);
    if (exists(path))
        return path;
    CDataD::GetRegProcessIniFile(kind, path);
    return path;
}

bool ReadSettings(const CString& path, int channelsInUse, BYTE portInUse, tagE1Pr& out) {
    const bool taken = CL::ReadIniFileFullFN(path, &out, sizeof out, true);
    // A failed read replaces the whole record, so nothing half read is kept.
    if (!taken)
        Defaults(out);
    // Applied to file and defaults alike. Without it, a record saved with that channel off would
    // leave a one-channel session with nothing to show. The other channel's flag is left as it is.
    if (channelsInUse == 1) {
        if (portInUse & 1)
            out.bCanalA = 1;
        else
            out.bCanalB = 1;
    }
    if (out.bVisible > kMaxVisibleMinus1)
        out.bVisible = kMaxVisibleMinus1;
    // The count comes from a file and bounds the loops over Gisto, so it must not exceed the
    // array.
    if (out.usCount > e1pr::kMaxGisto)
        out.usCount = e1pr::kMaxGisto;
    return taken;
}

int SaveSettings(const tagE1Pr& pr, const CString& session, const CString& second) {
    return SaveBothCopies(&pr, sizeof pr, session, second);
}

int SaveBothCopies(const void* record, UINT size, const CString& first, const CString& second) {
    int failed = 0;
    for (const CString* path : {&first, &second}) {
        // An empty path is passed over and not counted as a failure, so the result is 0, 1 or 2.
        if (path->IsEmpty() || CL::SaveIniFileFullFN(*path, record, size))
            continue;
        ++failed;
        AfxMessageBox(CString(u"Cannot save Setup file ") + *path, MB_OK | MB_ICONERROR);
    }
    return failed;
}

// ---- Graph list -------------------------------------------------------------------------

bool Applies(const tagE1GistoStruct& g, bool delay) {
    if (delay)
        return g.usGroup == kSignalGroup;
    return !(g.usGroup == kSignalGroup && (g.usGraph == 6 || g.usGraph == 7));
}

// Copies the applying entries, so the caller's array needs room for kMaxGisto of them. Edits to
// the copies do not reach the record by themselves.
int BuildActive(const tagE1Pr& pr, bool delay, tagE1GistoStruct* active) {
    int n = 0;
    const int count = std::min<int>(pr.usCount, e1pr::kMaxGisto);
    for (int i = 0; i < count; ++i)
        if (Applies(pr.Gisto[i], delay))
            active[n++] = pr.Gisto[i];
    return n;
}

// Walks the record with the same filter and order as BuildActive, so the n-th applying entry gets
// the n-th active one. If the first of three entries does not apply, active[0] goes to the second
// and active[1] to the third. The delay flag and the entries' kinds must be as they were when the
// list was built.
void RestoreActive(tagE1Pr& pr, bool delay, const tagE1GistoStruct* active, int count) {
    int n = 0;
    const int entries = std::min<int>(pr.usCount, e1pr::kMaxGisto);
    for (int i = 0; i < entries && n < count; ++i)
        if (Applies(pr.Gisto[i], delay))
            pr.Gisto[i] = active[n++];
}

bool IsCountGraph(const tagE1GistoStruct& g) { return g.usGroup != kSignalGroup; }
bool IsFreqGraph(const tagE1GistoStruct& g) { return g.usGroup == kSignalGroup && g.usGraph == 2; }
bool IsLevelGraph(const tagE1GistoStruct& g) { return g.usGroup == kSignalGroup && g.usGraph == 1; }
bool IsJitterGraph(const tagE1GistoStruct& g) { return g.usGroup == kSignalGroup && E1Data::IsJitterGraph(g.usGraph); }
bool IsDelayGraph(const tagE1GistoStruct& g) { return g.usGroup == kSignalGroup && E1Data::IsDelayGraph(g.usGraph); }

bool ReadoutFull(const tagE1GistoStruct& g) { return (g.uReserved1 & 0xFFFF) != 0; }
void ToggleReadout(tagE1GistoStruct& g) {
    // Only the low 16 bits are the switch: any value but 0 turns to 0, and 0 to 1. The upper half
    // is kept.
    g.uReserved1 = (g.uReserved1 & 0xFFFF0000u) | (ReadoutFull(g) ? 0u : 1u);
}

// ---- Cursor --------------------------------------------------------------------------------

int CursorOnIntervalChange(bool held, int stopSecond, int mode, int cursor, int oldInterval, int newInterval,
                           int currentSecond, int followCursor) {
    // Kept in 64 bits, since a day record's number times 86400 leaves the int range after some
    // 24,800 days.
    const std::int64_t length = IntervalSeconds(newInterval);
    // A held stop frame outranks the mode: the cursor goes to the record that contains the stop
    // second. Second 3700 is record 61 in minutes.
    if (held)
        return int(std::max(stopSecond, 0) / length);
    if (mode == 1)
        return followCursor;
    if (mode != 2)
        return cursor;
    const std::int64_t oldLength = IntervalSeconds(oldInterval);
    std::int64_t second = std::int64_t(cursor) * oldLength;
    // Hour record 2 starts at second 7200. With the current second at 9000 its part so far is
    // 1800, half of that is 900, and second 8100 is minute record 135. Going back to hours gives
    // 8100 / 3600 = 2 again. The inner maximum stops a record that starts after the current second
    // from moving the cursor back.
    if (length < oldLength)  // finer: the middle of the old record, or of its part so far
        second += std::max<std::int64_t>(std::min<std::int64_t>(currentSecond - second, oldLength), 0) / 2;
    return int(std::max<std::int64_t>(0, second / length));
}

// ---- Layout --------------------------------------------------------------------------------

UINT PointCapacity(int screenWidth, int screenHeight, int channelsInUse) {
#ifdef Q5_DESKTOP
    constexpr int kMargin = 36;
#else
    constexpr int kMargin = 30;
#endif
    // The longer side is taken so that the buffers still suffice after the screen is turned.
    // Dividing by channels + 2 assumes the narrowest points, with lines one pixel wide. A side of
    // 1920 with margin 36 and two channels gives 1884 / 4 = 471.
    const int side = std::max(screenWidth, screenHeight) - kMargin;
    return UINT(std::max(side, 0) / (std::clamp(channelsInUse, 0, 2) + 2));
}

// The fixed 2 also keeps the width above zero with no channel, and LayoutPoints divides by it.
int PointWidth(int channelsInUse, int lineWidth) { return channelsInUse * std::max(lineWidth, 1) + 2; }

int LabelStep(int channelsInUse) { return channelsInUse == 2 ? 5 : 10; }

PointLayout LayoutPoints(int clientWidth, int channelsInUse, int lineWidth) {
    PointLayout out;
    const int point = PointWidth(channelsInUse, lineWidth);
    // The 54 pixels are the 24 right of the picture plus the 30 that the window sets as the left
    // axis shift.
    int usable = clientWidth - 54;
    int picture = clientWidth - 24;
    int m = usable / point;
    // Narrows the picture pixel by pixel until an even number of points fits. Client width 324
    // with points of 4 starts at 270 / 4 = 67 and loses 3 pixels: 267 / 4 = 66, with the picture
    // 297 wide.
    while (m > 0 && (m & 1)) {
        --usable;
        --picture;
        m = usable / point;
    }
    // One less than an even number is odd, so there is a middle point for the cursor: 66 gives 65
    // shown.
    out.shown = m > 1 ? m - 1 : 0;
    out.pictureWidth = std::max(picture, 0);
    return out;
}

// ---- Axes --------------------------------------------------------------------------------

int ScaleSteps(const tagE1GistoStruct& g) {
    if (IsLevelGraph(g))
        return int(std::size(kLevelScale));
    if (IsFreqGraph(g))
        return int(std::size(kFreqScale));
    if (IsJitterGraph(g))
        return int(std::size(kJitterScale));
    if (IsDelayGraph(g))
        return int(std::size(kDelayScale));
    return 0;
}

double ScaleValue(const tagE1GistoStruct& g, int step) {
    const int n = ScaleSteps(g);
    // A graph without a table gets 1.0, so callers can divide by the result without a test.
    if (n == 0)
        return 1.0;
    // A step saved for a longer table, or a negative one, takes the nearest end of this one.
    step = std::clamp(step, 0, n - 1);
    if (IsLevelGraph(g))
        return kLevelScale[step];
    if (IsFreqGraph(g))
        return kFreqScale[step];
    if (IsJitterGraph(g))
        return kJitterScale[step];
    return kDelayScale[step];
}

int ParameterLabels(const tagE1GistoStruct& g, int step, int plotHeight, CString* labels) {
    // All six are emptied first, because the frequency graph sets only 3 or 5 and old texts would
    // otherwise remain.
    for (int i = 0; i < kLabels; ++i)
        labels[i].Empty();
    const double value = ScaleValue(g, step);
    if (IsFreqGraph(g)) {
        const CString x = Exp3(value);
        // Above 48 pixels there is room for the half values: scale 50 is labelled -50, -25, 0, 25,
        // 50. A lower plot keeps only the ends and the zero.
        if (plotHeight > 48) {
            const CString half = Exp3(value / 2);
            labels[0] = u"-" + x;
            labels[1] = u"-" + half;
            labels[2] = u"0";
            labels[3] = half;
            labels[4] = x;
            return 4;
        }
        labels[0] = u"-" + x;
        labels[1] = u"0";
        labels[2] = x;
        return 2;
    }
    const double s = value * (IsJitterGraph(g) ? 0.1 : 1.0);
    if (IsLevelGraph(g)) {
        // From the bottom up: with scale 5 the labels are -10.0, -8.0, -6.0, -4.0 and -2.0, then 0
        // at the top.
        for (int i = 0; i < 5; ++i)
            labels[i] = Decimal(-0.4 * (5 - i) * s, 1);
        labels[5] = u"0";
        return 5;
    }
    labels[0] = u"0";
    // The top label is twice s. A jitter scale of 10 gives s = 1 and the labels 0.4 to 2.0.
    for (int i = 1; i <= 5; ++i)
        labels[i] = IsDelayGraph(g) ? Exp3(0.4 * i * s) : Decimal(0.4 * i * s, 1);
    return 5;
}

int PixelsPerDecade(int plotHeight, int step) { return plotHeight / (step > 0 ? step : 1); }

void ControlFlags(BYTE mask, UINT* flags) {
    // The order of the lines is not that of the bits, and bits 0x01 and 0x02 share the first line.
    // Mask 0x12 sets the first two flags and clears the rest.
    flags[0] = (mask & 0x03) ? 1 : 0;
    flags[1] = (mask & 0x10) ? 1 : 0;
    flags[2] = (mask & 0x20) ? 1 : 0;
    flags[3] = (mask & 0x04) ? 1 : 0;
    flags[4] = (mask & 0x08) ? 1 : 0;
}

BYTE ControlMask(BYTE raw, bool aShown, bool bShown) {
    // Only the two lowest bits belong to a channel's visibility, and the others pass unchanged.
    // Raw 0x17 with A hidden becomes 0x16.
    BYTE mask = raw;
    if (!aShown)
        mask &= BYTE(~0x01);
    if (!bShown)
        mask &= BYTE(~0x02);
    return mask;
}

void ChronoSwitches(const tagE1Pr& pr, bool delay, UINT* out) {
    // The switches become exactly 0 or 1, whatever nonzero number the record holds.
    for (int k = 0; k < 8; ++k)
        out[k] = (pr.iAlarm[k] != 0 && !(delay && k >= 3)) ? 1 : 0;
}

// ---- Keys ----------------------------------------------------------------------------------

bool KeyAccepted(int key, DWORD now) {
    // Right has a stamp of its own, and any other key falls under the first one.
    const int k = key == VK_RIGHT ? 1 : 0;
    // The unsigned difference stays correct when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 ms. A refused key does not renew the stamp, so a key held down still gets through once
    // the guard time is over.
    if (g_KeyStamped[k] && now - g_KeyStamp[k] < kKeyGuardMs)
        return false;
    g_KeyStamp[k] = now;
    g_KeyStamped[k] = true;
    return true;
}

// Clearing the flags is enough: the next press of either key is accepted whatever its old stamp.
void ResetKeyStamps() { g_KeyStamped[0] = g_KeyStamped[1] = false; }

} // namespace process
