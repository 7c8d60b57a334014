// The ALSA device: alsa-lib's blocking reads and writes in periods of 20 ms,
// so that a reset or a close is heard within a period.
#include "wave_backend.h"

#include <algorithm>
#include <cstring>

#ifdef Q5_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace q5 {

#ifdef Q5_HAVE_ALSA

namespace {

// Buffering asked of alsa-lib, 100 ms; it limits how much sound can lie ahead of the loudspeaker.
constexpr unsigned kLatencyUs = 100000;

// alsa-lib prints its own errors; ours name the device and the reason once.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
// The handler applies to the whole process; the static makes the call happen once, however many
// devices are opened.
void SilenceAlsaErrors() {
    static const int once = snd_lib_error_set_handler(&QuietAlsa);
    (void)once;
}

// alsa-lib returns negative errno values, hence the change of sign.
MMRESULT AlsaCode(int err) {
    switch (-err) {
    case EBUSY:
    case EAGAIN:
        return MMSYSERR_ALLOCATED;
    case ENOMEM:
        return MMSYSERR_NOMEM;
    case EINVAL:
        return WAVERR_BADFORMAT;
    default:
        return MMSYSERR_NODRIVER;
    }
}

// Owns the PCM handle and closes it on destruction.
class AlsaWave : public WaveBackend {
public:
    // A period is a fiftieth of a second, such as 160 frames at 8000 Hz. The lower limit of 1
    // keeps Transfer from asking for zero frames and never advancing. Silence is 0x80 in 8-bit
    // samples, which are unsigned, and 0 in 16-bit ones.
    AlsaWave(snd_pcm_t* pcm, const WAVEFORMATEX& f)
        : m_pcm(pcm), m_frameBytes(f.nBlockAlign), m_periodFrames(std::max<DWORD>(1, f.nSamplesPerSec / 50)),
          m_silence(f.wBitsPerSample == 8 ? 0x80 : 0) {}
    ~AlsaWave() override {
        // Playback waits for the buffered sound to be heard; closing at once would cut off its
        // end.
        if (snd_pcm_stream(m_pcm) == SND_PCM_STREAM_PLAYBACK)
            snd_pcm_drain(m_pcm);
        snd_pcm_close(m_pcm);
    }
    // The blocking transfers already run at the device's speed, so the worker adds no waiting of
    // its own.
    bool Paced() const override { return false; }

    void Play(const BYTE* data, std::size_t bytes, const std::function<bool()>& cancelled) override {
        // The const_cast only serves the Transfer shared with Record; snd_pcm_writei does not
        // change the data.
        if (!Transfer(const_cast<BYTE*>(data), bytes, cancelled,
                      [this](BYTE* p, snd_pcm_uframes_t n) { return snd_pcm_writei(m_pcm, p, n); })) {
            // After a cancel the sound still buffered is thrown away. Dropping stops the PCM, so
            // it must be prepared before the next write.
            snd_pcm_drop(m_pcm);
            snd_pcm_prepare(m_pcm);
        }
    }

    void Record(BYTE* data, std::size_t bytes, const std::function<bool()>& cancelled) override {
        // Frames that a cancel or an error leaves unread then hold silence, not old data.
        std::memset(data, m_silence, bytes);
        Transfer(data, bytes, cancelled, [this](BYTE* p, snd_pcm_uframes_t n) { return snd_pcm_readi(m_pcm, p, n); });
    }

private:
    snd_pcm_t* m_pcm;
    std::size_t m_frameBytes;
    snd_pcm_uframes_t m_periodFrames;
    BYTE m_silence;

    // Moves the bytes period by period; false when cancelled before the end.
    template <class Io>
    bool Transfer(BYTE* data, std::size_t bytes, const std::function<bool()>& cancelled, Io io) {
        // Counts whole frames; 321 bytes in frames of 2 give 160, and the odd byte is left out.
        snd_pcm_uframes_t left = bytes / m_frameBytes;
        while (left > 0) {
            if (cancelled())
                return false;
            const snd_pcm_sframes_t n = io(data, std::min(left, m_periodFrames));
            if (n < 0) {
                // A recovered error, such as an underrun, repeats the same period, as data and
                // left have not moved. An unrecoverable one gives up on the rest but returns true,
                // so the buffer still counts as finished.
                if (snd_pcm_recover(m_pcm, int(n), 1) < 0)
                    return true;
                continue;
            }
            // A call may move fewer frames than asked, so progress follows its result.
            data += std::size_t(n) * m_frameBytes;
            left -= snd_pcm_uframes_t(n);
        }
        return true;
    }
};

} // namespace

bool HaveAlsa() { return true; }

bool ProbeAlsa(const std::string& name, std::string& reason) {
    SilenceAlsaErrors();
    snd_pcm_t* pcm = nullptr;
    // Non-blocking, so a busy device gives an error at once instead of holding up the caller.
    const int err = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
        reason = snd_strerror(err);
        return false;
    }
    snd_pcm_close(pcm);
    return true;
}

std::unique_ptr<WaveBackend> OpenAlsaWave(const std::string& name, bool capture, const WAVEFORMATEX& format,
                                          WaveOpenError& error) {
    SilenceAlsaErrors();
    snd_pcm_t* pcm = nullptr;
    // Mode 0 means blocking, which Transfer needs for its pacing.
    int err = snd_pcm_open(&pcm, name.c_str(), capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK, 0);
    if (err < 0) {
        error = {AlsaCode(err), std::string("alsa-lib cannot open \"") + name + "\": " + snd_strerror(err)};
        return nullptr;
    }
    // The 1 allows alsa-lib to convert the sample rate when the hardware lacks it.
    err = snd_pcm_set_params(pcm, format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE,
                             SND_PCM_ACCESS_RW_INTERLEAVED, format.nChannels, format.nSamplesPerSec, 1, kLatencyUs);
    if (err < 0) {
        // No AlsaWave owns the handle yet, so it is closed here.
        snd_pcm_close(pcm);
        error = {AlsaCode(err), std::string("alsa-lib cannot set up \"") + name + "\": " + snd_strerror(err)};
        return nullptr;
    }
    return std::make_unique<AlsaWave>(pcm, format);
}

#else

bool HaveAlsa() { return false; }

// The false result counts as an ALSA device that did not open, and the text is the reason shown.
bool ProbeAlsa(const std::string&, std::string& reason) {
    reason = "built without alsa-lib";
    return false;
}

std::unique_ptr<WaveBackend> OpenAlsaWave(const std::string&, bool, const WAVEFORMATEX&, WaveOpenError& error) {
    error = {MMSYSERR_NODRIVER, "built without alsa-lib"};
    return nullptr;
}

#endif

} // namespace q5
