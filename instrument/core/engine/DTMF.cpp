#include "DTMF.h"

#include "CL.h"
#include "DataD.h"

#include <platform/base.h>
#include <platform/kernel.h>

#include <atomic>
#include <cstdlib>

namespace {

constexpr int kMinMs = 30;
constexpr int kMaxMs = 150;
constexpr int kRate = 8000;

// Written by SetDTMFLengthMS, read by the marker code on other threads.
std::atomic<int> g_toneMs{60};
std::atomic<int> g_pauseMs{60};

// Reads one length; false when it had to be corrected (the user is told).
bool ReadLength(const char* key, const char16_t* what, const CString& file, std::atomic<int>& out) {
    CString value;
    const CString def(_T("60"));
    CL::ReadFileString(key, &file, &def, value, true);
    if (value.IsEmpty())
        return true;
    CStringA narrow(value);
    int v = std::atoi(narrow.GetString());
    bool ok = true;
    if (v < kMinMs || v > kMaxMs) {
        v = v < kMinMs ? kMinMs : kMaxMs;
        ok = false;
        CString text;
        text.Format(what, kMinMs, kMaxMs);
        CString tail;
        tail.Format(_T("\nВведите правильное значение в файле %s ."), file.GetString());
        text += tail;
        CString caption;
        if (HWND main = q5::GetMainWindow()) {
            TCHAR title[256] = {};
            GetWindowText(main, title, 256);
            caption = title;
        }
        MessageBox(nullptr, text, caption, MB_ICONINFORMATION);
    }
    out = v;
    return ok;
}

} // namespace

int SetDTMFLengthMS() {
    const CString file = CDataD::thDEF_INI_FILENAME(0);
    if (!CL::FileExists(file))
        return g_toneMs + g_pauseMs;
    bool ok = ReadLength("DTMF_PULSE_MS", u"Длительность DTMF импульса должна лежать\nв пределах от %dмс до %dмс.",
                         file, g_toneMs);
    ok = ReadLength("DTMF_PAUSE_MS", u"Длительность DTMF паузы должна лежать\nв пределах от %dмс до %dмс.", file,
                    g_pauseMs) && ok;
    return ok ? g_toneMs + g_pauseMs : -1;
}

int DTMFToneMs() { return g_toneMs; }
int DTMFPauseMs() { return g_pauseMs; }
int DTMFSymbolSamples() { return (g_toneMs * kRate + g_pauseMs * kRate) / 1000; }
int DTMFSequenceSamples() { return 15 * DTMFSymbolSamples(); }
