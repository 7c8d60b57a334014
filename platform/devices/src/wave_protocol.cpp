// The Q5_AUDIO setting, the choice of the device, play times and WAV headers.
#include <platform/wave_protocol.h>

#include <cstring>

namespace q5 {

// Turns the device setting into a choice and holds the arithmetic of the PCM format.
// ParseWaveSetting reads the text, and ChooseWaveDevice combines it with whether ALSA could be
// opened. BuildWavHeader and ParseWav are counterparts that share the little-endian helpers,
// though the parser also accepts extra chunks and longer format chunks. The functions keep no
// state, so they can be called in any order. A setting that is unset or empty is not explicit,
// which later decides whether falling back is allowed.
WaveSetting ParseWaveSetting(const char* value) {
    WaveSetting s;
    if (value == nullptr || *value == '\0')
        return s;
    s.isExplicit = true;
    const std::string v(value);
    if (v == "alsa")
        return s;
    // The length check sends a bare "alsa:" on to Invalid. The name is kept whole, commas
    // included: "alsa:hw:1,0" gives "hw:1,0".
    if (v.rfind("alsa:", 0) == 0 && v.size() > 5) {
        s.alsaName = v.substr(5);
        return s;
    }
    if (v == "null") {
        s.kind = WaveKind::Null;
        return s;
    }
    if (v.rfind("file:", 0) == 0 && v.size() > 5) {
        const std::string paths = v.substr(5);
        // Only the first comma separates. Without one, substr takes the whole text as the play
        // path and the capture path stays empty.
        const std::size_t comma = paths.find(',');
        s.kind = WaveKind::File;
        s.playPath = paths.substr(0, comma);
        if (comma != std::string::npos)
            s.capturePath = paths.substr(comma + 1);
        // A play path is required, so "file:,in.wav" ends as Invalid.
        if (!s.playPath.empty())
            return s;
    }
    s.kind = WaveKind::Invalid;
    return s;
}

// alsaOpened matters only for the Alsa kind. When ALSA fails, an explicit setting is answered with
// the third field set, while an unset one falls back to the null device with the second field set.
WaveChoice ChooseWaveDevice(const WaveSetting& setting, bool alsaOpened) {
    switch (setting.kind) {
    case WaveKind::Null:
    case WaveKind::File:
        return {setting.kind, false, false};
    case WaveKind::Invalid:
        return {WaveKind::Invalid, false, true};
    case WaveKind::Alsa:
        break;
    }
    if (alsaOpened)
        return {WaveKind::Alsa, false, false};
    if (setting.isExplicit)
        return {WaveKind::Alsa, false, true};
    return {WaveKind::Null, true, false};
}

bool IsSupportedWaveFormat(const WAVEFORMATEX& f) {
    if (f.wFormatTag != WAVE_FORMAT_PCM || f.nChannels != 1)
        return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16)
        return false;
    if (f.nSamplesPerSec == 0 || f.nSamplesPerSec > 192000)
        return false;
    // The derived fields must agree with the others: 16 bits at 8000 Hz needs a block of 2 and
    // 16000 bytes per second.
    return f.nBlockAlign == f.wBitsPerSample / 8 && f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

std::uint64_t WavePlayMs(const WAVEFORMATEX& f, std::uint64_t bytes) {
    if (f.nAvgBytesPerSec == 0)
        return 0;
    // Rounds up, so a part of a millisecond counts as a whole one: at 16000 bytes per second, 800
    // bytes take 50 ms and 1 byte takes 1 ms.
    return (bytes * 1000 + f.nAvgBytesPerSec - 1) / f.nAvgBytesPerSec;
}

namespace {
void Put16(std::vector<BYTE>& b, std::size_t at, std::uint32_t v) {
    b[at] = BYTE(v);
    b[at + 1] = BYTE(v >> 8);
}
void Put32(std::vector<BYTE>& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
std::uint32_t Get16(const BYTE* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t Get32(const BYTE* p) { return Get16(p) | Get16(p + 2) << 16; }
} // namespace

std::vector<BYTE> BuildWavHeader(const WAVEFORMATEX& f, std::uint32_t dataBytes) {
    std::vector<BYTE> b(kWavHeaderBytes, 0);
    std::memcpy(&b[0], "RIFF", 4);
    // The RIFF size counts everything after its own field: the 44-byte header less 8, plus the
    // sound. dataBytes must leave room for these 36 in 32 bits.
    Put32(b, 4, 36 + dataBytes);
    std::memcpy(&b[8], "WAVEfmt ", 8);
    Put32(b, 16, 16);
    Put16(b, 20, f.wFormatTag);
    Put16(b, 22, f.nChannels);
    Put32(b, 24, f.nSamplesPerSec);
    Put32(b, 28, f.nAvgBytesPerSec);
    Put16(b, 32, f.nBlockAlign);
    Put16(b, 34, f.wBitsPerSample);
    std::memcpy(&b[36], "data", 4);
    Put32(b, 40, dataBytes);
    return b;
}

// Walks the chunks until the first data chunk, which must come after a format chunk. On false, out
// may already hold a format.
bool ParseWav(const BYTE* bytes, std::size_t size, WavContents& out) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    std::size_t at = 12;
    // at never exceeds size here, so the subtraction cannot wrap.
    while (size - at >= 8) {
        const BYTE* chunk = bytes + at;
        const std::size_t length = Get32(chunk + 4);
        const std::size_t body = at + 8;
        const std::size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || available < 16)
                return false;
            out.format = {};
            out.format.wFormatTag = WORD(Get16(chunk + 8));
            out.format.nChannels = WORD(Get16(chunk + 10));
            out.format.nSamplesPerSec = Get32(chunk + 12);
            out.format.nAvgBytesPerSec = Get32(chunk + 16);
            out.format.nBlockAlign = WORD(Get16(chunk + 20));
            out.format.wBitsPerSample = WORD(Get16(chunk + 22));
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return false;
            out.dataOffset = body;
            // A data size larger than the file is cut to what is there, so a recording with a
            // stale size can still be read.
            out.dataBytes = length < available ? length : available;
            return true;
        }
        if (length > available)
            return false;
        // Chunks are padded to an even length.
        at = body + length + (length & 1);
        // The padding byte may be missing at the end of the file, which puts at one past size.
        // Going on would wrap the subtraction in the loop condition.
        if (at > size)
            return false;
    }
    return false;
}

} // namespace q5
