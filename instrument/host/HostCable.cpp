/*
 * Handles the analog cable kinds 6 to 10, both for saved sessions and for live measurement. A
 * saved session is loaded, summed up and unloaded in one call. Live, the setup and rate are
 * prepared first; then each sample block goes through the spectrum analysis, and its result feeds
 * the tank and is posted to the data thread as a record. Frames and blocks meet in the alarm bits,
 * which a frame stores and the next kind 7 record carries.
 */
#include "HostCable.h"

namespace q5host {

// An unknown name gives 0, which CableKindName turns into "?".
int CableKindOf(const std::string& name) {
    if (name == "A_N")
        return 6;
    if (name == "A_E")
        return 7;
    if (name == "A_D")
        return 8;
    if (name == "A_F")
        return 9;
    if (name == "A_R")
        return 10;
    return 0;
}

const char* CableKindName(int kind) {
    switch (kind) {
    case 6:
        return "A_N";
    case 7:
        return "A_E";
    case 8:
        return "A_D";
    case 9:
        return "A_F";
    case 10:
        return "A_R";
    default:
        return "?";
    }
}

CableSummary LoadCableSession(const CString& folder, int kind) {
    CableSummary s;
    s.kind = kind;
    CMainSource source;
    BYTE mode = 4;
    source.m_pMode = &mode;
    s.seconds = source.LoadSavedAnalog(folder, 255 - kind, s.firstInterval, s.lastInterval);
    s.records = source.GetRecCount(0, 0);
    s.loaded = s.records > 0 || s.seconds > 0;
    // Kinds 9 and 10 have no range query below, so they keep these empty bounds.
    s.min = A_EMPTY_MIN;
    s.max = A_EMPTY_MAX;
    if (kind == 6)
        source.GetA_N_DataMinMax(0, &s.min, &s.max);
    else if (kind == 7)
        source.GetA_E_DataMinMax(0, &s.min, &s.max);
    else if (kind == 8)
        source.GetA_D_DataMinMax(0, nullptr, nullptr, &s.min, &s.max, nullptr, nullptr);
    // Unloading comes last, after the count and the range have been read from the source.
    source.UnloadSavedAnalog();
    return s;
}

void CHostCable::Prepare() {
    tagASetupStruct& setup = *m_G.m_pASetup;
    // Clearing first means that fields not set below are zero, whatever an earlier session left
    // there.
    std::memset(&setup, 0, sizeof setup);
    setup.sRegKind = std::int16_t(m_Kind);
    setup.sLast = 15;
    setup.iRange = m_Kind == 10 ? q5imit::kPulseRateCode : q5imit::kCableRateCode;
    setup.iL = 100;
    m_G.m_ADCRate = std::uint16_t(setup.iRange);
}

void CHostCable::SetLiveSetup(tagTwoCanalData& tcd) const {
    tcd.dist.uDACType = m_Kind == 8 ? 2u : m_Kind == 9 ? 3u : 5u;
    if (m_Kind == 8)
        tcd.dist.uSinFreq = kToneFreqKHz * 10u;
}

void CHostCable::AfterSaving(const CString& folder) const {
    if (m_G.m_pSpAnalog)
        m_G.m_pSpAnalog->InitSavingA(folder, unsigned(m_Kind));
}

void CHostCable::AfterOpen() {
    m_G.ClearAnalogTank();
    CAnalogSetup::SendCableSetup(m_G);
}

// Only the low three bits are kept, and each frame replaces those of the one before.
void CHostCable::OnFrame(const tagErrorsFrame& a) {
    m_Alarm[0] = std::uint16_t(a.usDefects1 & 7);
    m_Alarm[1] = std::uint16_t(a.usDefects2 & 7);
}

bool CHostCable::OnBlock(const short* samples, DWORD dataThreadId) {
    CSpAnalog* sp = m_G.m_pSpAnalog;
    if (!sp || sp->CalcAnalogSpectr(samples, 0) < 0) {
        // Counts only blocks the analysis did not take; a failed post below is not included.
        ++m_Refused;
        return false;
    }
    tagAnalogResults r{};
    sp->GetAnalogResult(r, nullptr, nullptr, nullptr);
    // Kinds 9 and 10 do not reach the tank, and their records go out as zeros.
    if (m_G.m_pAnalogTank && m_Kind <= 8) {
        if (m_Kind == 8)
            m_G.m_pAnalogTank->NewDataD(&r);
        else
            m_G.m_pAnalogTank->NewDataNE(&r);
    }
    const int size = CDataA::ARecordSize0(m_Kind);
    // The buffer has the record size of this kind, so the struct copied into it must not be larger
    // than that.
    BYTE* block = CDataThreadA::NewAnalogBlock(std::size_t(size));
    // The data thread numbers the record itself.
    if (m_Kind == 6) {
        tagASecN rec{0, r.fLevel};
        std::memcpy(block, &rec, sizeof rec);
    } else if (m_Kind == 7) {
        tagASecE rec{};
        rec.usAlarm1 = m_Alarm[0];
        rec.usAlarm2 = m_Alarm[1];
        rec.fLevel = r.fLevel;
        std::memcpy(block, &rec, sizeof rec);
    } else if (m_Kind == 8) {
        tagASecD rec{0, r.fFreq, r.fAtten, r.fProtect};
        std::memcpy(block, &rec, sizeof rec);
    } else {
        std::memset(block, 0, std::size_t(size));
    }
    // A successful post hands the block to the data thread. If it fails, nobody else will free the
    // block, so it is released here.
    if (!PostThreadMessage(dataThreadId, WM_DATATHREAD_ANALOG, 0, reinterpret_cast<LPARAM>(block))) {
        CDataThreadA::FreeAnalogBlock(block);
        return false;
    }
    return true;
}

// Without a tank the caller gets the empty bounds, not an error.
void CHostCable::TankMinMax(float& min, float& max) const {
    min = A_EMPTY_MIN;
    max = A_EMPTY_MAX;
    if (!m_G.m_pAnalogTank)
        return;
    if (m_Kind == 8)
        m_G.m_pAnalogTank->GetA_D_MinMax(nullptr, nullptr, &min, &max, nullptr, nullptr);
    else
        m_G.m_pAnalogTank->GetA_N_MinMax(&min, &max);
}

} // namespace q5host
