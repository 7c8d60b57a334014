// Wave audio: the device choice, WAV headers, and the message flow of the
// null, file and ALSA devices.
#include <platform/clock.h>
#include <platform/hwnd.h>
#include <platform/messages.h>
#include <platform/mmsystem.h>
#include <platform/testing.h>
#include <platform/threads.h>
#include <platform/wave_protocol.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using q5::WaveChoice;
using q5::WaveKind;

// Checks the wave layer from the caller's side: the setting and header functions directly, and the
// devices through the waveOut and waveIn calls, with their messages sent to the test's own thread.
// The null and file tests hold a manual clock, wait until the worker is waiting on it, advance by
// a buffer's play time and then take the message. The ALSA tests use no manual clock. The shared
// format runs at 16000 bytes per second, so 16 bytes last 1 ms, and the buffer sizes and clock
// steps follow from that.
WAVEFORMATEX Pcm8k() {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = 8000;
    f.nAvgBytesPerSec = 16000;
    f.nBlockAlign = 2;
    f.wBitsPerSample = 16;
    return f;
}

// Chooses the device for one test and goes back to the environment after it.
struct DeviceSetting {
    explicit DeviceSetting(const char* value) { q5::SetWaveDeviceSetting(value); }
    // Runs on an early return from a failed ASSERT too, so one test's device does not carry over
    // to the next.
    ~DeviceSetting() { q5::ClearWaveDeviceSetting(); }
};

// A buffer with its prepared header.
struct Buffer {
    std::vector<char> bytes;
    WAVEHDR header{};
    // The header points into bytes, so the vector must not be resized, nor the Buffer copied,
    // while the header is in use.
    Buffer(std::size_t size, DWORD_PTR user, char fill = 0) : bytes(size, fill) {
        header.lpData = bytes.data();
        header.dwBufferLength = DWORD(size);
        header.dwUser = user;
    }
};

// GetMessage waits until a message is there, so this is called only where one is due.
MSG NextMessage() {
    MSG m{};
    EXPECT_TRUE(GetMessage(&m, nullptr, 0, 0));
    return m;
}

bool QueueEmpty() {
    MSG m{};
    // PM_NOREMOVE leaves a message in the queue, so the check takes nothing from a later
    // NextMessage.
    return !PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
}

// Comparing strings compares the text, where comparing the pointers would not. The text must be
// terminated.
std::u16string Name(const WCHAR* s) { return std::u16string(s); }

TEST(WaveChoice, SettingAndOpeningResultGiveTheDevice) {
    struct Case {
        const char* value;
        bool alsaOpened;
        WaveChoice expected;
    };
    // An empty value acts like an unset one. "alsa" differs from both only when opening fails: the
    // named device is kept as a failure, while the unset one falls back to the null device.
    const Case cases[] = {
        {nullptr, true, {WaveKind::Alsa, false, false}},
        {nullptr, false, {WaveKind::Null, true, false}},
        {"", false, {WaveKind::Null, true, false}},
        {"alsa", true, {WaveKind::Alsa, false, false}},
        {"alsa", false, {WaveKind::Alsa, false, true}},
        {"alsa:hw:1", false, {WaveKind::Alsa, false, true}},
        {"null", false, {WaveKind::Null, false, false}},
        {"file:a.wav", false, {WaveKind::File, false, false}},
        {"file:a.wav,b.wav", true, {WaveKind::File, false, false}},
        {"file:", true, {WaveKind::Invalid, false, true}},
        {"alsa:", true, {WaveKind::Invalid, false, true}},
        {"pulse", true, {WaveKind::Invalid, false, true}},
    };
    for (const Case& c : cases) {
        // The label needs a text, and the first two cases have a null value.
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EXPECT_EQ(q5::ChooseWaveDevice(q5::ParseWaveSetting(c.value), c.alsaOpened), c.expected);
    }
    // A comma belongs to an ALSA name, whereas in a file setting it separates the two paths.
    const q5::WaveSetting alsa = q5::ParseWaveSetting("alsa:hw:1,0");
    EXPECT_EQ(alsa.alsaName, "hw:1,0");
    EXPECT_EQ(q5::ParseWaveSetting(nullptr).alsaName, "default");
    const q5::WaveSetting file = q5::ParseWaveSetting("file:out/play.wav,in.wav");
    EXPECT_EQ(file.playPath, "out/play.wav");
    EXPECT_EQ(file.capturePath, "in.wav");
    EXPECT_EQ(q5::ParseWaveSetting("file:play.wav").capturePath, "");
}

TEST(WaveProtocol, WavHeaderRoundTripAndBadFiles) {
    const WAVEFORMATEX f = Pcm8k();
    std::vector<BYTE> wav = q5::BuildWavHeader(f, 4);
    ASSERT_EQ(wav.size(), q5::kWavHeaderBytes);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(wav[4], 40); // 36 + data
    wav.insert(wav.end(), {1, 2, 3, 4});
    q5::WavContents c;
    ASSERT_TRUE(q5::ParseWav(wav.data(), wav.size(), c));
    EXPECT_EQ(c.dataOffset, 44u);
    EXPECT_EQ(c.dataBytes, 4u);
    EXPECT_EQ(c.format.nSamplesPerSec, 8000u);
    EXPECT_EQ(c.format.wBitsPerSample, 16);

    // A data chunk that claims more than the file holds is cut to the file.
    std::vector<BYTE> longer = wav;
    // Byte 40 is the low byte of the data size, so the chunk now claims 200 bytes where 4 follow.
    longer[40] = 200;
    ASSERT_TRUE(q5::ParseWav(longer.data(), longer.size(), c));
    EXPECT_EQ(c.dataBytes, 4u);

    std::vector<BYTE> noRiff = wav;
    noRiff[0] = 'X';
    std::vector<BYTE> dataFirst = wav;
    // Renames the format chunk to "data", so sound seems to come before any format.
    std::copy_n("data", 4, dataFirst.begin() + 12);
    std::vector<BYTE> hugeFmt = wav;
    // Makes the format chunk's length 0x7F0000FF. Its first 16 bytes can still be read, but the
    // chunk runs far past the end of the file.
    hugeFmt[16] = 0xFF;
    hugeFmt[19] = 0x7F;
    // The first input is empty, with no bytes to compare. The second ends after 30 bytes, which
    // leaves 10 of the 16 format bytes.
    const std::vector<BYTE> bad[] = {{}, std::vector<BYTE>(wav.begin(), wav.begin() + 30), noRiff, dataFirst, hugeFmt};
    for (const auto& b : bad)
        EXPECT_FALSE(q5::ParseWav(b.data(), b.size(), c));

    EXPECT_EQ(q5::WavePlayMs(f, 16000), 1000u);
    // One byte lasts less than a millisecond and is rounded up to 1.
    EXPECT_EQ(q5::WavePlayMs(f, 1), 1u);
    EXPECT_TRUE(q5::IsSupportedWaveFormat(f));
    WAVEFORMATEX alaw = f;
    alaw.wFormatTag = WAVE_FORMAT_ALAW;
    EXPECT_FALSE(q5::IsSupportedWaveFormat(alaw));
}

TEST(WaveErrors, TextsOfTheCodes) {
    WCHAR text[MAXERRORLENGTH];
    ASSERT_EQ(waveOutGetErrorText(WAVERR_STILLPLAYING, text, MAXERRORLENGTH), MMSYSERR_NOERROR);
    EXPECT_EQ(Name(text), u"Cannot perform this operation while media data is still playing.");
    // The walk also covers the gap between the general codes and the wave codes, where each number
    // must be answered as unknown.
    for (MMRESULT code = 0; code <= WAVERR_LASTERROR; ++code) {
        const bool defined = code <= MMSYSERR_LASTERROR || code >= WAVERR_BASE;
        EXPECT_EQ(waveInGetErrorText(code, text, MAXERRORLENGTH), defined ? MMSYSERR_NOERROR : MMSYSERR_BADERRNUM)
            << code;
        // The text is read for unknown codes too, so the buffer must hold a terminated string
        // after those calls as well. The longest text allowed here has 128 characters.
        EXPECT_LT(Name(text).size(), 129u);
    }
    WCHAR small[5];
    ASSERT_EQ(waveOutGetErrorText(MMSYSERR_NODRIVER, small, 5), MMSYSERR_NOERROR);
    // Five places hold four characters and the terminator: the text is cut and the call still
    // succeeds.
    EXPECT_EQ(Name(small), u"Ther");
    EXPECT_EQ(waveOutGetErrorText(MMSYSERR_NODRIVER, nullptr, 5), MMSYSERR_INVALPARAM);
}

TEST(WaveNullDevice, PlaysBuffersInOrderAfterTheirTimeOnTheClock) {
    DeviceSetting setting("null");
    // The worker's waits run on this clock, so a buffer finishes only when the test advances it.
    q5::ScopedManualClock clock;
    WAVEOUTCAPS caps{};
    ASSERT_EQ(waveOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(Name(caps.szPname), u"Null device");

    const WAVEFORMATEX f = Pcm8k();
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, GetCurrentThreadId(), 7, CALLBACK_THREAD), MMSYSERR_NOERROR);
    EXPECT_EQ(NextMessage().message, UINT(MM_WOM_OPEN));

    // At 16 bytes per millisecond, 800 bytes give 50 ms and 1600 give 100. The user values 10 to
    // 12 tell the buffers apart when they come back.
    Buffer b0(800, 10), b1(800, 11), b2(1600, 12); // 50, 50 and 100 ms
    WAVEHDR* headers[] = {&b0.header, &b1.header, &b2.header};
    // Refused because the header has not been prepared yet. The loop below prepares and writes the
    // same header.
    EXPECT_EQ(waveOutWrite(out, headers[0], sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    for (WAVEHDR* h : headers) {
        ASSERT_EQ(waveOutPrepareHeader(out, h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        EXPECT_EQ(h->dwFlags, DWORD(WHDR_PREPARED));
        ASSERT_EQ(waveOutWrite(out, h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    // The clock has not moved, so the first buffer is still with the device. Writing it again,
    // unpreparing it and closing the device must all be refused.
    EXPECT_EQ(waveOutWrite(out, headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(out, headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(out), WAVERR_STILLPLAYING);

    const std::uint64_t steps[] = {50, 50, 100};
    for (int i = 0; i < 3; ++i) {
        // The worker must already be waiting before the clock moves, or it could start its wait
        // from the later time and the step would not complete it.
        clock.WaitForWaiters(1);
        clock.Advance(steps[i] - 1);
        // Waiting again gives the worker the chance to act on the first step, so the empty queue
        // shows that it held the buffer back and not that it had yet to run.
        clock.WaitForWaiters(1);
        EXPECT_TRUE(QueueEmpty()) << "buffer " << i << " done before its time";
        // The last millisecond completes the play time: 49 + 1 for the first two buffers and 99 +
        // 1 for the third.
        clock.Advance(1);
        const MSG m = NextMessage();
        EXPECT_EQ(m.message, UINT(MM_WOM_DONE));
        EXPECT_EQ(m.wParam, WPARAM(out));
        ASSERT_EQ(m.lParam, LPARAM(headers[i]));
        EXPECT_EQ(headers[i]->dwUser, DWORD_PTR(10 + i));
        // Only these two flags may be left, so the mark of a queued buffer must be gone by the
        // time the message is taken.
        EXPECT_EQ(headers[i]->dwFlags, DWORD(WHDR_PREPARED | WHDR_DONE));
    }

    // A reset returns what is queued at once, in order, without waiting.
    for (WAVEHDR* h : headers)
        ASSERT_EQ(waveOutWrite(out, h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // The clock is not advanced after these writes, so the messages can only come from the reset.
    // The headers were still prepared from the first round.
    ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
    for (WAVEHDR* h : headers) {
        const MSG m = NextMessage();
        EXPECT_EQ(m.message, UINT(MM_WOM_DONE));
        EXPECT_EQ(m.lParam, LPARAM(h));
        EXPECT_EQ(h->dwFlags, DWORD(WHDR_PREPARED | WHDR_DONE));
        EXPECT_EQ(waveOutUnprepareHeader(out, h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        // Unpreparing clears only the prepared flag; the done flag stays.
        EXPECT_EQ(h->dwFlags, DWORD(WHDR_DONE));
    }
    ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    EXPECT_EQ(NextMessage().message, UINT(MM_WOM_CLOSE));
    // A closed handle is no longer known, and the refused call must not post a second close
    // message.
    EXPECT_EQ(waveOutClose(out), MMSYSERR_INVALHANDLE);
    EXPECT_TRUE(QueueEmpty());
}

TEST(WaveNullDevice, CapturesSilenceInAlternatingBuffersOnceStarted) {
    DeviceSetting setting("null");
    q5::ScopedManualClock clock;
    WAVEINCAPS caps{};
    ASSERT_EQ(waveInGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_TRUE(caps.dwFormats & WAVE_FORMAT_1M08);

    const WAVEFORMATEX f = Pcm8k();
    HWAVEIN in = nullptr;
    ASSERT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    EXPECT_EQ(NextMessage().message, UINT(MM_WIM_OPEN));
    // The fill of 0x55 differs from silence, so a buffer the device never wrote would show. 320
    // bytes last 20 ms.
    Buffer b0(320, 0, 0x55), b1(320, 1, 0x55); // 20 ms each
    for (Buffer* b : {&b0, &b1}) {
        ASSERT_EQ(waveInPrepareHeader(in, &b->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(in, &b->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    // One second would be enough for 50 such buffers, so an empty queue shows that capture waits
    // for waveInStart.
    clock.Advance(1000); // not started: nothing is captured
    EXPECT_TRUE(QueueEmpty());
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);

    // Each buffer goes to the back of the queue once it has been checked, so the two take turns.
    Buffer* order[] = {&b0, &b1, &b0, &b1};
    for (Buffer* b : order) {
        clock.WaitForWaiters(1);
        clock.Advance(20);
        const MSG m = NextMessage();
        ASSERT_EQ(m.message, UINT(MM_WIM_DATA));
        ASSERT_EQ(m.lParam, LPARAM(&b->header));
        EXPECT_EQ(b->header.dwBytesRecorded, 320u);
        EXPECT_EQ(b->bytes, std::vector<char>(320, 0));
        // Puts the marker back, so the next round has to write the silence again.
        std::fill(b->bytes.begin(), b->bytes.end(), 0x55);
        ASSERT_EQ(waveInAddBuffer(in, &b->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    // Both buffers were queued again in the loop, b0 before b1. The reset returns them in that
    // order with nothing recorded.
    ASSERT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    for (Buffer* b : {&b0, &b1}) {
        const MSG m = NextMessage();
        EXPECT_EQ(m.message, UINT(MM_WIM_DATA));
        EXPECT_EQ(m.lParam, LPARAM(&b->header));
        EXPECT_EQ(b->header.dwBytesRecorded, 0u);
        ASSERT_EQ(waveInUnprepareHeader(in, &b->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveInClose(in), MMSYSERR_NOERROR);
    EXPECT_EQ(NextMessage().message, UINT(MM_WIM_CLOSE));
}

// A file that cannot be opened gives an empty vector, which ParseWav then rejects.
std::vector<BYTE> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement and can
// be opened by the device next.
void WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

TEST(WaveFileDevice, CaptureReadsTheFileThenSilenceAndPlaybackAppends) {
    q5::test::TempRoots roots;
    const std::string play = roots.Root() + "/play.wav", capture = roots.Root() + "/capture.wav";
    const WAVEFORMATEX f = Pcm8k();
    // With 400-byte buffers the first is filled from the file and the second holds 200 bytes of
    // sound and 200 of silence.
    std::vector<BYTE> sound(600); // 300 samples: a buffer and a half
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = BYTE(i * 7 + 1);
    std::vector<BYTE> wav = q5::BuildWavHeader(f, DWORD(sound.size()));
    wav.insert(wav.end(), sound.begin(), sound.end());
    WriteFile(capture, wav);
    // Both paths go into one setting, separated by a comma, so neither the root directory nor the
    // play path may contain one.
    DeviceSetting setting(("file:" + play + "," + capture).c_str());
    q5::ScopedManualClock clock;

    HWAVEIN in = nullptr;
    ASSERT_EQ(waveInOpen(&in, 0, &f, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    EXPECT_EQ(NextMessage().message, UINT(MM_WIM_OPEN));
    Buffer b0(400, 0), b1(400, 1);
    for (Buffer* b : {&b0, &b1}) {
        ASSERT_EQ(waveInPrepareHeader(in, &b->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(in, &b->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    std::vector<BYTE> captured;
    for (int i = 0; i < 2; ++i) {
        clock.WaitForWaiters(1);
        // 400 bytes at 16 per millisecond last 25 ms.
        clock.Advance(25);
        const MSG m = NextMessage();
        ASSERT_EQ(m.message, UINT(MM_WIM_DATA));
        const auto* h = reinterpret_cast<WAVEHDR*>(m.lParam);
        // Takes as many bytes as the header reports, so a wrong count would show in the comparison
        // as well.
        captured.insert(captured.end(), h->lpData, h->lpData + h->dwBytesRecorded);
    }
    std::vector<BYTE> expected = sound;
    // 16-bit silence is zero, so the 600 bytes of sound are extended to the size of both buffers.
    expected.resize(800, 0);
    EXPECT_EQ(captured, expected);
    // Both buffers have already come back and none was queued again, so this reset posts nothing
    // and the next message is the close.
    ASSERT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    for (Buffer* b : {&b0, &b1})
        ASSERT_EQ(waveInUnprepareHeader(in, &b->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(in), MMSYSERR_NOERROR);
    EXPECT_EQ(NextMessage().message, UINT(MM_WIM_CLOSE));

    // Played in two openings of the player: the second goes on after the first.
    for (std::size_t half = 0; half < 2; ++half) {
        HWAVEOUT out = nullptr;
        // Both rounds open the same path in one process. The first starts the file, and the second
        // must find a header of the same format and append.
        ASSERT_EQ(waveOutOpen(&out, 0, &f, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
        EXPECT_EQ(NextMessage().message, UINT(MM_WOM_OPEN));
        Buffer b(400, 0);
        // The first half is bytes 0 to 399 of what was captured and the second is bytes 400 to
        // 799.
        std::copy_n(captured.begin() + long(half * 400), 400, b.bytes.begin());
        ASSERT_EQ(waveOutPrepareHeader(out, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(out, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        clock.WaitForWaiters(1);
        clock.Advance(25);
        // The done message is taken before the file is read, so the device has been handed this
        // buffer by then.
        EXPECT_EQ(NextMessage().message, UINT(MM_WOM_DONE));
        ASSERT_EQ(waveOutUnprepareHeader(out, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
        EXPECT_EQ(NextMessage().message, UINT(MM_WOM_CLOSE));
    }
    const std::vector<BYTE> written = ReadFile(play);
    q5::WavContents c;
    ASSERT_TRUE(q5::ParseWav(written.data(), written.size(), c));
    EXPECT_EQ(c.format.nSamplesPerSec, 8000u);
    // Compares up to the end of the file and not just the data size, so stray bytes after the
    // sound would fail too.
    EXPECT_EQ(std::vector<BYTE>(written.begin() + long(c.dataOffset), written.end()), captured);

    // Sound handed over and reset before its play time (the end of a
    // recording) is in the file all the same, in the order it was handed over.
    {
        HWAVEOUT out = nullptr;
        ASSERT_EQ(waveOutOpen(&out, 0, &f, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
        EXPECT_EQ(NextMessage().message, UINT(MM_WOM_OPEN));
        // Each buffer has a fill of its own, so the file shows both that the sound arrived and in
        // which order.
        Buffer first(400, 0, 0x11), second(400, 1, 0x22);
        for (Buffer* b : {&first, &second}) {
            ASSERT_EQ(waveOutPrepareHeader(out, &b->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
            ASSERT_EQ(waveOutWrite(out, &b->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        }
        // The clock stays where it is, so neither buffer has reached its play time when the reset
        // comes.
        ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
        for (Buffer* b : {&first, &second}) {
            EXPECT_EQ(NextMessage().message, UINT(MM_WOM_DONE));
            ASSERT_EQ(waveOutUnprepareHeader(out, &b->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        }
        ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
        EXPECT_EQ(NextMessage().message, UINT(MM_WOM_CLOSE));
        const std::vector<BYTE> all = ReadFile(play);
        ASSERT_TRUE(q5::ParseWav(all.data(), all.size(), c));
        std::vector<BYTE> expected = captured;
        // The file now holds the 800 bytes of the two earlier openings, then 400 of 0x11 and 400
        // of 0x22.
        expected.resize(expected.size() + 400, 0x11);
        expected.resize(expected.size() + 400, 0x22);
        EXPECT_EQ(std::vector<BYTE>(all.begin() + long(c.dataOffset), all.end()), expected);
    }

    // A capture file of another format is refused.
    WAVEFORMATEX other = f;
    other.nSamplesPerSec = 16000;
    // The byte rate is changed along with the sample rate, so the format is consistent in itself
    // and the refusal comes from the file's 8000 Hz.
    other.nAvgBytesPerSec = 32000;
    HWAVEIN refused = nullptr;
    EXPECT_EQ(waveInOpen(&refused, 0, &other, 0, 0, CALLBACK_NULL), MMRESULT(WAVERR_BADFORMAT));
}

TEST(WaveAlsaDevice, PlaysAndCapturesOnAlsaLibsNullDevice) {
    // This is the null device of alsa-lib, reached through the ALSA path, and not the layer's own
    // null device.
    DeviceSetting setting("alsa:null");
    const WAVEFORMATEX f = Pcm8k();
    HWAVEOUT out = nullptr;
    const MMRESULT opened = waveOutOpen(&out, WAVE_MAPPER, &f, GetCurrentThreadId(), 0, CALLBACK_THREAD);
    // Only this code skips the test; any other failure to open counts as an error.
    if (opened == MMSYSERR_NODRIVER)
        GTEST_SKIP() << "built without alsa-lib";
    ASSERT_EQ(opened, MMSYSERR_NOERROR);
    WAVEOUTCAPS caps{};
    ASSERT_EQ(waveOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(Name(caps.szPname), u"ALSA null");
    EXPECT_EQ(NextMessage().message, UINT(MM_WOM_OPEN));
    Buffer b0(320, 0), b1(320, 1);
    for (Buffer* b : {&b0, &b1}) {
        ASSERT_EQ(waveOutPrepareHeader(out, &b->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(out, &b->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    // With no manual clock, NextMessage simply waits for the device. The buffers must come back in
    // the order they were written.
    for (Buffer* b : {&b0, &b1}) {
        const MSG m = NextMessage();
        EXPECT_EQ(m.message, UINT(MM_WOM_DONE));
        EXPECT_EQ(m.lParam, LPARAM(&b->header));
        ASSERT_EQ(waveOutUnprepareHeader(out, &b->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    EXPECT_EQ(NextMessage().message, UINT(MM_WOM_CLOSE));

    HWAVEIN in = nullptr;
    ASSERT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    EXPECT_EQ(NextMessage().message, UINT(MM_WIM_OPEN));
    Buffer c0(320, 0, 0x55);
    ASSERT_EQ(waveInPrepareHeader(in, &c0.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(in, &c0.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    const MSG m = NextMessage();
    EXPECT_EQ(m.message, UINT(MM_WIM_DATA));
    // Only the count is checked here, not what the buffer holds.
    EXPECT_EQ(c0.header.dwBytesRecorded, 320u);
    // The one buffer has come back and was not queued again, so the reset adds no message before
    // the close.
    ASSERT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInUnprepareHeader(in, &c0.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(in), MMSYSERR_NOERROR);
    EXPECT_EQ(NextMessage().message, UINT(MM_WIM_CLOSE));
}

TEST(WaveAlsaDevice, ChosenExplicitlyItDoesNotFallBack) {
    DeviceSetting setting("alsa:q5_no_such_device");
    const WAVEFORMATEX f = Pcm8k();
    HWAVEOUT out = nullptr;
    // Any failure code will do here. What matters is that the call does not succeed on the null
    // device, as it would with no setting and no ALSA.
    EXPECT_NE(waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(out, nullptr);
    WAVEOUTCAPS caps{};
    ASSERT_EQ(waveOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    // The capabilities go on naming the chosen device although it could not be opened, where a
    // fallback would show as "Null device".
    EXPECT_EQ(Name(caps.szPname), u"ALSA q5_no_such_device");
}

} // namespace
