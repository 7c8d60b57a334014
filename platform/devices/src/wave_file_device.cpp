// The null device and the WAV file device. Both are paced by the worker on
// the layer's clock.
#include "wave_backend.h"

#include <platform/wave_protocol.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace q5 {

namespace {

// Serves playback and capture without sound hardware: one device drops what is played and records
// silence, the others write to or read from a WAV file. The open functions at the end pick the
// device, and the worker then hands it one buffer at a time. A playback file keeps its two size
// fields up to date after each buffer, while a capture file is read whole at opening and served
// from memory. The paths opened for playback are remembered for the life of the process. Silence
// is 0x80 for 8-bit PCM, whose samples are unsigned, and 0 for 16-bit.
BYTE SilenceByte(const WAVEFORMATEX& f) { return f.wBitsPerSample == 8 ? 0x80 : 0; }

class NullWave : public WaveBackend {
public:
    explicit NullWave(const WAVEFORMATEX& f) : m_silence(SilenceByte(f)) {}
    bool Paced() const override { return true; }
    void Play(const BYTE*, std::size_t, const std::function<bool()>&) override {}
    void Record(BYTE* data, std::size_t bytes, const std::function<bool()>&) override {
        std::memset(data, m_silence, bytes);
    }

private:
    BYTE m_silence;
};

// Compares only these four fields. The block size and byte rate follow from them, so a file with
// odd values there still matches.
bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample;
}

// Reads from the current position until fread gives nothing, which happens at the end of the file
// and also on a read error. The file stays open and belongs to the caller.
std::vector<BYTE> ReadWholeFile(std::FILE* f) {
    std::vector<BYTE> bytes;
    BYTE chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    return bytes;
}

// Playback appends to the file. The first opening of a path in a process
// starts the file afresh; later ones (the player is often reopened) go on
// after what is there, so one run leaves one recording.
class FilePlayWave : public WaveBackend {
public:
    // Takes over the open file and closes it in the destructor. The file must already hold a
    // header whose data chunk starts at dataOffset.
    FilePlayWave(std::FILE* file, std::size_t dataOffset, std::uint32_t dataBytes)
        : m_file(file), m_dataOffset(dataOffset), m_dataBytes(dataBytes) {}
    ~FilePlayWave() override { std::fclose(m_file); }
    bool Paced() const override { return true; }
    void Play(const BYTE* data, std::size_t bytes, const std::function<bool()>&) override {
        // Both size fields are 32 bits wide, so a buffer that would take the file past that range
        // is dropped whole rather than letting the sizes wrap.
        if (bytes == 0 || std::uint64_t(m_dataBytes) + bytes > 0xFFFFFFF0u - m_dataOffset)
            return;
        // The seek is needed each time because WriteSize leaves the position inside the header. It
        // also allows writing after the reads made when an existing file was reopened.
        std::fseek(m_file, long(m_dataOffset + m_dataBytes), SEEK_SET);
        std::fwrite(data, 1, bytes, m_file);
        m_dataBytes += std::uint32_t(bytes);
        // The RIFF size leaves out its own first 8 bytes: with a 44-byte header and 400 bytes of
        // sound it is 436. The data size field lies just before the sound, at offset 40.
        WriteSize(4, std::uint32_t(m_dataOffset - 8 + m_dataBytes));
        WriteSize(m_dataOffset - 4, m_dataBytes);
        std::fflush(m_file);
    }
    void Record(BYTE*, std::size_t, const std::function<bool()>&) override {}

private:
    // WAV sizes are little-endian, so the bytes are laid out by hand whatever the host's order.
    void WriteSize(std::size_t at, std::uint32_t v) {
        const BYTE b[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
        std::fseek(m_file, long(at), SEEK_SET);
        std::fwrite(b, 1, 4, m_file);
    }
    std::FILE* m_file;
    std::size_t m_dataOffset;
    std::uint32_t m_dataBytes;
};

// Capture gives the file's sound, then silence.
class FileCaptureWave : public WaveBackend {
public:
    FileCaptureWave(std::vector<BYTE> sound, BYTE silence) : m_sound(std::move(sound)), m_silence(silence) {}
    bool Paced() const override { return true; }
    void Play(const BYTE*, std::size_t, const std::function<bool()>&) override {}
    void Record(BYTE* data, std::size_t bytes, const std::function<bool()>&) override {
        // m_at never passes the end of m_sound, so the subtraction cannot wrap. With 600 bytes of
        // sound and 400-byte buffers the second call copies 200 bytes and fills 200 with silence.
        const std::size_t n = std::min(bytes, m_sound.size() - m_at);
        std::memcpy(data, m_sound.data() + m_at, n);
        std::memset(data + n, m_silence, bytes - n);
        m_at += n;
    }

private:
    std::vector<BYTE> m_sound;
    std::size_t m_at = 0;
    BYTE m_silence;
};

std::mutex s_startedLock;
// Paths count as the same only when their text is equal.
std::set<std::string> s_startedPaths;

std::unique_ptr<WaveBackend> OpenPlayFile(const std::string& path, const WAVEFORMATEX& format, WaveOpenError& error) {
    bool started;
    {
        std::lock_guard<std::mutex> lock(s_startedLock);
        // insert reports true for a new path, so started is true from the second opening on.
        started = !s_startedPaths.insert(path).second;
    }
    if (started) {
        if (std::FILE* f = std::fopen(path.c_str(), "r+b")) {
            const std::vector<BYTE> bytes = ReadWholeFile(f);
            WavContents wav;
            // Appending needs the data chunk to be the last thing in the file, or new sound would
            // overwrite what follows it. A file that fails this check, or has another format, is
            // closed and started afresh below.
            if (ParseWav(bytes.data(), bytes.size(), wav) && SameFormat(wav.format, format) &&
                wav.dataOffset + wav.dataBytes == bytes.size())
                return std::make_unique<FilePlayWave>(f, wav.dataOffset, std::uint32_t(wav.dataBytes));
            std::fclose(f);
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "w+b");
    if (f == nullptr) {
        error = {MMSYSERR_NODRIVER, "cannot write " + path + ": " + std::strerror(errno)};
        return nullptr;
    }
    const std::vector<BYTE> header = BuildWavHeader(format, 0);
    std::fwrite(header.data(), 1, header.size(), f);
    std::fflush(f);
    return std::make_unique<FilePlayWave>(f, header.size(), 0);
}

std::unique_ptr<WaveBackend> OpenCaptureFile(const std::string& path, const WAVEFORMATEX& format,
                                             WaveOpenError& error) {
    // A setting that names no capture file still gives a working input, which records silence.
    if (path.empty())
        return OpenNullWave(format);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = {MMSYSERR_NODRIVER, "cannot read " + path + ": " + std::strerror(errno)};
        return nullptr;
    }
    std::vector<BYTE> bytes = ReadWholeFile(f);
    std::fclose(f);
    WavContents wav;
    if (!ParseWav(bytes.data(), bytes.size(), wav)) {
        error = {MMSYSERR_ERROR, path + " is not a WAV file"};
        return nullptr;
    }
    if (!SameFormat(wav.format, format)) {
        error = {WAVERR_BADFORMAT, path + " is not PCM, mono, " + std::to_string(format.nSamplesPerSec) + " Hz, " +
                                       std::to_string(format.wBitsPerSample) + " bits"};
        return nullptr;
    }
    // Drops a trailing part of a sample, so 601 bytes of 16-bit sound give 600 and the silence
    // after it starts on a sample boundary. nBlockAlign must not be zero here.
    std::size_t usable = wav.dataBytes - wav.dataBytes % format.nBlockAlign;
    std::vector<BYTE> sound(bytes.begin() + long(wav.dataOffset), bytes.begin() + long(wav.dataOffset + usable));
    return std::make_unique<FileCaptureWave>(std::move(sound), SilenceByte(format));
}

} // namespace

std::unique_ptr<WaveBackend> OpenNullWave(const WAVEFORMATEX& format) { return std::make_unique<NullWave>(format); }

std::unique_ptr<WaveBackend> OpenFileWave(const std::string& path, bool capture, const WAVEFORMATEX& format,
                                          WaveOpenError& error) {
    return capture ? OpenCaptureFile(path, format, error) : OpenPlayFile(path, format, error);
}

} // namespace q5
