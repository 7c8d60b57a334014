// A device under test for the MTJ run: the answer of the virtual measuring
// module (q5::ftdi::VirtualModule's block source) on the instrument side.
// It answers every exchange with the imitation's frames, without the
// imitation's loss-of-signal pattern, reads the jitter amplitude and
// frequency commanded in the outgoing blocks' initialisation parts, and
// gives the port under test errored seconds while the amplitude is above
// its threshold at that frequency. Loss of signal on that port on demand.
//
// The block source runs on the acquisition thread's side: the state is
// guarded.
#pragma once

#include "ExchangeBlock.h"
#include "FFT.h"
#include "FTDIImitation.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace q5host {

class CMTJDevice {
public:
    struct Threshold {
        std::uint32_t freqHz;         // the frequency it holds at (the nearest one counts)
        std::uint32_t ampHundredths;  // the highest amplitude passed without errors
    };

    // setup: the ports' set-ups the frames are built from (both ports on).
    CMTJDevice(int port, std::vector<Threshold> thresholds, const tagExchangeSetup& setup)
        : m_port(port & 1), m_thresholds(std::move(thresholds)), m_setup(setup) {}

    void SetLoss(bool loss);
    // The last commanded amplitude (hundredths of UI) and frequency (Hz),
    // 0 while no jitter is commanded.
    std::uint32_t Amplitude() const;
    std::uint32_t Frequency() const;
    // Both, read together.
    void Commanded(std::uint32_t& amp, std::uint32_t& freq) const;
    // The errored frames given so far.
    unsigned ErroredFrames() const;

    // The amplitude the port passes at a frequency.
    std::uint32_t ThresholdAt(std::uint32_t freqHz) const;

    void Answer(const std::uint8_t* outgoing, std::uint32_t exchange, std::uint8_t* incoming);

private:
    const int m_port;
    const std::vector<Threshold> m_thresholds;
    mutable std::mutex m_lock;
    tagExchangeSetup m_setup;
    std::uint32_t m_amp = 0, m_freq = 0;
    unsigned m_errored = 0;
    bool m_loss = false;
};

} // namespace q5host
