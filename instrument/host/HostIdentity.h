// The stand-in's imitation of the measuring module's identity: the record an
// imitated module reports (non-zero serial numbers, the cable-analysis option,
// the standard coefficients and a calibration date), the central state
// pointed at its coefficients, the identity file "MetReg.ini" written into
// the instrument folder at start, and the calibration report on request.
#pragma once

#include "CL.h"
#include "Globals.h"
#include "ModuleIdentity.h"

#include <platform/base.h>

namespace q5host {

// The identity of the imitated module.
tagQ5Data ImitationIdentity();

class CHostIdentity {
public:
    CHostIdentity() : m_Data(ImitationIdentity()) {}
    CHostIdentity(const CHostIdentity&) = delete;
    CHostIdentity& operator=(const CHostIdentity&) = delete;

    // Points the central state at the record's coefficients and writes the
    // identity file when the card holding the instrument folder is there (a
    // missing card is not created here: the recording reports it).
    bool Install(CGlobals& g, LPCTSTR card);
    void Uninstall(CGlobals& g) {
        if (g.m_pPromCoff == &m_Data.coff) g.m_pPromCoff = nullptr;
    }
    // The calibration report of the imitated module (boxes tell the user).
    void WriteReport() const { ToFileReportCalibr(&m_Data); }

    const tagQ5Data& Data() const { return m_Data; }

private:
    tagQ5Data m_Data;
};

} // namespace q5host
