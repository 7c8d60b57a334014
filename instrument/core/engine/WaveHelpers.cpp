/*
 * Fills wave formats for the sound code and turns wave result codes into text and log entries.
 * TrapMMError gets its wording from GetMMErrorText and passes it on to the log, so callers can
 * wrap a wave call and act on the returned flag.
 */
#include "WaveHelpers.h"

#include "LF.h"

#include <algorithm>

void S_WAVEFORMATEX_PCM(WAVEFORMATEX& format, int rate) {
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = DWORD(rate);
    // Two bytes per sample: 8000 samples a second make 16000 bytes.
    format.nAvgBytesPerSec = DWORD(2 * rate);
    format.nBlockAlign = 2;
    format.wBitsPerSample = 16;
    format.cbSize = 0;
}

void S_WAVEFORMATEX_ALAW(WAVEFORMATEX& format, int rate) {
    format.wFormatTag = WAVE_FORMAT_ALAW;
    format.nChannels = 1;
    format.nSamplesPerSec = DWORD(rate);
    format.nAvgBytesPerSec = DWORD(rate);
    format.nBlockAlign = 1;
    format.wBitsPerSample = 8;
    format.cbSize = 0;
}

CString GetMMErrorText(unsigned code, LPCTSTR function) {
    CString reason;
    if (code <= MMSYSERR_LASTERROR) {
        // One element more than the size passed on, so the last one stays zero.
        WCHAR text[129] = {};
        waveOutGetErrorText(MMRESULT(code), text, 128);
        reason = text;
    } else if (code == WAVERR_BADFORMAT) {
        reason = u" : Attempt to open an unsupported waveform-audio format.";
    } else if (code == WAVERR_STILLPLAYING) {
        reason = u" : There is another waveform resource still playing.";
    } else if (code == WAVERR_UNPREPARED) {
        reason = u" : Header is not prepared.";
    } else if (code == WAVERR_SYNC) {
        reason = u" : Device is synchronous.";
    } else {
        reason.Format(u"an unrecognized error code (%d).", int(code));
    }
    CString text;
    text.Format(u"ERROR : %s returned %s.", function ? function : u"", reason.GetString());
    return text;
}

bool TrapMMError(unsigned code, LPCTSTR function, unsigned char argCount, int* args) {
    if (code == MMSYSERR_NOERROR)
        return true;
    // The log reads as many words as its event takes: give it a full set.
    int words[8] = {};
    if (args)
        std::copy_n(args, std::min<int>(argCount, 8), words);
    const CString text = GetMMErrorText(code, function);
    // The limit keeps the event number within a short: 1280 + 0x7000 = 29952, below 32767. A code
    // of 32 logs event 1312.
    CLF::LFMessage(text, short(kMMErrorEventBase + int(std::min(code, 0x7000u))), CLF::fSourceNumber(function),
                   argCount, words);
    return false;
}
