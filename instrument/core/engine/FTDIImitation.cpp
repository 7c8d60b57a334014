/*
 * Imitates the measuring module without hardware by building the blocks that an exchange would
 * send and receive. Tick assembles one outgoing block from the current setup and returns the block
 * of the tick before as the incoming one. Open loads the jitter file, the test signal and the
 * strobes that Tick draws on; the On... handlers change this state between ticks, and Close drops
 * it. The static builders take all they need as arguments, which lets FillModuleBlock make a
 * complete module block from an exchange number alone. The tick number modulo 10 decides what a
 * block carries: sound at 0, test patterns at 1 to 4, a pulse slice at 5 and microphone sound in
 * the rest.
 */
#include "FTDIImitation.h"
#include "ImitationInputs.h"

#include "Address.h"
#include "CL.h"
#include "E1Data.h"
#include "Strobe.h"

#include <platform/kernel.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Allocation sites of the imitation buffers.
constexpr int kMemPrevious = 58006;
constexpr int kMemJitter = 58007;
constexpr int kMemSignal = 58014;

constexpr std::uint8_t kInTrailer[4] = {0x5F, 0x50, 0x0A, 0xFA};

// Offsets the imitation writes as the module would send them back.
constexpr std::size_t kOffKind = 8;
constexpr std::size_t kOffCount = 12;
constexpr std::size_t kOffWord14 = 14;
constexpr std::size_t kOffJitterPos = 16;
constexpr std::size_t kOffJitterPort = 18;
constexpr std::size_t kOffPresent = 20;
// Two frames at a stride of 40 bytes fill 24 to 103, and two monitor frames at a stride of 24 fill
// 104 to 151, just up to the power word.
constexpr std::size_t kOffFrame = 24;
constexpr std::size_t kOffMonitor = 104;
constexpr std::size_t kOffPower = 152;
// The regions adjoin: 8,000 payload bytes from 188 end at 8188, and 8,192 jitter bytes from there
// end at 16380, where the four trailer bytes close the block.
constexpr std::size_t kOffPayload = 188;
constexpr std::size_t kOffJitter = 8188;
constexpr std::size_t kOffTrailer = 16380;

// The jitter chunks alternate between the two ports, across the process.
std::atomic<std::uint16_t> s_jitterPort{1};

// memcpy makes the access valid at any alignment and keeps the host's byte order, which is
// little-endian on Windows.
void Put16(std::uint8_t* b, std::size_t off, std::uint16_t v) { std::memcpy(b + off, &v, 2); }
void Put32(std::uint8_t* b, std::size_t off, std::uint32_t v) { std::memcpy(b + off, &v, 4); }

std::uint16_t Get16(const std::uint8_t* b, std::size_t off) {
    std::uint16_t v;
    std::memcpy(&v, b + off, 2);
    return v;
}

std::uint32_t Get32(const std::uint8_t* b, std::size_t off) {
    std::uint32_t v;
    std::memcpy(&v, b + off, 4);
    return v;
}

// Takes the converted form, so ConvertSetup has to run first; its cable rule can turn channel A
// off here.
bool InUse(const tagCanalDataOut& cd) { return Get16(cd.bytes, 4) != 0; }

// 10 to the power x for x = 0..9.
std::uint32_t Pow10(int x) {
    // The exponent limit of 9 matters: 10 to the power 9 still fits in 32 bits, the next power
    // does not. Zero or a negative x gives 1.
    std::uint32_t v = 1;
    for (int i = 0; i < x; ++i)
        v *= 10;
    return v;
}

// A context without a setup gets a static default one, so callers use the reference without a null
// check.
const tagExchangeSetup& SetupOf(const tagImitationContext& ctx) {
    static const tagExchangeSetup empty{};
    return ctx.setup ? *ctx.setup : empty;
}

const std::uint8_t* SoundBytes(const tagExchangeSetup& setup) {
    return reinterpret_cast<const std::uint8_t*>(&setup.snd);
}

// Opens a data file of the instrument folder for reading; false when missing.
bool OpenDataFile(LPCTSTR name, CFile& file, ULONGLONG& length) {
    // The name is appended as it stands, so it must begin with its own backslash.
    const CString path = CAddress::KORVANE_FOLDER() + name;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return false;
    // CFile reports a failed length query by throwing, and a caught MFC exception pointer has to
    // be released with Delete.
    try {
        length = file.GetLength();
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

// Reads exactly length bytes; false on an error or a short read.
bool ReadAll(CFile& file, std::uint8_t* dest, std::size_t length) {
    try {
        std::size_t done = 0;
        while (done < length) {
            // Read takes a UINT count, so a larger length is split into parts of at most 1 GB.
            const UINT part = static_cast<UINT>(std::min<std::size_t>(length - done, 1u << 30));
            const UINT got = file.Read(dest + done, part);
            // Zero bytes before the length is reached means the file ended early, which would
            // otherwise loop forever.
            if (got == 0)
                return false;
            done += got;
        }
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

// The ADC input of a registration kind; the imitating thread's own kind 11
// takes the cable input of the session's kind when that is a cable kind.
LPCTSTR PulseFileName(const tagExchangeSetup& setup) {
    const int session = setup.usSessionReg;
    // With kind 11 and session kind 8 the file of kind 8 is used; with session kind 3 the file of
    // kind 11 itself.
    return q5imit::InputFileName(setup.iReg == 11 && session >= 6 && session <= 10 ? session : setup.iReg);
}

// The value of a strobe that no test file set.
UINT DefaultStrobeValue(int channel, int index, UINT t) {
    if (index != CImitationStrobes::TLOS)
        return 0;
    const UINT start = channel == 0 ? 0 : 50;
    // Testing t against start first keeps the unsigned subtraction from wrapping. At t = 310
    // channel 0 gets 10 and is on, while channel 1 gets 260 and is off.
    return t >= start && (t - start) % 300 < 50 ? 1 : 0;
}

} // namespace

// ---- Strobes ------------------------------------------------------------------------

const char* CImitationStrobes::Name(int index) {
    // The order must match the enumerators, since the index selects the name that Create passes to
    // CStrobe.
    static const char* const names[Count] = {"EPRBS", "ECODE", "EFAS",     "EMFAS",    "CRC4",
                                              "EBIT",  "TLOS",  "TAIS",     "TLOF",     "ERR",
                                              "LOMF_CRC", "LOMF_CAS", "TRAI", "TMRAI", "TPL"};
    return index >= 0 && index < Count ? names[index] : "";
}

CImitationStrobes::CImitationStrobes() = default;

CImitationStrobes::~CImitationStrobes() { Destroy(); }

void CImitationStrobes::Create() {
    // Frees the strobes of an earlier Create, which the new pointers would otherwise leak.
    Destroy();
    for (int channel = 0; channel < 2; ++channel) {
        for (int i = 0; i < Count; ++i)
            m_strobe[channel][i] = new CStrobe(Name(i), channel);
        CStrobe* los = m_strobe[channel][TLOS];
        // A period at this limit is taken as not set, and TLOS then gets the same 300, 50 and
        // start values as DefaultStrobeValue.
        if (los->GetPeriod() >= 0x7FFFFFFF)
            los->SetStrobeData(1, 300, 50, channel == 0 ? 0 : 50);
    }
}

void CImitationStrobes::Destroy() {
    for (auto& row : m_strobe)
        for (CStrobe*& strobe : row) {
            delete strobe;
            // The null pointer makes a second Destroy harmless, turns IsCreated false and sends
            // Value back to the defaults.
            strobe = nullptr;
        }
}

bool CImitationStrobes::IsCreated() const { return m_strobe[0][0] != nullptr; }

UINT CImitationStrobes::Value(int channel, int index, UINT t) {
    if (channel < 0 || channel > 1 || index < 0 || index >= Count)
        return 0;
    CStrobe* strobe = m_strobe[channel][index];
    // Before Create the slots are null, yet TLOS still follows its fixed pattern through the
    // default.
    return strobe ? strobe->Get(t) : DefaultStrobeValue(channel, index, t);
}

// ---- Pure builders ------------------------------------------------------------------

void CFTDIImitation::ConvertSetup(const tagExchangeSetup& setup, tagCanalDataOut out[2]) {
    // Channel A counts as not in use in the cable kinds other than A_E.
    const bool cableWithoutA = setup.iReg == 6 || setup.iReg == 8 || setup.iReg == 9 || setup.iReg == 10;
    CCommonD::CanalDataToOut(&setup.cd[0], &out[0], cableWithoutA);
    CCommonD::CanalDataToOut(&setup.cd[1], &out[1], false);
}

// For s from 0 up the sum stays within 60 either way on channel 0 and 130 on channel 1, which
// BuildFrame relies on when it stores the size in a byte.
int CFTDIImitation::Wander(int channel, std::int32_t s) {
    // Two triangle-like swings of different length per channel.
    const int a = channel == 0 ? 40 : 60;
    const int b = channel == 0 ? 80 : 200;
    // Halving s stretches the second swing: it repeats after 4b seconds, 320 or 800, the first
    // after 2a, 80 or 120.
    const int h = s / 2;
    // The sign factor reverses every other ramp, so rise and fall alternate. Channel 0 at s = 10
    // gives -10 and -35, together -45; at s = 50 it gives +10 and -15, together -5.
    return (s % a - a / 2) * (a > s % (2 * a) ? 1 : -1) + (h % b - b / 2) * (b > h % (2 * b) ? 1 : -1);
}

std::int32_t CFTDIImitation::FreqDeviation(const tagCanalDataOut& cd, int channel, std::int32_t s,
                                           const tagDistortionStructOut& dist) {
    std::int32_t offset;
    std::memcpy(&offset, dist.bytes, 4);
    // Only the value 4 in this word selects the fixed offset from the first four bytes of the
    // distortion setup; any other value uses the wander.
    return Get16(cd.bytes, 14) == 4 ? offset : Wander(channel, s);
}

// Values follow from s, the strobes and the one-shot. A null strobes pointer means the default
// pattern, a null oneShot no inserted errors. Each call uses up one tick of the one-shot, so call
// it once per channel and tick.
void CFTDIImitation::BuildFrame(const tagCanalDataOut& cd, int channel, std::int32_t s,
                                const tagDistortionStructOut& dist, CImitationStrobes* strobes,
                                tagImitationOneShot* oneShot, tagErrorsFrame& frame) {
    std::memset(&frame, 0, sizeof frame);
    // A negative second leaves the frame all zero and the one-shot counts untouched; it would also
    // give negative remainders below.
    if (s < 0)
        return;
    channel &= 1;
    const UINT t = static_cast<UINT>(s);
    auto strobe = [&](int index) {
        return strobes ? strobes->Value(channel, index, t) : DefaultStrobeValue(channel, index, t);
    };

    frame.uBits = 2048000;
    const UINT eprbs = strobe(CImitationStrobes::EPRBS);
    const UINT ecode = strobe(CImitationStrobes::ECODE);
    const UINT ebit = strobe(CImitationStrobes::EBIT);
    const UINT crc4 = strobe(CImitationStrobes::CRC4);
    (void)strobe(CImitationStrobes::EFAS);
    (void)strobe(CImitationStrobes::EMFAS);

    // The exponent runs through 0 to 6 second by second, so the count goes from 1 to 1,000,000 and
    // starts again.
    frame.uBitErrors = eprbs != 0 ? Pow10(s % 7) : 0;
    const long long v = static_cast<long long>(s * 0.01 + 1.0);
    // v grows by one every 100 seconds and its square modulo 8 repeats 1, 4, 1, 0. At s = 150 v is
    // 2 and d is 3, giving 1,000 code errors; an exponent of -1 stands for none.
    const int d = static_cast<int>((v * v) % 8) - 1;
    frame.uCodeErrors = ecode != 0 && d >= 0 ? Pow10(d) : 0;
    // Cycles through 0, 1, 10, 100 and 1,000 over five seconds; the CRC4 count below does the same
    // up to 100 over four. Both fit 16 bits.
    const int eExp = s % 5 - 1;
    frame.usEBit = static_cast<std::uint16_t>(ebit != 0 && eExp >= 0 ? Pow10(eExp) : 0);
    const int cExp = s % 4 - 1;
    frame.usCRC4 = static_cast<std::uint16_t>(crc4 != 0 && cExp >= 0 ? Pow10(cExp) : 0);

    frame.usFAS = 1;
    frame.usMFAS = static_cast<std::uint16_t>(s % 500);

    // Each mask bit adds one error to its own counter, on top of what the strobes gave, for as
    // many calls as the tick count says.
    if (oneShot && oneShot->iErrorTicks > 0) {
        const std::uint16_t bits = oneShot->usErrors;
        if (bits & 0x01)
            frame.uBitErrors += 1;
        if (bits & 0x02)
            frame.uCodeErrors += 1;
        if (bits & 0x04)
            frame.usFAS += 1;
        if (bits & 0x08)
            frame.usMFAS += 1;
        if (bits & 0x10)
            frame.usCRC4 += 1;
        if (bits & 0x20)
            frame.usEBit += 1;
        if (--oneShot->iErrorTicks <= 0) {
            oneShot->iErrorTicks = 0;
            oneShot->usErrors = 0;
        }
    }

    std::uint16_t defects = 0;
    // TLOS becomes bit 0 and TPL bit 8, so the enumerators between them must stay in sequence.
    for (int i = CImitationStrobes::TLOS; i <= CImitationStrobes::TPL; ++i)
        if (strobe(i) != 0)
            defects |= static_cast<std::uint16_t>(1u << (i - CImitationStrobes::TLOS));
    const bool patternFlag = Get32(cd.bytes, 136) != 0;
    // Drops the strobe defects that the mask for this channel type and pattern flag does not
    // allow.
    defects &= E1Errors().GetTypeMask(cd.bytes[10], patternFlag ? 1 : 0);
    // The one-shot defect joins after the type mask, so an inserted defect appears even where the
    // mask removes the same one from the strobes.
    if (oneShot && oneShot->iDefectTicks > 0) {
        defects |= oneShot->usDefect;
        if (--oneShot->iDefectTicks <= 0) {
            oneShot->iDefectTicks = 0;
            oneShot->usDefect = 0;
        }
    }
    frame.usDefects1 = defects;
    // The tens of seconds act as a changing mask. Defect bit 0 shows while s / 10 is odd, as in
    // seconds 10 to 19, and is hidden in 20 to 29.
    frame.usDefects2 = static_cast<std::uint16_t>(defects & (s / 10) & 0x1FF);

    const int w = Wander(channel, s);
    frame.iFreqDev = FreqDeviation(cd, channel, s, dist);
    frame.bSlipPlus = static_cast<std::uint8_t>(std::abs(w));
    const int inPeriod = s % 300;
    // Seconds 101 to 199 of each 300 report 9999. Elsewhere the remainder leaves w as it is,
    // because w stays within 130.
    frame.sSlipPos = static_cast<std::int16_t>(inPeriod >= 101 && inPeriod <= 199 ? 9999 : w % 255);
    frame.usLevel = static_cast<std::uint16_t>(s % 100 + 100 * channel);
    frame.bSlipMinus = static_cast<std::uint8_t>(s % (20 + channel) + 10);
    // Frames are stamped one second ahead of s; FillModuleBlock sets its own stamp back to s.
    frame.uTimeSec = static_cast<std::uint32_t>(s) + 1;
}

void CFTDIImitation::BuildMonitorFrame(const tagCanalDataOut& cd, std::uint8_t* monitor) {
    for (int i = 0; i < 16; ++i)
        monitor[i] = static_cast<std::uint8_t>((cd.bytes[92 + i] & 0x0F) | (cd.bytes[76 + i] << 4));
    for (int i = 0; i < 7; ++i)
        monitor[16 + i] = static_cast<std::uint8_t>(Get16(cd.bytes, 58 + 2 * i) & 0xFF);
    monitor[23] = 0;
}

// The payload must hold 8,000 bytes. A kind and port that match no branch leave it all zero.
void CFTDIImitation::BuildTestPattern(std::uint32_t kind, std::uint16_t cyclePort, std::int32_t s,
                                      std::uint8_t* payload) {
    std::memset(payload, 0, EXCHANGE_PAYLOAD_BYTES);
    const int a = static_cast<int>(cyclePort) - 1;
    // Only the low byte of the second is carried: second 300 appears as 44.
    const auto sb = static_cast<std::uint8_t>(s);
    if (kind == 7) {
        for (int i = 0; i < 4000; ++i) {
            // The first byte of each pair names the port, 27 for port 1 and 28 for port 2; the
            // second counts the pairs modulo 256, except that pair 0 holds the second.
            payload[2 * i] = static_cast<std::uint8_t>(a + 27);
            payload[2 * i + 1] = i == 0 ? sb : static_cast<std::uint8_t>(i);
        }
    } else if (kind == 6 && a == 0) {
        for (int g = 0; g < 500; ++g) {
            std::uint8_t* group = payload + 16 * g;
            group[0] = sb;
            for (int i = 1; i < 16; ++i)
                group[i] = static_cast<std::uint8_t>(16 * g + i);
        }
    } else if (kind == 6 && a == 1) {
        // A negative second would give a negative remainder and write in front of the payload.
        if (s >= 0) {
            payload[s % 32] = 0xAB;
            // Written after the moving mark, so it wins when both meet: at s = 33 the mark falls
            // on byte 1 and is replaced by 33.
            payload[1] = sb;
        }
    } else if (kind == 8 && a == 0) {
        for (int g = 0; g < 250; ++g) {
            std::uint8_t* group = payload + 32 * g;
            group[0] = sb;
            for (int j = 1; j < 32; ++j)
                group[j] = static_cast<std::uint8_t>(g + j);
        }
    } else if (kind == 8 && a == 1) {
        for (int g = 0; g < 250; ++g) {
            std::uint8_t* group = payload + 32 * g;
            group[0] = static_cast<std::uint8_t>(g);
            for (int j = 1; j < 32; ++j)
                group[j] = static_cast<std::uint8_t>(j);
        }
        if (s >= 0) {
            payload[s % 8000] = 0xFF;
            // This mark moves within bytes 266 to 275, which are bytes 10 to 19 of group 8, while
            // the one above walks through the whole payload.
            payload[266 + s % 10] = 0xFF;
        }
    }
}

void CFTDIImitation::FillModuleBlock(std::uint32_t exchange, const tagExchangeSetup& setup, std::uint8_t* incoming,
                                     CImitationStrobes* strobes) {
    std::memset(incoming, 0, EXCHANGE_BLOCK_BYTES);
    tagCanalDataOut cd[2];
    ConvertSetup(setup, cd);
    // Exchanges 1 to 10 are second 0, 11 to 20 second 1. Exchange 0 is handled apart because
    // subtracting 1 would wrap.
    const auto s = static_cast<std::int32_t>(exchange == 0 ? 0 : (exchange - 1) / 10);
    Put32(incoming, 0, exchange);
    Put32(incoming, 4, static_cast<std::uint32_t>(s));
    const std::uint32_t phase = exchange % 10;
    if (phase >= 1 && phase <= 4) {
        // The kind follows the exchange modulo 3, so 11, 12, 13 and 14 carry 6, 8, 7 and 6.
        // BuildPayload uses the same rule, and the two must stay alike.
        const std::uint32_t kind = exchange % 3 == 0 ? 8 : exchange % 3 == 1 ? 7 : 6;
        Put32(incoming, kOffKind, kind);
        Put16(incoming, kOffCount, static_cast<std::uint16_t>(EXCHANGE_PAYLOAD_BYTES));
        Put16(incoming, kOffWord14, static_cast<std::uint16_t>(setup.usCyclePort - 1));
        BuildTestPattern(kind, setup.usCyclePort, s, incoming + kOffPayload);
    }
    // Marks the block as having no jitter chunk, since position 0 is a real one.
    Put16(incoming, kOffJitterPos, 0xFFFF);
    for (int ch = 0; ch < 2; ++ch) {
        if (!InUse(cd[ch]))
            continue;
        Put16(incoming, kOffPresent + 2 * ch, 1);
        tagErrorsFrame frame;
        BuildFrame(cd[ch], ch, s, setup.dist, strobes, nullptr, frame);
        // A module's frames carry its own second number.
        frame.uTimeSec = static_cast<std::uint32_t>(s);
        std::memcpy(incoming + kOffFrame + 40 * ch, &frame, sizeof frame);
        BuildMonitorFrame(cd[ch], incoming + kOffMonitor + 24 * ch);
    }
    Put16(incoming, kOffPower, 1);
    std::memcpy(incoming + kOffTrailer, kInTrailer, sizeof kInTrailer);
}

// ---- The imitation ------------------------------------------------------------------

CFTDIImitation::CFTDIImitation() = default;

CFTDIImitation::~CFTDIImitation() { Close(); }

std::uint16_t CFTDIImitation::GetJitterPort() { return s_jitterPort.load(); }

void CFTDIImitation::Open(const tagImitationContext& ctx) {
    Close();
    // A failed allocation leaves the pointer null, and Tick then tries again.
    m_previous.reset(new (std::nothrow) tagExchangeBlock);
    CL::_CHECK_MEM(m_previous.get(), kMemPrevious);
    if (m_previous)
        std::memset(m_previous->bytes, 0, EXCHANGE_BLOCK_BYTES);

    // Only a file of exactly 65,536 bytes, read completely, counts.
    m_pJitter.reset(new (std::nothrow) std::uint8_t[kJitterBytes]());
    CL::_CHECK_MEM(m_pJitter.get(), kMemJitter);
    CFile file;
    ULONGLONG length = 0;
    if (!m_pJitter || !OpenDataFile(_T("\\JitterSimul.Dat"), file, length) || length != kJitterBytes ||
        !ReadAll(file, m_pJitter.get(), kJitterBytes))
        m_pJitter.reset();
    m_iJitterChunk = 0;
    m_uSecondCounter = 0;

    // Has to follow the load above: without a jitter buffer, modes 1 and 2 leave the jitter off.
    OnJitterControl(SetupOf(ctx).jc);
    PrepareTestSignal(ctx);
    m_strobes.Create();
    ChooseSoundChannel(ctx);
}

// Can be called repeatedly, and Open calls it first. Dropping the previous block makes the next
// run start with a zeroed incoming block. The jitter port is shared by the process and keeps its
// value.
void CFTDIImitation::Close() {
    m_previous.reset();
    m_pJitter.reset();
    m_bJitterOn = false;
    m_iJitterChunk = 0;
    DropPulse();
    m_strobes.Destroy();
    m_oneShot[0] = tagImitationOneShot{};
    m_oneShot[1] = tagImitationOneShot{};
    m_signal.Clear();
    FreeSignalBuffers();
    m_uSignalCounter = 0;
    m_bSoundChannel = 0;
    m_uLoopTaken = 0;
    m_bPeriodRef = false;
    m_uSecondCounter = 0;
}

void CFTDIImitation::AddJitterDrift(std::uint8_t* chunk, int index, std::int32_t hz, std::uint16_t rateCode) {
    // The phase of a line hz off 2,048,000 Hz moves hz / 2,048,000 UI per
    // line period, that is hz x 1e-6 / 1.024 UI per field at 1024 kHz; in
    // steps of 2048 / FR_KHZ_ADC UI. The rounding carries over the buffer.
    const int rate = E1Data::FR_KHZ_ADC(rateCode);
    // Without a deviation there is nothing to add, and a rate of zero would divide by zero below.
    if (hz == 0 || rate <= 0)
        return;
    // At 100 Hz and a rate of 1024 this is about 0.0000488 steps per field, or 3.2 steps over the
    // 65,536 fields of the buffer.
    const double perField = double(hz) * (1e-6 / 1.024) / (2048.0 / rate);
    const std::int64_t first = std::int64_t(index) * std::int64_t(EXCHANGE_JITTER_BYTES);
    for (std::int64_t i = 0; i < std::int64_t(EXCHANGE_JITTER_BYTES); ++i) {
        const std::int64_t k = first + i;
        // Taking the difference of two rounded totals spreads the drift evenly and loses no
        // fraction; rounding each small step alone would give 0 every time.
        const long step = std::lround(perField * double(k + 1)) - std::lround(perField * double(k));
        // Fields are signed bytes, so the sum is held at the limits instead of wrapping to the
        // opposite sign.
        const long field = std::clamp(long(std::int8_t(chunk[i])) + step, -128L, 127L);
        chunk[i] = static_cast<std::uint8_t>(std::int8_t(field));
    }
}

// Only the low 16 bits hold the mode. The chunk index is kept, so jitter switched off in the
// middle of a buffer resumes at the next chunk.
void CFTDIImitation::OnJitterControl(const tagJitterControl& jc) {
    const std::uint16_t mode = static_cast<std::uint16_t>(jc.uField[0] & 0xFFFF);
    m_bJitterOn = (mode == 1 || mode == 2) && m_pJitter != nullptr;
}

void CFTDIImitation::OnSoundSetup(const tagImitationContext& ctx) {
    PrepareTestSignal(ctx);
    ChooseSoundChannel(ctx);
}

// The channels in use may have changed, which decides whether a sound channel can be chosen; the
// test signal is left as it is.
void CFTDIImitation::OnCanalData(const tagImitationContext& ctx) { ChooseSoundChannel(ctx); }

void CFTDIImitation::DropPulse() {
    m_pPulse.reset();
    m_iSliceCount = 0;
    m_iSliceIndex = 0;
}

void CFTDIImitation::OnADCControl(const tagImitationContext& ctx) {
    const tagExchangeSetup& setup = SetupOf(ctx);
    if (Get16(setup.adc.bytes, 0) == 0) {
        DropPulse();
        return;
    }
    // A loaded file is kept until a control word of 0 or Close drops it, so a changed registration
    // kind takes effect only after that.
    if (m_pPulse)
        return;
    // Whole slices of 4096 bytes; a tail shorter than a slice is not read.
    CFile file;
    ULONGLONG length = 0;
    if (!OpenDataFile(PulseFileName(setup), file, length) || length < kSliceBytes)
        return;
    const ULONGLONG slices = length / kSliceBytes;
    // Keeps the total byte count within a signed 32-bit range, so the product below cannot
    // overflow.
    if (slices > 0x7FFFFFFF / kSliceBytes)
        return;
    const std::size_t bytes = static_cast<std::size_t>(slices) * kSliceBytes;
    std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[bytes]);
    if (!data || !ReadAll(file, data.get(), bytes))
        return;
    // The members change only after a complete read; a failure before this leaves no pulse, and
    // the next control call tries again.
    m_pPulse = std::move(data);
    m_iSliceCount = static_cast<int>(slices);
    m_iSliceIndex = 0;
}

// Ten ticks make one second of exchanges. BuildFrame counts them down only for a channel in use,
// so on an idle channel they stay pending.
void CFTDIImitation::OnSendErrors(std::uint32_t flags, const tagImitationContext& ctx) {
    const tagExchangeSetup& setup = SetupOf(ctx);
    if (flags & 0x04) {
        for (int ch = 0; ch < 2; ++ch) {
            m_oneShot[ch].iDefectTicks = 10;
            m_oneShot[ch].usDefect = setup.cd[ch].ins.usDefect;
        }
    }
    if (flags & 0x08) {
        // Both channels follow channel A's manual mode.
        const bool manual = setup.cd[0].ins.usSendErrorsON == 2;
        for (int ch = 0; ch < 2; ++ch) {
            m_oneShot[ch].iErrorTicks = 10;
            // Outside manual mode the mask is 0, so the ticks run down without adding errors.
            m_oneShot[ch].usErrors = manual ? setup.cd[ch].ins.usSendErrors : 0;
        }
    }
}

// Expects a call about once a second and steers the tick period by 20 ms when the interval leaves
// 980 to 1020 ms: 950 ms turns a period of 100 into 120, 1030 ms into 80. The first call only sets
// the reference.
bool CFTDIImitation::CorrectPeriod(std::uint32_t nowMs, std::int32_t second, int& periodMs) {
    bool changed = false;
    if (m_bPeriodRef && second >= 0) {
        // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967290 to
        // 984 gives 990.
        const std::uint32_t elapsed = nowMs - m_uPeriodRef;
        if (elapsed < 980) {
            periodMs += 20;
            changed = true;
        } else if (elapsed > 1020 && periodMs > 20) {
            // Never down to a period of nothing.
            periodMs -= 20;
            changed = true;
        }
    }
    m_uPeriodRef = nowMs;
    m_bPeriodRef = true;
    return changed;
}

void CFTDIImitation::FreeSignalBuffers() {
    for (std::uint8_t*& buffer : m_pSignalBuf) {
        delete[] buffer;
        buffer = nullptr;
    }
}

void CFTDIImitation::PrepareTestSignal(const tagImitationContext& ctx) {
    const tagExchangeSetup& setup = SetupOf(ctx);
    tagCanalDataOut cd[2];
    ConvertSetup(setup, cd);
    // With neither channel in use nothing is generated or freed, so a signal already held stays.
    if (!InUse(cd[0]) && !InUse(cd[1]))
        return;
    if (setup.snd.cSignal >= 1) {
        // Only missing buffers are allocated; existing ones serve the next signal too.
        for (std::uint8_t*& buffer : m_pSignalBuf)
            if (!buffer) {
                buffer = new (std::nothrow) std::uint8_t[kSignalBufferBytes]();
                CL::_CHECK_MEM(buffer, kMemSignal);
            }
        tagTestSignalSetup signal;
        std::memcpy(&signal, SoundBytes(setup) + 8, sizeof signal);
        if (m_signal.Differs(signal))
            m_signal.Generate(signal, CTestSignalGen::kSecondBytes, true);
    } else if (m_signal.HoldsSignal()) {
        m_signal.Clear();
        FreeSignalBuffers();
    }
}

void CFTDIImitation::ChooseSoundChannel(const tagImitationContext& ctx) {
    m_bSoundChannel = 0;
    const tagExchangeSetup& setup = SetupOf(ctx);
    const int slot = setup.snd.sRcTS;
    const int c = setup.snd.sRcCanal;
    // These checks also guard the line further down: c - 1 must index two channels and the slot
    // must be a valid shift of a 32-bit mask.
    if (!ctx.bSoundThread || setup.snd.cSignal < 1 || slot < 0 || slot >= 32 || (c != 1 && c != 2))
        return;
    tagCanalDataOut cd[2];
    ConvertSetup(setup, cd);
    // The source channel must be in use and have the slot's bit set: slot 5 with channel 2 tests
    // bit 5 of uTrTS[1].
    if (InUse(cd[c - 1]) && ((setup.snd.uTrTS[c - 1] >> slot) & 1u) != 0)
        m_bSoundChannel = static_cast<std::uint8_t>(c);
}

void CFTDIImitation::FillSignalBuffer(std::uint8_t* payload) {
    std::uint8_t* buffer = m_pSignalBuf[m_uSignalCounter % kSignalBuffers];
    // Advances even when the buffer is missing, so the rotation does not stick on an empty entry.
    ++m_uSignalCounter;
    if (!buffer)
        return;
    // With nothing to copy the buffer gets a constant fill, so that old contents are not sent
    // again.
    if (m_signal.CopyOut(CTestSignalGen::kSecondBytes, buffer) == 0)
        std::memset(buffer, 0xD5, CTestSignalGen::kSecondBytes);
    std::memcpy(payload, buffer, EXCHANGE_PAYLOAD_BYTES);
}

void CFTDIImitation::MicrophoneLoopBack(const tagImitationContext& ctx, tagExchangeBlock& out) {
    std::uint8_t* b = out.bytes;
    // The two capture slots are taken strictly in turn. If the one due is not ready the block goes
    // out empty, even if the other is full, which keeps the sound in order.
    const int slot = static_cast<int>(m_uLoopTaken % 2);
    if (ctx.captureBusy && ctx.captureSlot[slot] && ctx.captureBusy[slot]) {
        std::memcpy(b + kOffPayload, ctx.captureSlot[slot], EXCHANGE_PAYLOAD_BYTES);
        Put32(b, kOffKind, EXCHANGE_KIND_AUDIO);
        Put16(b, kOffCount, static_cast<std::uint16_t>(EXCHANGE_PAYLOAD_BYTES));
        // Clearing the flag gives the slot back to the capture side, so it must come after the
        // copy.
        ctx.captureBusy[slot] = 0;
        ++m_uLoopTaken;
        if (ctx.lastCaptured && *ctx.lastCaptured == slot)
            *ctx.lastCaptured = -1;
    } else {
        Put32(b, kOffKind, 0);
        Put16(b, kOffCount, 0);
    }
}

void CFTDIImitation::BuildPayload(const tagImitationContext& ctx, const tagCanalDataOut cd[2], tagExchangeBlock& out) {
    const tagExchangeSetup& setup = SetupOf(ctx);
    std::uint8_t* b = out.bytes;
    std::uint8_t* payload = b + kOffPayload;
    const std::uint32_t n = ctx.uTick;
    const std::uint32_t phase = n % 10;
    if (phase == 0) {
        Put32(b, kOffKind, EXCHANGE_KIND_AUDIO);
        Put16(b, kOffPresent, 0);
        Put16(b, kOffPresent + 2, 0);
        std::memset(payload, 0, EXCHANGE_PAYLOAD_BYTES);
        Put16(b, kOffCount, 0);
        if (setup.snd.cSignal == 6) {
            // The receiving side puts the P.862 reference in.
            Put16(b, kOffCount, static_cast<std::uint16_t>(EXCHANGE_PAYLOAD_BYTES));
        } else if (m_bSoundChannel != 0) {
            Put16(b, kOffCount, static_cast<std::uint16_t>(EXCHANGE_PAYLOAD_BYTES));
            if (setup.snd.cSignal >= 1 && (InUse(cd[0]) || InUse(cd[1])))
                FillSignalBuffer(payload);
        } else {
            MicrophoneLoopBack(ctx, out);
        }
    } else if (phase <= 4) {
        const std::uint32_t kind = n % 3 == 0 ? 8 : n % 3 == 1 ? 7 : 6;
        Put16(b, kOffCount, static_cast<std::uint16_t>(EXCHANGE_PAYLOAD_BYTES));
        Put32(b, kOffKind, kind);
        Put16(b, kOffWord14, static_cast<std::uint16_t>(setup.usCyclePort - 1));
        BuildTestPattern(kind, setup.usCyclePort, ctx.iSecond, payload);
    } else if (phase == 5) {
        // Without a loaded pulse the block keeps the zero kind and count that Tick cleared it to.
        if (m_pPulse && m_iSliceCount > 0) {
            Put32(b, kOffKind, EXCHANGE_KIND_PULSE);
            std::memset(payload, 0, EXCHANGE_PAYLOAD_BYTES);
            Put16(b, kOffCount, static_cast<std::uint16_t>(kSliceBytes));
            std::memcpy(payload, m_pPulse.get() + static_cast<std::size_t>(m_iSliceIndex) * kSliceBytes, kSliceBytes);
            // Starts again at the first slice after the last, so the file plays in an endless
            // loop.
            m_iSliceIndex = (m_iSliceIndex + 1) % m_iSliceCount;
        }
    } else {
        Put32(b, kOffKind, 0);
        std::memset(payload, 0, EXCHANGE_PAYLOAD_BYTES);
        MicrophoneLoopBack(ctx, out);
    }
}

void CFTDIImitation::Tick(const tagImitationContext& ctx, tagExchangeBlock& out, tagExchangeBlock& in) {
    if (!m_previous) {
        m_previous.reset(new (std::nothrow) tagExchangeBlock);
        CL::_CHECK_MEM(m_previous.get(), kMemPrevious);
        // Without the previous block the tick is skipped, and neither out nor in is written.
        if (!m_previous)
            return;
        std::memset(m_previous->bytes, 0, EXCHANGE_BLOCK_BYTES);
    }
    const tagExchangeSetup& setup = SetupOf(ctx);
    tagCanalDataOut cd[2];
    ConvertSetup(setup, cd);
    std::uint8_t* b = out.bytes;

    // The live block's frame: trailer and counters.
    std::memset(b, 0, EXCHANGE_BLOCK_BYTES);
    std::memcpy(b + kOffTrailer, kExchangeOutTrailer, sizeof kExchangeOutTrailer);
    Put32(b, 0, ctx.uTick);
    Put32(b, 4, static_cast<std::uint32_t>(ctx.iSecond));

    // The setup record goes out on tick 1 only, in place of a payload, so a run has to count from
    // 1.
    if (ctx.uTick == 1) {
        Put32(b, kOffKind, EXCHANGE_FLAG_FIRST);
        CExchangeOutBuilder::BuildInit(setup, out);
        Put16(b, kOffCount, static_cast<std::uint16_t>(EXCHANGE_INIT_BYTES));
    } else {
        BuildPayload(ctx, cd, out);
    }

    if (m_bJitterOn && m_pJitter) {
        // Port and deviation are fixed for all eight chunks, so the drift stays continuous over
        // the buffer. The port starts at 1 and flips before use, so the first buffer of the
        // process is for port 0.
        if (m_iJitterChunk == 0) {
            s_jitterPort.store(s_jitterPort.load() == 0 ? 1 : 0);
            const int port = s_jitterPort.load() & 1;
            m_iJitterDev = FreqDeviation(cd[port], port, ctx.iSecond, setup.dist);
        }
        Put16(b, kOffJitterPort, s_jitterPort.load());
        // The last chunk starts at 7 x 8192 = 57344, so a real position fits 16 bits and cannot
        // equal the 0xFFFF mark.
        Put16(b, kOffJitterPos, static_cast<std::uint16_t>(m_iJitterChunk * EXCHANGE_JITTER_BYTES));
        std::memcpy(b + kOffJitter, m_pJitter.get() + static_cast<std::size_t>(m_iJitterChunk) * EXCHANGE_JITTER_BYTES,
                    EXCHANGE_JITTER_BYTES);
        AddJitterDrift(b + kOffJitter, m_iJitterChunk, m_iJitterDev, setup.usADCRate);
        m_iJitterChunk = (m_iJitterChunk + 1) % 8;
    } else {
        // No chunk in this block. A zero position would read as the start of
        // a jitter buffer to the collector, as the virtual module's 0xFFFF
        // does not.
        Put16(b, kOffJitterPos, 0xFFFF);
    }

    for (int ch = 0; ch < 2; ++ch) {
        Put16(b, kOffPresent + 2 * ch, 0);
        if (!InUse(cd[ch]))
            continue;
        Put16(b, kOffPresent + 2 * ch, 1);
        tagErrorsFrame frame;
        BuildFrame(cd[ch], ch, ctx.iSecond, setup.dist, &m_strobes, &m_oneShot[ch], frame);
        std::memcpy(b + kOffFrame + 40 * ch, &frame, sizeof frame);
        BuildMonitorFrame(cd[ch], b + kOffMonitor + 24 * ch);
    }

    // What the module sends back is what this tick's predecessor built.
    std::memcpy(in.bytes, m_previous->bytes, EXCHANGE_BLOCK_BYTES);
    // Replaces the second stored by the block's builder with a count of its own. It rises after
    // each tenth tick, so ticks 1 to 10 carry 0 and 11 to 20 carry 1.
    Put32(in.bytes, 4, m_uSecondCounter);
    if (ctx.uTick % 10 == 0)
        ++m_uSecondCounter;
    // Must come after the copy to in, or the incoming block would be this tick's own instead of
    // the one before.
    std::memcpy(m_previous->bytes, b, EXCHANGE_BLOCK_BYTES);
}
