/*
 * Remembers which folds are open in each part. Ensure sizes one state and one member list per
 * entry and hands them out blank, so the caller sets the flags and lists through the returned
 * reference. UnfoldAll and ToggleFold then change a head's nShown and that of its listed members
 * together, and IsHiddenMember reads it back. A bad part number is ignored, except in Ensure,
 * where at() throws.
 */
#include "PartStates.h"
using std::size_t;

void CPartStates::SetPartCount(int nParts) {
    m_aParts.assign(size_t(nParts > 0 ? nParts : 0), CPartState{});
}

CPartState& CPartStates::Ensure(int part, int nEntries) {
    CPartState& s = m_aParts.at(size_t(part));
    if (!s.bMade || s.aStates.size() != size_t(nEntries)) {
        s.aStates.assign(size_t(nEntries), EntryState{});
        s.aFolds.assign(size_t(nEntries), {});
        s.bMade = true;
    }
    return s;
}

CPartState* CPartStates::Find(int part) {
    if (part < 0 || size_t(part) >= m_aParts.size() || !m_aParts[size_t(part)].bMade)
        return nullptr;
    return &m_aParts[size_t(part)];
}

void CPartStates::ResetPartState(int part) {
    if (part >= 0 && size_t(part) < m_aParts.size())
        m_aParts[size_t(part)] = CPartState{};
}

void CPartStates::UnfoldAll(int part) {
    CPartState* s = Find(part);
    if (!s)
        return;
    for (size_t e = 0; e < s->aStates.size(); ++e) {
        EntryState& head = s->aStates[e];
        // nShown is also 0 for entries that are no fold, so the flag has to be tested too.
        if ((head.nFlags & FOLD_HEAD) && head.nShown == 0) {
            head.nShown = 1;
            for (int m : s->aFolds[e])
                s->aStates[size_t(m)].nShown = MEMBER_SHOWN;
        }
    }
}

void CPartStates::ToggleFold(int part, int e) {
    CPartState* s = Find(part);
    if (!s || e < 0 || size_t(e) >= s->aStates.size())
        return;
    EntryState& head = s->aStates[size_t(e)];
    head.nShown = head.nShown == 0 ? 1 : 0;
    // Member numbers index aStates unchecked, so a list may hold only entries of this part.
    for (int m : s->aFolds[size_t(e)])
        s->aStates[size_t(m)].nShown = head.nShown ? MEMBER_SHOWN : 0;
}

bool CPartStates::IsHiddenMember(int part, int e) const {
    if (part < 0 || size_t(part) >= m_aParts.size())
        return false;
    const CPartState& s = m_aParts[size_t(part)];
    if (e < 0 || size_t(e) >= s.aStates.size())
        return false;
    return (s.aStates[size_t(e)].nFlags & FOLD_MEMBER) && s.aStates[size_t(e)].nShown == 0;
}
