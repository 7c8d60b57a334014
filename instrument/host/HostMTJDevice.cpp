/*
 * Imitates the device under an MTJ run by answering each exchange block. It remembers the last
 * commanded jitter and reports bit errors once the amplitude exceeds the threshold for that
 * frequency. One mutex guards the state shared between Answer and the accessors.
 */
#include "HostMTJDevice.h"

namespace q5host {

void CMTJDevice::SetLoss(bool loss) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_loss = loss;
}

std::uint32_t CMTJDevice::Amplitude() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_amp;
}

std::uint32_t CMTJDevice::Frequency() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_freq;
}

// Reads both under one lock, so the pair belongs to the same command; two separate calls could
// straddle a change.
void CMTJDevice::Commanded(std::uint32_t& amp, std::uint32_t& freq) const {
    std::lock_guard<std::mutex> lock(m_lock);
    amp = m_amp;
    freq = m_freq;
}

unsigned CMTJDevice::ErroredFrames() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_errored;
}

// Takes the threshold nearest in frequency; on a tie the earlier entry stays. It takes no lock, as
// Answer calls it while holding the non-recursive mutex.
std::uint32_t CMTJDevice::ThresholdAt(std::uint32_t freqHz) const {
    std::uint32_t best = 0, distance = UINT32_MAX;
    for (const Threshold& t : m_thresholds) {
        const std::uint32_t d = t.freqHz > freqHz ? t.freqHz - freqHz : freqHz - t.freqHz;
        if (d < distance) {
            distance = d;
            best = t.ampHundredths;
        }
    }
    return best;
}

void CMTJDevice::Answer(const std::uint8_t* outgoing, std::uint32_t exchange, std::uint8_t* incoming) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto& out = *reinterpret_cast<const tagExchangeOut*>(outgoing);
    // An initialisation part carries the generator record.
    if (out.usPayload == EXCHANGE_INIT_BYTES && (out.uFlags & EXCHANGE_FLAG_AUDIO) == 0) {
        m_setup.dist = out.init.dist;
        if (!CFFT::CommandedJitter(out.init.dist, m_amp, m_freq))
            m_amp = m_freq = 0;
    }
    CFTDIImitation::FillModuleBlock(exchange, m_setup, incoming);
    auto* in = reinterpret_cast<tagExchangeIn*>(incoming);
    // Clears both ports after the block is filled, so that only the result set below is reported.
    for (tagErrorsFrame& f : in->frame) {
        f.usDefects1 = f.usDefects2 = 0;
        f.uBitErrors = 0;
    }
    tagErrorsFrame& f = in->frame[m_port];
    // Loss comes first: while it is set, no bit errors are added or counted.
    if (m_loss) {
        f.usDefects1 = E1_DEF_LOS;
    } else if (m_amp != 0 && m_amp > ThresholdAt(m_freq)) {
        f.uBitErrors = 1000;
        ++m_errored;
    }
}

} // namespace q5host
