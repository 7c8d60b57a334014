// The devices behind the wave functions: each plays or records one buffer at
// a time for the worker of an open device.
#pragma once

#include <platform/mmsystem.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace q5 {

class WaveBackend {
public:
    virtual ~WaveBackend() = default;
    // True when the device keeps no time itself: the worker then waits each
    // buffer's play time on the layer's clock before handing it over.
    virtual bool Paced() const = 0;
    // A real-time device polls cancelled between periods and stops early.
    virtual void Play(const BYTE* data, std::size_t bytes, const std::function<bool()>& cancelled) = 0;
    virtual void Record(BYTE* data, std::size_t bytes, const std::function<bool()>& cancelled) = 0;
};

// On failure these return null with the code to answer and a reason for the user.
struct WaveOpenError {
    MMRESULT code = MMSYSERR_NOERROR;
    std::string reason;
};
std::unique_ptr<WaveBackend> OpenNullWave(const WAVEFORMATEX& format);
std::unique_ptr<WaveBackend> OpenFileWave(const std::string& path, bool capture, const WAVEFORMATEX& format,
                                          WaveOpenError& error);
std::unique_ptr<WaveBackend> OpenAlsaWave(const std::string& name, bool capture, const WAVEFORMATEX& format,
                                          WaveOpenError& error);
// Whether alsa-lib can open the playback device now (reason when not).
bool ProbeAlsa(const std::string& name, std::string& reason);
// Whether the layer was built with alsa-lib.
bool HaveAlsa();

} // namespace q5
