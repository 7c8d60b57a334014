/*
 * Builds the outgoing exchange blocks and checks the incoming ones. Changes are raised as pending
 * bits in CExchangeRequests, and CExchangeOutBuilder::Build collects them into the flags of a
 * block that also carries the current setup. A block has one use, chosen in order: the first tick
 * sends the setup, then audio goes before requests, which wait for a block without audio.
 * CExchangeInCheck tests the sequence and trailer of received blocks and tells which content to
 * handle; only its sequence check keeps state between blocks.
 */
#include "ExchangeBlock.h"

#include "LF.h"

#include <cstring>

namespace {

constexpr std::uint16_t kInTrailerLow = 0x505F;
constexpr std::uint16_t kInTrailerHigh = 0xFA0A;

// The table is indexed by the Request value, so its order must match the enum. Bits may overlap:
// 0x31 already contains 0x10 and 0x20 of the two hand requests. A null label logs nothing.
struct RequestInfo {
    std::uint32_t bits;
    const char16_t* label;
};

// In evaluation order; the module-memory flag is the requested size itself.
constexpr RequestInfo kRequests[CExchangeRequests::RequestCount] = {
    {0x31, u"GeneralRestart"},   {0x08, u"ReInitSound"},       {0x200, u"UpdateCycleControl"},
    {0x02, u"UpdateCycleData"},  {0x240, u"PlugInData"},       {0x1000, u"TestSignalData"},
    {0x80, u"UpdateIndicators"}, {0x100, u"UpdateJitter"},     {0x800, u"UpdateDistortion"},
    {0x400, u"UpdateViewImpuls"}, {0, nullptr},                {0x04, u"TransErrData"},
    {0x10, u"HandDefect"},       {0x20, u"HandErrors"},
};

bool IsCableKindWithoutA(std::int32_t reg) {
    return reg == 6 || reg == 8 || reg == 9 || reg == 10;
}

// Copying avoids an unaligned read; the value is in the machine's byte order.
std::uint16_t Word(const std::uint8_t* bytes, std::size_t offset) {
    std::uint16_t v = 0;
    std::memcpy(&v, bytes + offset, 2);
    return v;
}

} // namespace

// ---- Requests -------------------------------------------------------------------

void CExchangeRequests::Raise(Request request) {
    // EPromData is refused because it needs a size and has its own method. Raising a pending
    // request again changes nothing.
    if (request < 0 || request >= RequestCount || request == EPromData)
        return;
    // A hand request cancels a pending TransErrData, but not the other way round: TransErrData
    // raised afterwards stays pending beside it.
    if (request == HandDefect || request == HandErrors)
        Withdraw(TransErrData);
    m_uPending |= 1u << request;
}

void CExchangeRequests::RaiseEPromData(std::uint32_t size) {
    if (size != 0x2000 && size != 0x4000)
        return;
    // The size doubles as the flag bit. A second call before Take replaces the first size, so only
    // one of the two bits goes out.
    m_uEPromFlag = size;
    m_uPending |= 1u << EPromData;
}

std::uint32_t CExchangeRequests::Bits(Request request) {
    return request >= 0 && request < RequestCount ? kRequests[request].bits : 0;
}

const char16_t* CExchangeRequests::Label(Request request) {
    return request >= 0 && request < RequestCount ? kRequests[request].label : nullptr;
}

std::uint32_t CExchangeRequests::Take(const tagExchangeSetup& setup) {
    std::uint32_t flags = 0;
    for (int i = 0; i < RequestCount; ++i) {
        const auto request = Request(i);
        if (!IsPending(request))
            continue;
        if (request == GeneralRestart) {
            // Requests later in the table still add their bits: with UpdateCycleData also pending
            // the result is 0x31 | 0x02 = 0x33.
            flags = kRequests[i].bits;
        } else if (request == EPromData) {
            flags |= m_uEPromFlag;
        } else {
            flags |= kRequests[i].bits;
        }
        if (request == ReInitSound && m_bTestMode) {
            std::uint16_t v[7];
            std::memcpy(v, &setup.snd, sizeof v);
            CString line;
            line.Format(u"Test Pict=%x Green=%d Red=%d Btn1=%d Btn2=%d Btn3=%d CMB=%d", v[0], v[1], v[2], v[3], v[4],
                        v[5], v[6]);
            CLF::ViewMessage(line);
        } else if (kRequests[i].label) {
            CLF::ViewMessage(kRequests[i].label);
        }
    }
    // Requests go out once. The caller must send the returned flags, as nothing here keeps them
    // for a repeat.
    m_uPending = 0;
    m_uEPromFlag = 0;
    return flags;
}

// ---- Outgoing block -------------------------------------------------------------

void CExchangeOutBuilder::BuildInit(const tagExchangeSetup& setup, tagExchangeBlock& block) {
    tagExchangeInit& init = block.out.init;
    std::memset(&init, 0, sizeof init);
    CCommonD::CanalDataToOut(&setup.cd[0], &init.cd[0], IsCableKindWithoutA(setup.iReg));
    CCommonD::CanalDataToOut(&setup.cd[1], &init.cd[1], false);
    init.snd = setup.snd;
    auto* snd = reinterpret_cast<std::uint8_t*>(&init.snd);
    // Clears the fourth 16-bit word and, on a little-endian machine, the high bytes of the fifth
    // and sixth: 0x0123 in the fifth goes out as 0x0023. Only the outgoing copy changes.
    snd[6] = snd[7] = snd[9] = snd[11] = 0;
    init.dist = setup.dist;
    init.usCyclePort = setup.usCyclePort;
    init.ic = setup.ic;
    init.jc = setup.jc;
    init.adc = setup.adc;
    init.usHandDefect = setup.hs.usDefect & 1;
    init.usHandError = setup.hs.usError & 1;
    init.usReg = static_cast<std::uint16_t>(setup.iReg);
    init.usADCRate = setup.usADCRate;
    init.eprom = setup.eprom;
}

void CExchangeOutBuilder::Build(tagExchangeBlock& block, std::uint32_t tick, std::int32_t second,
                                const std::uint8_t* audio, CExchangeRequests& requests,
                                const tagExchangeSetup& setup) {
    // What is not set below goes out as zero, so a block without audio or requests has no flags
    // and no payload length.
    std::memset(block.bytes, 0, sizeof block.bytes);
    std::memcpy(block.out.bTrailer, kExchangeOutTrailer, sizeof kExchangeOutTrailer);
    block.out.uTick = tick;
    block.out.iSec = second;
    if (tick == 1) {
        // Requests pending now go out with the next block.
        block.out.uFlags = EXCHANGE_FLAG_FIRST;
        BuildInit(setup, block);
        block.out.usPayload = EXCHANGE_INIT_BYTES;
        return;
    }
    if (audio) {
        // audio must hold at least EXCHANGE_PAYLOAD_BYTES. Returning before Take leaves the
        // requests pending.
        std::memcpy(block.out.bAudio, audio, EXCHANGE_PAYLOAD_BYTES);
        block.out.uFlags = EXCHANGE_FLAG_AUDIO;
        block.out.usPayload = EXCHANGE_PAYLOAD_BYTES;
        return;
    }
    block.out.uFlags = requests.Take(setup);
    if (block.out.uFlags != 0) {
        BuildInit(setup, block);
        block.out.usPayload = EXCHANGE_INIT_BYTES;
    }
}

// ---- Incoming block ---------------------------------------------------------------

bool CExchangeInCheck::CheckSequence(std::uint32_t sequence) {
    // Reports a gap once: after 5, a 7 gives false and disarms the check, and later gaps pass
    // while it stays disarmed. A previous number of 0 means nothing to compare with, so the first
    // block is accepted.
    const bool error = m_uPrevious != 0 && m_bArmed && sequence != m_uPrevious + 1;
    if (error)
        m_bArmed = false;
    // Stored after an error too, so counting goes on from the block received.
    m_uPrevious = sequence;
    return !error;
}

bool CExchangeInCheck::TrailerOk(const tagExchangeBlock& block) {
    return Word(block.bytes, 16380) == kInTrailerLow && Word(block.bytes, 16382) == kInTrailerHigh;
}

bool CExchangeInCheck::FrameTaken(const tagExchangeBlock& block, int channel, bool inUse) {
    if (channel < 0 || channel > 1)
        return false;
    return inUse && block.in.usFrame[channel] != 0;
}

int CExchangeInCheck::FirstBlockWarnings(const tagExchangeBlock& block) {
    // Other blocks give 0, which is also the result of a first block without findings.
    if (block.in.uSeq != 1)
        return 0;
    int warnings = 0;
    // Here zero is the warning; the three words below warn when they are not zero. The values are
    // added, so one result can carry several.
    if (Word(block.bytes, 152) == 0)
        warnings += EXCHANGE_WARN_NO_POWER;
    if (Word(block.bytes, 168) != 0)
        warnings += EXCHANGE_WARN_FAULT168;
    if (Word(block.bytes, 170) != 0)
        warnings += EXCHANGE_WARN_FAULT170;
    if (Word(block.bytes, 172) != 0)
        warnings += EXCHANGE_WARN_FAULT172;
    return warnings;
}

std::uint32_t CExchangeInCheck::PayloadKind(const tagExchangeBlock& block) {
    const std::uint32_t kind = block.in.uKind;
    // Cycle data without a payload still goes out: its notice then says
    // "nothing this cycle" (the complement of the number).
    if (block.in.usPayload == 0)
        return (kind >= EXCHANGE_KIND_CYCLE_FIRST && kind <= EXCHANGE_KIND_CYCLE_LAST) ? kind : 0;
    const bool known = kind == EXCHANGE_KIND_DATA80 || kind == EXCHANGE_KIND_PULSE ||
                       (kind >= EXCHANGE_KIND_CYCLE_FIRST && kind <= EXCHANGE_KIND_CYCLE_LAST) ||
                       kind == EXCHANGE_KIND_AUDIO;
    // An unlisted kind gives 0, the same as nothing to handle.
    return known ? kind : 0;
}

bool CExchangeInCheck::HasJitterChunk(const tagExchangeBlock& block) {
    // 0xFFFF marks a block without a chunk; position 0 is a valid one.
    return block.in.usJitterPos != 0xFFFF;
}
