#include "MTJ.h"

#include "Globals.h"

#include <cstring>

namespace {
template <class T> T HeaderAt(const BYTE* header, std::size_t offset) {
    T v{};
    if (header)
        std::memcpy(&v, header + offset, sizeof v);
    return v;
}
} // namespace

CMTJ::CMTJ() : CMemoFile(mtj::kRecordBytes, mtj::kHeaderWords) {}

CMTJ::~CMTJ() = default;

unsigned CMTJ::ArrayFreq(unsigned list, unsigned* out) { return jtlists::Frequencies(list, out); }

bool CMTJ::LiveMode() const { return m_pGlobals && (m_pGlobals->m_Mode & 1) != 0; }

bool CMTJ::StoredMode() const { return m_pGlobals && m_pGlobals->m_Mode == 4; }

int CMTJ::MTJCanal() const { return LiveMode() ? m_nCanal : StoredMode() ? m_nCanalSt : 0; }

tagDATA_MTJ* CMTJ::GetDATA_MTJ() const { return LiveMode() ? m_pLive : StoredMode() ? m_pStored : nullptr; }

unsigned CMTJ::MTJPointCount() const {
    if (LiveMode())
        return m_nCurrent >= 0 ? unsigned(m_nCurrent) + 1 : 0;
    if (StoredMode())
        return m_pStored ? m_uStoredCount : 0;
    return 0;
}

void CMTJ::GetMTJHeaderParam0(short& speed, short& errors, short& seconds) const {
    const BYTE* h = m_pStored ? m_pViewSt : nullptr;
    errors = HeaderAt<short>(h, 6);
    seconds = HeaderAt<short>(h, 8);
    speed = HeaderAt<short>(h, 10);
}

void CMTJ::GetMTJHeaderParam46(short& speed, short& errors, short& seconds) const {
    const BYTE* h = m_pStored ? m_pViewSt : nullptr;
    errors = HeaderAt<short>(h, 12);
    seconds = HeaderAt<short>(h, 14);
    speed = HeaderAt<short>(h, 16);
}

void CMTJ::GetMTJHeaderParamDn(short& speed, short& errors, short& seconds) const {
    errors = HeaderAt<short>(m_pHeader, 12);
    seconds = HeaderAt<short>(m_pHeader, 14);
    speed = HeaderAt<short>(m_pHeader, 16);
}

void CMTJ::GetMTJHeaderParamSt(short& speed, short& errors, short& seconds) const {
    if (m_bDataVers < mtj::kCurrentLayoutVersion)
        GetMTJHeaderParam0(speed, errors, seconds);
    else
        GetMTJHeaderParam46(speed, errors, seconds);
}

void CMTJ::GetMTJHeaderParam(short& speed, short& errors, short& seconds) const {
    if (StoredMode())
        GetMTJHeaderParamSt(speed, errors, seconds);
    else if (LiveMode())
        GetMTJHeaderParamDn(speed, errors, seconds);
    else
        speed = errors = seconds = 0;
}
