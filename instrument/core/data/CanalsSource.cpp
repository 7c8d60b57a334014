/*
 * Answers questions about the set-up of the two ports, either from the live members or, when live
 * is false, from the virtual saved look-ups. GetCanalData and GetTwoCanalData make that choice,
 * and the narrower queries call them and pick out masks, words and flags. Queries that report
 * changes fetch the record in force and a comparison record and set a bit where they differ. A
 * live fetch fills both from the same data, so nothing then shows as changed.
 */
#include "CanalsSource.h"

#include <cstring>

namespace {

constexpr std::uint16_t MODE_RECEIVE_ONLY = 1;
constexpr std::uint16_t MODE_THROUGH = 2;

} // namespace

bool IsValidCanalData(const tagCanalData& cd) {
    // Upper limits are exclusive, and bIntSinc may hold just 0 or 4. usON, the masks and the cc
    // block are not checked.
    return cd.usMode < 3 && cd.usCycleStr < 5 && cd.usLineCode < 2 && cd.ins.usDefect < 10 && cd.usSens < 2 &&
           cd.usAmp < 4 && cd.bTrSinc < 4 && (cd.bIntSinc == 0 || cd.bIntSinc == 4) && cd.usMPType < 8;
}

bool IsValidTwoCanalData(const tagTwoCanalData& tcd) {
    // Signed bytes: a negative signal (off) or level passes.
    return tcd.snd.cSignal < 8 && tcd.snd.cLevel < 64;
}

CCanalsSource::CCanalsSource(const CCanalsSource& other) { *this = other; }

// Members are copied one by one, so a data member added to the class must be added here too; the
// copy constructor relies on this as well.
CCanalsSource& CCanalsSource::operator=(const CCanalsSource& other) {
    if (this != &other) {
        m_CanalData[0] = other.m_CanalData[0];
        m_CanalData[1] = other.m_CanalData[1];
        m_TwoCanalData = other.m_TwoCanalData;
        m_bCanals = other.m_bCanals;
    }
    return *this;
}

void CCanalsSource::GetHandStateSaved(tagHandState*, tagHandState*, int&) {}

void CCanalsSource::GetCanalDataSaved(int, tagCanalData*, tagCanalData*, int&) {}

void CCanalsSource::GetTwoCanalDataSaved(BYTE, tagTwoCanalData**, tagTwoCanalData**, int&) {}

tagTwoCanalData* CCanalsSource::GetTwoCanalDataByReg() { return nullptr; }

void CCanalsSource::GetCanalData(int port, bool live, tagCanalData* out, tagCanalData* cmp, int& second) {
    if (!live) {
        GetCanalDataSaved(port, out, cmp, second);
        return;
    }
    const int p = port == 0 ? 0 : 1;
    tagCanalData copy = m_CanalData[p];
    // Usage 0 switches port 1 off and usage 1 switches port 0 off. With 2, port 1 answers with
    // port 0's set-up but keeps its own ins block; 3 leaves both as stored. The work is done on a
    // copy, so the live members stay unchanged.
    if ((m_bCanals == 0 && p == 1) || (m_bCanals == 1 && p == 0)) {
        copy.usON = 0;
    } else if (m_bCanals == 2 && p == 1) {
        copy = m_CanalData[0];
        copy.ins = m_CanalData[1].ins;
    }
    if (out)
        *out = copy;
    if (cmp)
        *cmp = copy;
    second = 0;
}

void CCanalsSource::GetTwoCanalData(BYTE part, bool live, tagTwoCanalData** out, tagTwoCanalData** cmp,
                                    int& second) {
    if (!live) {
        GetTwoCanalDataSaved(part, out, cmp, second);
        return;
    }
    // The caller gets the address of the live record, not a copy: writes through it change the
    // live set-up.
    if (out)
        *out = &m_TwoCanalData;
    if (cmp)
        *cmp = &m_TwoCanalData;
    second = 0;
}

BYTE CCanalsSource::GetMP(int port, UINT& trMask, UINT& rcMask, int second, bool live) {
    // Zeroed because a saved look-up may write nothing; the masks are then 0 and the answer is 0.
    // A mask argument whose bit is not set keeps the caller's value.
    tagCanalData cd = {};
    GetCanalData(port, live, &cd, nullptr, second);
    BYTE result = 0;
    if (cd.usMode != MODE_RECEIVE_ONLY && cd.uMPTrTS != 0) {
        result |= 1;
        trMask = cd.uMPTrTS;
    }
    if (cd.uMPRcTS != 0) {
        result |= 2;
        rcMask = cd.uMPRcTS;
    }
    return result;
}

short CCanalsSource::GetSiSa(int port, USHORT* words, int second, bool live) {
    tagCanalData cd = {};
    tagCanalData prev = {};
    GetCanalData(port, live, &cd, &prev, second);
    if (cd.usMode == MODE_RECEIVE_ONLY || cd.usCycleStr == 0)
        return -1;
    for (int i = 0; i < 7; ++i) {
        // Bit 15 is cleared on both sides before comparing because it carries the change flag:
        // 0x0012 after 0x0010 is returned as 0x8012.
        const USHORT w = cd.cc.usSiSa[i] & 0x7FFF;
        const bool changed = w != (prev.cc.usSiSa[i] & 0x7FFF);
        words[i] = changed ? USHORT(w | 0x8000) : w;
    }
    return short(cd.usCycleStr);
}

bool CCanalsSource::GetABCD_34(int port, UINT& throughMask, int& through, BYTE* abcd, UINT& changed, int second,
                               bool live) {
    tagCanalData cd = {};
    tagCanalData prev = {};
    GetCanalData(port, live, &cd, &prev, second);
    if (cd.usMode == MODE_RECEIVE_ONLY || (cd.usCycleStr != 3 && cd.usCycleStr != 4))
        return false;
    std::memcpy(abcd, cd.cc.bABCD, sizeof cd.cc.bABCD);
    throughMask = cd.cc.uThroughMask;
    through = cd.usMode == MODE_THROUGH ? 1 : 0;
    changed = 0;
    // This is a shortcut: a difference elsewhere in the record merely leads to the field tests
    // below. Byte 16 is reported in bit 0, so changes in bytes 5 and 16 give 0x21.
    if (std::memcmp(&cd, &prev, sizeof cd) != 0) {
        for (int n = 1; n < 32; ++n)
            if (n != 16 && cd.cc.bABCD[n] != prev.cc.bABCD[n])
                changed |= 1u << n;
        if (cd.cc.bABCD[16] != prev.cc.bABCD[16])
            changed |= 1u;
        // In through mode a flipped mask bit counts as a change even when the ABCD byte is the
        // same. Bits 0 and 16 are left out, as bit 0 already stands for byte 16.
        if (through) {
            const UINT diff = cd.cc.uThroughMask ^ prev.cc.uThroughMask;
            changed |= diff & ~((1u << 0) | (1u << 16));
        }
    }
    return true;
}

BYTE CCanalsSource::GetTwoTS_TR(UINT** masks, int second, bool live) {
    tagTwoCanalData* cur = nullptr;
    tagTwoCanalData* prev = nullptr;
    GetTwoCanalData(16, live, &cur, &prev, second);
    if (!cur) {
        // No history at all: nothing to point at but the live record.
        cur = prev = &m_TwoCanalData;
    }
    // Without an earlier record the current one is compared with itself, so no change bit is set.
    if (!prev)
        prev = cur;
    *masks = cur->snd.uTrTS;
    BYTE result = 0;
    if (cur->snd.uTrTS[0] != prev->snd.uTrTS[0])
        result |= 1;
    if (cur->snd.uTrTS[1] != prev->snd.uTrTS[1])
        result |= 2;
    return result;
}

#ifndef Q5_DESKTOP
int CCanalsSource::GetCanalTextsPrint(int, int, CStringArray*, int&) {
    // The instrument prints no reports; the desktop build's lines are in
    // CanalTexts.cpp.
    return 0;
}
#endif
