/*
 * Answers from the mode bits whether the reflectogram can open, checking bit 4 first.
 */
#include "HostRefl.h"

namespace q5host {

bool ReflIsPossible(CGlobals& g) {
    if (g.m_Mode & 4)
        return g.m_pSource && g.m_pSource->IsSavedA_R();
    return (g.m_Mode & 1) && g.m_pGeneralReg && g.IsRegA_R();
}

} // namespace q5host
