// waveOut* and waveIn*: one worker thread per open device takes the queued
// headers in order, has the device play or fill each, marks it done and
// tells the callback.
#include "wave_backend.h"

#include <platform/clock.h>
#include <platform/hwnd.h>
#include <platform/sync.h>
#include <platform/threads.h>
#include <platform/wave_protocol.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace q5 {
namespace {

// --- Which device serves --------------------------------------------------

struct ChoiceState {
    std::mutex lock;
    // While overridden is true the environment is ignored. With overrideSet false as well, the
    // setting counts as unset, not as empty.
    bool overridden = false;
    bool overrideSet = false;
    std::string overrideValue;
    // The three resolved fields record the input that setting and choice were worked out from;
    // Resolve compares them to see whether anything changed.
    bool resolved = false;
    bool resolvedSet = false;
    std::string resolvedValue;
    WaveSetting setting;
    WaveChoice choice;
    // Limits the fallback message to one for each resolved setting.
    bool told = false;
};
ChoiceState& Choice() {
    static ChoiceState s;
    return s;
}

// Both callers hold s.lock, which guards told.
void TellFallback(ChoiceState& s, const std::string& reason) {
    if (s.told)
        return;
    s.told = true;
    std::fprintf(stderr,
                 "q5: no ALSA sound device (%s); sound goes to the null device. Set Q5_AUDIO "
                 "(alsa, alsa:NAME, file:PLAY.wav[,CAPTURE.wav] or null) to choose one.\n",
                 reason.c_str());
}

// The setting and choice in force; probes ALSA once when the variable is unset.
void Resolve(ChoiceState& s) {
    // The environment is read on every call, so a change takes effect the next time a device is
    // opened or queried.
    const char* value = s.overridden ? (s.overrideSet ? s.overrideValue.c_str() : nullptr) : std::getenv("Q5_AUDIO");
    const bool set = value != nullptr;
    const std::string text = set ? value : "";
    // The unchanged case returns early, which saves a new probe and also keeps a fallback stored
    // by FallBackAfterFailure.
    if (s.resolved && s.resolvedSet == set && s.resolvedValue == text)
        return;
    s.resolved = true;
    s.resolvedSet = set;
    s.resolvedValue = text;
    s.told = false;
    s.setting = ParseWaveSetting(value);
    std::string reason;
    // Only an ALSA choice that nobody asked for explicitly is probed. In the other cases true
    // merely means untested, and an explicit ALSA device reports its error when it is opened.
    const bool alsaOpened = s.setting.kind != WaveKind::Alsa || s.setting.isExplicit ||
                            ProbeAlsa(s.setting.alsaName, reason);
    s.choice = ChooseWaveDevice(s.setting, alsaOpened);
    if (s.choice.fellBack)
        TellFallback(s, reason);
    if (s.choice.kind == WaveKind::Invalid)
        std::fprintf(stderr,
                     "q5: Q5_AUDIO=\"%s\" is none of alsa, alsa:NAME, file:PLAY.wav[,CAPTURE.wav] or null; "
                     "no sound device opens.\n",
                     text.c_str());
}

// A copy made under the lock, so callers can go on to open a device without holding it.
struct Resolved {
    WaveSetting setting;
    WaveChoice choice;
};
Resolved CurrentChoice() {
    ChoiceState& s = Choice();
    std::lock_guard<std::mutex> lock(s.lock);
    Resolve(s);
    return {s.setting, s.choice};
}

// An ALSA opening failed: without an explicit setting the null device serves from now on.
bool FallBackAfterFailure(const std::string& reason) {
    ChoiceState& s = Choice();
    std::lock_guard<std::mutex> lock(s.lock);
    // Asks for the choice as if ALSA had not opened; fellBack tells whether the setting permits
    // the null device.
    const WaveChoice c = ChooseWaveDevice(s.setting, false);
    if (!c.fellBack)
        return false;
    // The resolved fields stay as they are, so Resolve keeps this choice until the setting
    // changes.
    s.choice = c;
    TellFallback(s, reason);
    return true;
}

std::u16string DeviceName(const Resolved& r) {
    switch (r.choice.kind) {
    case WaveKind::Alsa: {
        std::u16string name = u"ALSA ";
        // Each byte becomes one character. Going through unsigned char keeps byte E9 at 00E9,
        // where a signed char would give FFE9.
        for (char c : r.setting.alsaName)
            name += char16_t(static_cast<unsigned char>(c));
        return name;
    }
    case WaveKind::File:
        return u"WAV file";
    case WaveKind::Null:
        return r.choice.fellBack ? u"Null device (no sound card)" : u"Null device";
    case WaveKind::Invalid:
        break;
    }
    return u"No device (bad Q5_AUDIO)";
}

// A longer name is cut to MAXPNAMELEN - 1 characters, which leaves room for the terminator.
void CopyName(WCHAR (&out)[MAXPNAMELEN], const std::u16string& name) {
    const std::size_t n = std::min<std::size_t>(name.size(), MAXPNAMELEN - 1);
    std::copy_n(name.data(), n, out);
    out[n] = 0;
}

// Serves both the playback and the capture structure, whose fields used here have the same names.
// Id 0 and the mapper mean the one device there is. Asking for the name resolves the setting, so
// this call can probe ALSA.
template <class Caps> MMRESULT GetCaps(UINT_PTR id, Caps* caps, UINT size) {
    if (id != 0 && id != WAVE_MAPPER)
        return MMSYSERR_BADDEVICEID;
    if (caps == nullptr || size < sizeof(Caps))
        return MMSYSERR_INVALPARAM;
    *caps = {};
    caps->vDriverVersion = 0x0100;
    CopyName(caps->szPname, DeviceName(CurrentChoice()));
    // 11.025 kHz mono with 8 and with 16 bits.
    caps->dwFormats = WAVE_FORMAT_1M08 | WAVE_FORMAT_1M16;
    caps->wChannels = 1;
    return MMSYSERR_NOERROR;
}

// --- Open devices ----------------------------------------------------------

struct WaveDevice {
    bool capture = false;
    WAVEFORMATEX format{};
    DWORD callbackType = CALLBACK_NULL;
    // A thread id, window handle, event handle or function pointer, depending on callbackType;
    // Notify casts it back.
    DWORD_PTR callback = 0;
    DWORD_PTR instance = 0;
    std::unique_ptr<WaveBackend> backend;
    // Auto-reset event that gets the worker to look again after a change to the queue, the start
    // state or closing.
    HANDLE wake = nullptr;
    HANDLE thread = nullptr;

    // Guards queue, started, clockEnd and the flags of the queued headers.
    std::mutex lock;
    // The headers belong to the application. The one being played or filled stays at the front
    // until it is done, so a non-empty queue means that the device still holds buffers.
    std::deque<WAVEHDR*> queue;
    bool started = false;             // capture runs (playback always runs)
    std::uint64_t clockEnd = 0;       // when the last paced buffer ended
    // Raised by Reset. The worker notes the value when it takes a buffer, and a different value
    // later means that the buffer was given back meanwhile. Atomic, like closing, because it is
    // also read without the lock during a transfer.
    std::atomic<std::uint64_t> generation{0};
    std::atomic<bool> closing{false};
};

// The handles given out are the addresses in this set.
std::mutex s_devicesLock;
std::set<WaveDevice*> s_devices;

// Compares the address without following it, so an unknown or already closed handle gives null and
// not a read of freed memory.
WaveDevice* FindWaveDevice(const void* handle) {
    std::lock_guard<std::mutex> lock(s_devicesLock);
    auto it = s_devices.find(static_cast<WaveDevice*>(const_cast<void*>(handle)));
    return it == s_devices.end() ? nullptr : *it;
}

// Must be called without d.lock, because a callback function may queue the next buffer from inside
// the call. A function called from the worker must not close the device: CloseDevice would wait
// for the very thread it runs on.
void Notify(WaveDevice& d, UINT message, WAVEHDR* header) {
    const auto handle = reinterpret_cast<DWORD_PTR>(&d);
    const auto param = reinterpret_cast<DWORD_PTR>(header);
    switch (d.callbackType) {
    case CALLBACK_THREAD:
        PostThreadMessage(DWORD(d.callback), message, WPARAM(handle), LPARAM(param));
        break;
    case CALLBACK_WINDOW:
        PostMessage(reinterpret_cast<HWND>(d.callback), message, WPARAM(handle), LPARAM(param));
        break;
    case CALLBACK_EVENT:
        // An event carries neither message nor header, so the application has to look for
        // WHDR_DONE itself. Opening and closing set it too.
        SetEvent(reinterpret_cast<HANDLE>(d.callback));
        break;
    case CALLBACK_FUNCTION:
        reinterpret_cast<WAVECALLBACK>(d.callback)(reinterpret_cast<HANDLE>(handle), message, d.instance, param, 0);
        break;
    default:
        break;
    }
}

// Waits until tick end on the layer's clock, or until cancelled.
void WaitUntil(WaveDevice& d, std::uint64_t end, const std::function<bool()>& cancelled) {
    for (;;) {
        // The time is read again on each pass, since wake is also set when a buffer is merely
        // added.
        const std::uint64_t now = GetClock().TickMs();
        if (now >= end || cancelled())
            return;
        // 0xFFFFFFFF would mean INFINITE, so longer waits are cut just below it and the loop
        // continues. A signal used up here is not lost, as the worker looks at the queue before it
        // waits again.
        WaitForSingleObject(d.wake, DWORD(std::min<std::uint64_t>(end - now, 0xFFFFFFFEu)));
    }
}

// Takes the front header under the lock, works on a private copy with the lock released, then
// takes the lock again to finish the header if it is still the device's. Queue, Reset and Close
// can thus get in while a buffer plays.
DWORD Worker(LPVOID parameter) {
    WaveDevice& d = *static_cast<WaveDevice*>(parameter);
    // Reset may give the header back in the middle of a transfer, after which the application can
    // free its memory; the backend therefore works on this copy.
    std::vector<BYTE> stage;
    for (;;) {
        WAVEHDR* header = nullptr;
        std::uint64_t generation = 0;
        std::uint64_t end = 0;
        {
            std::lock_guard<std::mutex> lock(d.lock);
            if (d.closing)
                break;
            // Capture buffers may be queued before waveInStart and wait here until then.
            if (!d.queue.empty() && (!d.capture || d.started)) {
                header = d.queue.front();
                generation = d.generation;
                stage.assign(header->lpData, header->lpData + header->dwBufferLength);
                // A buffer starts when the one before it ended, but not in the past: with clockEnd
                // 1000 and a 20 ms buffer taken at 5000, it ends at 5020 and not at 1020.
                end = std::max(GetClock().TickMs(), d.clockEnd) + WavePlayMs(d.format, stage.size());
            }
        }
        if (header == nullptr) {
            // A signal given after the lock was released stays set on the event, so this wait
            // returns at once and no buffer is overlooked.
            WaitForSingleObject(d.wake, INFINITE);
            continue;
        }
        const std::function<bool()> cancelled = [&] { return d.closing || d.generation != generation; };
        // A backend that keeps no time would finish at once, so the worker waits for as long as
        // the sound lasts. For capture the wait comes before the data is fetched.
        if (d.backend->Paced())
            WaitUntil(d, end, cancelled);
        // The header may already be back with the application and must not be touched.
        if (cancelled())
            continue;
        if (d.capture)
            d.backend->Record(stage.data(), stage.size(), cancelled);
        else if (!d.backend->Paced()) // a paced device took it when it was queued
            d.backend->Play(stage.data(), stage.size(), cancelled);
        bool done = false;
        {
            std::lock_guard<std::mutex> lock(d.lock);
            // Reset can come in during the transfer. The pointer alone is not enough, because the
            // same header may have been queued again since; the generation tells the two apart.
            if (!cancelled() && !d.queue.empty() && d.queue.front() == header) {
                d.queue.pop_front();
                if (d.capture) {
                    // Copied under the lock, so Reset cannot return the header halfway through.
                    // The size is the one read when the buffer was taken.
                    std::memcpy(header->lpData, stage.data(), stage.size());
                    header->dwBytesRecorded = DWORD(stage.size());
                }
                header->dwFlags = (header->dwFlags & ~DWORD(WHDR_INQUEUE)) | WHDR_DONE;
                // Only paced devices need the end time for the next buffer.
                d.clockEnd = d.backend->Paced() ? end : 0;
                done = true;
            }
        }
        // Sent after the lock is released, and only by the side that removed the header from the
        // queue, so each buffer is reported once.
        if (done)
            Notify(d, d.capture ? MM_WIM_DATA : MM_WOM_DONE, header);
    }
    return 0;
}

// Checks what does not depend on the chosen device, so a bad id or format is refused before any
// backend is opened.
MMRESULT CheckOpenArguments(UINT id, LPCWAVEFORMATEX format, DWORD flags) {
    if (id != 0 && id != WAVE_MAPPER)
        return MMSYSERR_BADDEVICEID;
    if (format == nullptr)
        return MMSYSERR_INVALPARAM;
    switch (flags & CALLBACK_TYPEMASK) {
    case CALLBACK_NULL:
    case CALLBACK_WINDOW:
    case CALLBACK_THREAD:
    case CALLBACK_FUNCTION:
    case CALLBACK_EVENT:
        break;
    default:
        return MMSYSERR_INVALFLAG;
    }
    // Flags beyond the callback type and WAVE_FORMAT_QUERY are refused, WAVE_ALLOWSYNC among them.
    if ((flags & ~DWORD(CALLBACK_TYPEMASK | WAVE_FORMAT_QUERY)) != 0)
        return MMSYSERR_INVALFLAG;
    return IsSupportedWaveFormat(*format) ? MMSYSERR_NOERROR : MMRESULT(WAVERR_BADFORMAT);
}

std::unique_ptr<WaveBackend> OpenBackend(bool capture, const WAVEFORMATEX& format, WaveOpenError& error) {
    const Resolved r = CurrentChoice();
    if (r.choice.fails && r.choice.kind == WaveKind::Invalid) {
        // The reason stays empty because Resolve has already printed a message for the bad
        // setting, and OpenDevice prints only a non-empty one.
        error = {MMSYSERR_NODRIVER, ""};
        return nullptr;
    }
    switch (r.choice.kind) {
    case WaveKind::Null:
        return OpenNullWave(format);
    case WaveKind::File:
        return OpenFileWave(capture ? r.setting.capturePath : r.setting.playPath, capture, format, error);
    default:
        break;
    }
    auto backend = OpenAlsaWave(r.setting.alsaName, capture, format, error);
    // The device can fail here although the probe succeeded, for instance because another program
    // has taken it since or because capture was never probed.
    if (backend == nullptr && FallBackAfterFailure(error.reason)) {
        // The open succeeds after all, so the ALSA error is cleared.
        error = {};
        return OpenNullWave(format);
    }
    return backend;
}

template <class Handle>
MMRESULT OpenDevice(bool capture, Handle* out, UINT id, LPCWAVEFORMATEX format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
    if (const MMRESULT r = CheckOpenArguments(id, format, flags); r != MMSYSERR_NOERROR)
        return r;
    // A query opens no device and needs no handle pointer. It comes after the argument check, so
    // the format has been judged by then.
    if (flags & WAVE_FORMAT_QUERY)
        return CurrentChoice().choice.fails ? MMSYSERR_NODRIVER : MMSYSERR_NOERROR;
    if (out == nullptr)
        return MMSYSERR_INVALPARAM;
    WaveOpenError error;
    auto backend = OpenBackend(capture, *format, error);
    if (backend == nullptr) {
        if (!error.reason.empty())
            std::fprintf(stderr, "q5: %s\n", error.reason.c_str());
        return error.code;
    }
    auto* d = new WaveDevice;
    d->capture = capture;
    d->format = *format;
    // Only the fixed part of the structure is copied, so no extra bytes follow it.
    d->format.cbSize = 0;
    d->callbackType = flags & CALLBACK_TYPEMASK;
    d->callback = callback;
    d->instance = instance;
    d->backend = std::move(backend);
    d->wake = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // The worker starts running at once, so the fields it uses are set before this line. It finds
    // an empty queue and waits.
    d->thread = CreateThread(nullptr, 0, &Worker, d, 0, nullptr);
    if (d->thread == nullptr) {
        // The handle has not been given out yet, so everything can be undone here; deleting d also
        // releases the backend.
        CloseHandle(d->wake);
        delete d;
        return MMSYSERR_NOMEM;
    }
    {
        std::lock_guard<std::mutex> lock(s_devicesLock);
        // Registered and stored in *out before the open notification, so the callback can already
        // use the handle.
        s_devices.insert(d);
    }
    *out = reinterpret_cast<Handle>(d);
    Notify(*d, capture ? MM_WIM_OPEN : MM_WOM_OPEN, nullptr);
    return MMSYSERR_NOERROR;
}

// The order matters: refuse while buffers are queued, mark as closing, take the handle out of use,
// let the worker end, and only then free what it used.
MMRESULT CloseDevice(const void* handle, bool capture) {
    WaveDevice* d = FindWaveDevice(handle);
    if (d == nullptr || d->capture != capture)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> lock(d->lock);
        // Queued buffers must first be played or returned by a reset. The test and the closing
        // flag share one lock, so no header can slip in between them.
        if (!d->queue.empty())
            return WAVERR_STILLPLAYING;
        d->closing = true;
    }
    {
        std::lock_guard<std::mutex> lock(s_devicesLock);
        // From now on calls with this handle get MMSYSERR_INVALHANDLE.
        s_devices.erase(d);
    }
    SetEvent(d->wake);
    // The worker uses wake and backend until it returns, so neither may be released earlier.
    WaitForSingleObject(d->thread, INFINITE);
    CloseHandle(d->thread);
    CloseHandle(d->wake);
    // Released before the notification, so an ALSA device has played its rest and is free again
    // when the application hears of the close.
    d->backend.reset();
    Notify(*d, capture ? MM_WIM_CLOSE : MM_WOM_CLOSE, nullptr);
    delete d;
    return MMSYSERR_NOERROR;
}

// Also takes the null of a failed handle lookup, so callers need no test of their own. A playback
// handle given to a capture call is refused. A null lpData is accepted only with length 0.
MMRESULT CheckHeader(WaveDevice* d, bool capture, LPWAVEHDR header, UINT size) {
    if (d == nullptr || d->capture != capture)
        return MMSYSERR_INVALHANDLE;
    if (header == nullptr || size < sizeof(WAVEHDR) || (header->lpData == nullptr && header->dwBufferLength != 0))
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

// Preparing only sets a flag that Queue asks for; no memory is locked or copied.
MMRESULT SetPrepared(const void* handle, bool capture, LPWAVEHDR header, UINT size, bool prepared) {
    WaveDevice* d = FindWaveDevice(handle);
    if (const MMRESULT r = CheckHeader(d, capture, header, size); r != MMSYSERR_NOERROR)
        return r;
    std::lock_guard<std::mutex> lock(d->lock);
    if (prepared) {
        header->dwFlags |= WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }
    // Clearing the flag on a queued header would suggest that its memory can be freed while the
    // worker still needs it.
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~DWORD(WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

// The header and its data must stay valid until the buffer is marked done, since only the pointer
// is queued.
MMRESULT Queue(const void* handle, bool capture, LPWAVEHDR header, UINT size) {
    WaveDevice* d = FindWaveDevice(handle);
    if (const MMRESULT r = CheckHeader(d, capture, header, size); r != MMSYSERR_NOERROR)
        return r;
    {
        std::lock_guard<std::mutex> lock(d->lock);
        if (!(header->dwFlags & WHDR_PREPARED))
            return WAVERR_UNPREPARED;
        // Queuing the same header twice would return it twice.
        if (header->dwFlags & WHDR_INQUEUE)
            return WAVERR_STILLPLAYING;
        header->dwFlags = (header->dwFlags & ~DWORD(WHDR_DONE)) | WHDR_INQUEUE;
        if (capture)
            header->dwBytesRecorded = 0;
        // A device that keeps no time (a file) takes the sound as it is
        // handed over, in order: what a reset or the close still finds
        // queued was sent to the loudspeaker all the same. The worker then
        // only paces the buffers' return.
        else if (d->backend->Paced())
            d->backend->Play(reinterpret_cast<const BYTE*>(header->lpData), header->dwBufferLength, [] { return false; });
        // Pushed under the same lock as the handover above, so the order in the file matches the
        // order of the queue even with several writing threads.
        d->queue.push_back(header);
    }
    SetEvent(d->wake);
    return MMSYSERR_NOERROR;
}

// Gives all buffers back at once, including the one in work, and leaves the device open for new
// ones.
MMRESULT Reset(const void* handle, bool capture) {
    WaveDevice* d = FindWaveDevice(handle);
    if (d == nullptr || d->capture != capture)
        return MMSYSERR_INVALHANDLE;
    std::deque<WAVEHDR*> returned;
    {
        std::lock_guard<std::mutex> lock(d->lock);
        // Stops the transfer in progress at its next cancel check and keeps the worker from
        // finishing a header that is returned here.
        ++d->generation;
        // Emptying the queue in one step leaves the headers in a local list, so the notifications
        // can run without the lock.
        returned.swap(d->queue);
        for (WAVEHDR* h : returned)
            h->dwFlags = (h->dwFlags & ~DWORD(WHDR_INQUEUE)) | WHDR_DONE;
        // Capture needs another waveInStart after a reset; playback does not look at this flag.
        d->started = false;
        d->clockEnd = 0;
    }
    SetEvent(d->wake);
    // These callbacks run on the caller's thread, in queue order. Returned capture buffers keep
    // the dwBytesRecorded of 0 that Queue gave them.
    for (WAVEHDR* h : returned)
        Notify(*d, capture ? MM_WIM_DATA : MM_WOM_DONE, h);
    return MMSYSERR_NOERROR;
}

// Stopping does not cancel the buffer being filled, which is completed and reported; those behind
// it stay queued for the next start.
MMRESULT SetStarted(const void* handle, bool started) {
    WaveDevice* d = FindWaveDevice(handle);
    if (d == nullptr || !d->capture)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> lock(d->lock);
        // Only a real start sets the clock; starting a device that already runs must not shift the
        // time of its buffers.
        if (started && !d->started)
            d->clockEnd = GetClock().TickMs();
        d->started = started;
    }
    SetEvent(d->wake);
    return MMSYSERR_NOERROR;
}

// Texts of the result codes, as the system gives them.
const char* ErrorText(MMRESULT code) {
    switch (code) {
    case MMSYSERR_NOERROR: return "The command completed successfully.";
    case MMSYSERR_ERROR: return "Undefined external error.";
    case MMSYSERR_BADDEVICEID: return "A device ID has been used that is out of range for your system.";
    case MMSYSERR_NOTENABLED: return "The driver was not enabled.";
    case MMSYSERR_ALLOCATED: return "The specified device is already in use. Wait until it is free, and then try again.";
    case MMSYSERR_INVALHANDLE: return "The specified device handle is invalid.";
    case MMSYSERR_NODRIVER: return "There is no driver installed on your system.";
    case MMSYSERR_NOMEM: return "There is not enough memory available for this task. Quit one or more applications, and then try again.";
    case MMSYSERR_NOTSUPPORTED: return "This function is not supported. Use the Capabilities function to determine which functions and messages the driver supports.";
    case MMSYSERR_BADERRNUM: return "An error number was specified that is not defined in the system.";
    case MMSYSERR_INVALFLAG: return "An invalid flag was passed to a system function.";
    case MMSYSERR_INVALPARAM: return "An invalid parameter was passed to a system function.";
    case MMSYSERR_HANDLEBUSY: return "The specified device is being used by another thread.";
    case MMSYSERR_INVALIDALIAS: return "The specified alias was not found.";
    case MMSYSERR_BADDB: return "The registry database is corrupt.";
    case MMSYSERR_KEYNOTFOUND: return "The specified registry key was not found.";
    case MMSYSERR_READERROR: return "The registry could not be opened or could not be read.";
    case MMSYSERR_WRITEERROR: return "The registry could not be written to.";
    case MMSYSERR_DELETEERROR: return "The registry could not be deleted from.";
    case MMSYSERR_VALNOTFOUND: return "The specified registry value could not be found.";
    case MMSYSERR_NODRIVERCB: return "The driver did not generate a valid OPEN callback.";
    case WAVERR_BADFORMAT: return "The specified format is not supported or cannot be translated.";
    case WAVERR_STILLPLAYING: return "Cannot perform this operation while media data is still playing.";
    case WAVERR_UNPREPARED: return "The wave header was not prepared.";
    case WAVERR_SYNC: return "Cannot open the device without using the WAVE_ALLOWSYNC flag.";
    default: return nullptr;
    }
}

MMRESULT GetErrorText(MMRESULT code, LPWSTR text, UINT chars) {
    if (text == nullptr || chars == 0)
        return MMSYSERR_INVALPARAM;
    const char* t = ErrorText(code);
    if (t == nullptr) {
        // An unknown code still leaves a valid, empty string behind.
        text[0] = 0;
        return MMSYSERR_BADERRNUM;
    }
    // A text that is too long is cut: with chars 10 it gives 9 characters and the terminator.
    const std::size_t n = std::min<std::size_t>(std::strlen(t), chars - 1);
    // Widening byte by byte is enough because the texts are plain ASCII.
    for (std::size_t i = 0; i < n; ++i)
        text[i] = char16_t(t[i]);
    text[n] = 0;
    return MMSYSERR_NOERROR;
}

} // namespace

// Takes the place of Q5_AUDIO until cleared; null acts like an unset variable. Devices already
// open keep their backend, as the setting is read only when one is opened or queried.
void SetWaveDeviceSetting(const char* value) {
    ChoiceState& s = Choice();
    std::lock_guard<std::mutex> lock(s.lock);
    s.overridden = true;
    s.overrideSet = value != nullptr;
    s.overrideValue = value != nullptr ? value : "";
    s.resolved = false;
}

void ClearWaveDeviceSetting() {
    ChoiceState& s = Choice();
    std::lock_guard<std::mutex> lock(s.lock);
    s.overridden = false;
    // Forces a fresh look at the environment, and with it a new probe if ALSA is the unasked
    // default.
    s.resolved = false;
}

} // namespace q5

using namespace q5;

// Always one device, even when the setting is invalid; the failure then shows when it is opened.
UINT waveOutGetNumDevs() { return 1; }
UINT waveInGetNumDevs() { return 1; }

MMRESULT waveOutGetDevCaps(UINT_PTR id, LPWAVEOUTCAPS caps, UINT size) { return GetCaps(id, caps, size); }
MMRESULT waveInGetDevCaps(UINT_PTR id, LPWAVEINCAPS caps, UINT size) { return GetCaps(id, caps, size); }

MMRESULT waveOutGetErrorText(MMRESULT code, LPWSTR text, UINT chars) { return GetErrorText(code, text, chars); }
MMRESULT waveInGetErrorText(MMRESULT code, LPWSTR text, UINT chars) { return GetErrorText(code, text, chars); }

MMRESULT waveOutOpen(LPHWAVEOUT out, UINT id, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags) {
    // The flag is stored in the device and checked by the later calls, so a playback handle works
    // only with the waveOut functions and a capture handle only with the waveIn ones.
    return OpenDevice(false, out, id, format, callback, instance, flags);
}
MMRESULT waveInOpen(LPHWAVEIN out, UINT id, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags) {
    return OpenDevice(true, out, id, format, callback, instance, flags);
}

MMRESULT waveOutClose(HWAVEOUT h) { return CloseDevice(h, false); }
MMRESULT waveInClose(HWAVEIN h) { return CloseDevice(h, true); }
MMRESULT waveOutPrepareHeader(HWAVEOUT h, LPWAVEHDR w, UINT n) { return SetPrepared(h, false, w, n, true); }
MMRESULT waveInPrepareHeader(HWAVEIN h, LPWAVEHDR w, UINT n) { return SetPrepared(h, true, w, n, true); }
MMRESULT waveOutUnprepareHeader(HWAVEOUT h, LPWAVEHDR w, UINT n) { return SetPrepared(h, false, w, n, false); }
MMRESULT waveInUnprepareHeader(HWAVEIN h, LPWAVEHDR w, UINT n) { return SetPrepared(h, true, w, n, false); }
MMRESULT waveOutWrite(HWAVEOUT h, LPWAVEHDR w, UINT n) { return Queue(h, false, w, n); }
MMRESULT waveInAddBuffer(HWAVEIN h, LPWAVEHDR w, UINT n) { return Queue(h, true, w, n); }
MMRESULT waveOutReset(HWAVEOUT h) { return Reset(h, false); }
MMRESULT waveInReset(HWAVEIN h) { return Reset(h, true); }
// Only capture has a start and a stop; playback begins as soon as a buffer is queued.
MMRESULT waveInStart(HWAVEIN h) { return SetStarted(h, true); }
MMRESULT waveInStop(HWAVEIN h) { return SetStarted(h, false); }
