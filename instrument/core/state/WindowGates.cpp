// The gates that tell the window library which measurement window may open
// in the present state.
#include "Globals.h"

#include "MainSource.h"
#include "MemoFile.h"
#include "SpAnalog.h"
#include "VoiceStore.h"
#include "StopFrame.h"

namespace {

// Kinds 6 to 10 count as analogue. The 255 that OwnerSavedKind gives for a session without records
// lies outside the range, so such a session passes this test and is left to the later ones.
bool Analog(BYTE kind) {
    return kind >= 6 && kind <= 10;
}
bool OneOf(BYTE kind, std::initializer_list<BYTE> kinds) {
    for (BYTE k : kinds)
        if (k == kind) return true;
    return false;
}

// A null file counts as empty, so a gate can ask for records without testing the pointer first.
int RecordsOf(CMemoFile* file) {
    return file ? file->GetRecordsCount() : 0;
}

int RecordsOf(CSpAnalog* store) {
    return store ? store->GetRecordsCount() : 0;
}

} // namespace

// Uses m_pModeOwner and its m_pSource untested, so both must be set. The gates ask for this kind
// only when OwnerStored() holds; a live owner is judged by OwnerKind() instead.
BYTE CGlobals::OwnerSavedKind() const {
    // The registration kind of the owner's loaded session: byte 4 of its
    // first two-channel record, or the analogue kind when that byte is 255.
    CMainSource* source = m_pModeOwner->m_pSource;
    const tagTwoCanalData* first = source->GetTwoCanalDataByReg();
    // Two different meanings of 255 meet here: as the return value it says that nothing is loaded,
    // while in bReg it marks a record whose kind has to come from GetAnalogKind.
    if (!first || source->GetTwoCanalDataCountByReg() == 0) return 255;
    return first->bReg == 255 ? BYTE(source->GetAnalogKind()) : first->bReg;
}

// ---- First group: false on any listed condition ---------------------------------

bool CGlobals::ViewCycleIsPossible() {
    // m_Recording is not a plain flag: 1 closes this gate, while 2 and above let it go on to the
    // tests below. TableIsPossible and ProcessIsPossible need at least 2 for a live session.
    if (Kind() == 2 || m_FTDIOpen == 0 || m_Recording == 1) return false;
    if (OwnerStored() && Analog(OwnerSavedKind())) return false;
    if (OwnerLive() && Analog(OwnerKind())) return false;
    return m_pSource->bViewCycleIsPossible(-9);
}

bool CGlobals::TestABCDIsPossible() {
    // Here the set-up lock closes the gate whether or not a recording runs. The dialog gates
    // further down heed it only while m_Recording is 0.
    if (Kind() == 2 || m_FTDIOpen == 0 || m_Recording == 1 || m_SetupLocked != 0) return false;
    if (OwnerStored() && Analog(OwnerSavedKind())) return false;
    if (OwnerLive() && Analog(OwnerKind())) return false;
    // The second argument is true only when a recording runs and the owner holds a stop frame at
    // the same time.
    return m_pSource->bTestABCDIsPossible(true, m_Recording != 0 && OwnerHeld(), -9);
}

bool CGlobals::TestSISAIsPossible() {
    if (Kind() == 2 || m_FTDIOpen == 0 || m_Recording == 1 || m_SetupLocked != 0) return false;
    if (OwnerStored() && Analog(OwnerSavedKind())) return false;
    if (OwnerLive() && Analog(OwnerKind())) return false;
    return m_pSource->bTestSISAIsPossible(true, m_Recording != 0 && OwnerHeld(), -9);
}

bool CGlobals::PlugDlgIsPossible() {
    const BYTE k = Kind();
    // Kind 7 is missing from the refused analogue kinds on purpose of the table: at kind 7 with
    // m_Recording 2 the dialog still opens. Kinds 4 and 5 are refused only during a recording, and
    // the lock counts only outside one.
    return !(m_Recording == 1 || OwnerHeld() || OneOf(k, {6, 8, 9, 10}) ||
             (OneOf(k, {4, 5}) && m_Recording != 0) || (m_SetupLocked != 0 && m_Recording == 0) ||
             OwnerStored());
}

bool CGlobals::MPDlgIsPossible() {
    const BYTE k = Kind();
    // Unlike the plug-in gate, this one refuses kind 2 but has no test for kinds 4 and 5, so kind
    // 4 with m_Recording 2 opens this dialog and not the other.
    return !(m_Recording == 1 || OwnerHeld() || OneOf(k, {6, 8, 9, 10}) || k == 2 ||
             (m_SetupLocked != 0 && m_Recording == 0) || OwnerStored());
}

bool CGlobals::SendErrorsDlgIsPossible() {
    const BYTE k = Kind();
    return !(m_Recording == 1 || OwnerHeld() || OneOf(k, {6, 8, 9, 10}) || OneOf(k, {2, 3}) ||
             (OneOf(k, {4, 5}) && m_Recording != 0) || (m_SetupLocked != 0 && m_Recording == 0) ||
             OwnerStored());
}

bool CGlobals::DistortionIsPossible() {
    const BYTE k = Kind();
    // Kinds 3 and 7 are refused here although the plug-in gate admits them; kind 2 passes.
    return !(m_Recording == 1 || OwnerHeld() || OneOf(k, {3, 6, 7, 8, 9, 10}) ||
             (OneOf(k, {4, 5}) && m_Recording != 0) || (m_SetupLocked != 0 && m_Recording == 0) ||
             OwnerStored());
}

// ---- Second group: the first step that applies answers ---------------------------

bool CGlobals::ImpulsIsPossible() {
    if (m_Recording == 1) return false;
    const bool live = OwnerLive(), stored = OwnerStored();
    const BYTE k0 = OwnerKind();
    // Kind 9 must be answered before the general analogue tests below, which would refuse it. The
    // same order holds for the stored case, where the cable store's record count decides.
    if (live && k0 == 9) return m_FTDIOpen != 0;
    const BYTE saved = stored ? OwnerSavedKind() : 255;
    if (stored && saved == 9) return RecordsOf(m_pSpAnalog) > 0;
    if (stored && Analog(saved)) return false;
    // Of the live analogue kinds, 7 alone gets past this line, and only while m_Recording is 0.
    if (live && Analog(k0) && !(k0 == 7 && m_Recording == 0)) return false;
    if (live && OwnerHeld() && !m_pModeOwner->m_pStopFrame->PulseExists()) return false;
    if (stored && NoStoredFolder()) return false;
    if (m_Mode == 4) return RecordsOf(m_pPulseFile) > 0;
    // Reached by sessions not in mode 4: mode 12, a closed link or channel usage 1 each close the
    // gate.
    return m_Mode != 12 && m_FTDIOpen != 0 && Canals() != 1;
}

bool CGlobals::JitterIsPossible() {
    if (m_Recording == 1) return false;
    const bool live = OwnerLive(), stored = OwnerStored();
    const BYTE k0 = OwnerKind();
    // Has to precede the next line, which would open the window for an analogue kind as soon as
    // the link is open. A held frame with a pulse in it closes it instead.
    if (live && Analog(k0) && OwnerHeld() && m_FTDIOpen != 0 && m_pModeOwner->m_pStopFrame->PulseExists())
        return false;
    if (live && Analog(k0)) return m_FTDIOpen != 0;
    if (stored && Analog(OwnerSavedKind())) return RecordsOf(m_pSpAnalog) > 0;
    if (!stored && (Kind() == 2 || m_FTDIOpen == 0)) return false;
    if (stored && NoStoredFolder()) return false;
    if (m_Mode == 4) return RecordsOf(m_pJitterFile) > 0;
    return m_Mode != 12;
}

bool CGlobals::SinMicDynIsPossible() {
    if (m_Recording == 1) return false;
    const bool live = OwnerLive(), stored = OwnerStored();
    if (stored && Analog(OwnerSavedKind())) return false;
    if (live && Analog(OwnerKind())) return false;
    if (stored && NoStoredFolder()) return false;
    const tagCanalData* cd = m_pSource->m_CanalData;
    auto onAndFramed = [](const tagCanalData& c) { return c.usON != 0 && c.usCycleStr != 0; };
    // One usable channel is enough. Channel B is looked at only when the usage is not 2, since
    // under usage 2 it merely repeats A.
    const bool channelOk = onAndFramed(cd[0]) || (Canals() != 2 && onAndFramed(cd[1]));
    const bool v = live && channelOk && (m_SetupLocked == 0 || m_Recording != 0);
    // The owner's mode is tested, not this object's. In mode 4 the live answer v is dropped and
    // the stored records decide.
    if (m_pModeOwner->m_Mode != 4) return v;
    // A stored session: its snapshots or its short speech-quality results.
    return RecordsOf(m_pSpectrSgn) > 0 || (m_pSpectrSgn && m_pSpectrSgn->GetRecords862Count() > 0);
}

bool CGlobals::TableIsPossible() {
    const bool live = OwnerLive(), stored = OwnerStored();
    if (stored && Analog(OwnerSavedKind())) return false;
    if (live && Analog(OwnerKind())) return false;
    // A stored session skips this test because Kind() speaks of the present set-up; its own kind
    // was judged above.
    if (!stored && OneOf(Kind(), {2, 4, 5})) return false;
    if (stored) {
        if (m_pSource->IsSavedJT()) return false;
        return !m_SessionFolder.IsEmpty() || !m_ArchiveFolders.IsEmpty();
    }
    // A live table needs a recording past its start and a view pointer for both channels.
    return m_Recording >= 2 && m_pSource->CheckViewPointer(0, 5) && m_pSource->CheckViewPointer(1, 5);
}

bool CGlobals::ProcessIsPossible() {
    const bool live = OwnerLive(), stored = OwnerStored();
    const BYTE saved = stored ? OwnerSavedKind() : 255;
    // Only kinds 9 and 10 are refused here, where the table gate refuses all of 6 to 10. Kinds 6,
    // 7 and 8 go on to the folder or view-pointer tests.
    if (stored && saved == 9) return false;
    if (live && OwnerKind() == 9) return false;
    if (stored && saved == 10) return false;
    if (live && OwnerKind() == 10) return false;
    if (!stored && OneOf(Kind(), {2, 4, 5})) return false;
    if (stored) {
        if (m_pSource->IsSavedJT()) return false;
        return !m_SessionFolder.IsEmpty() || !m_ArchiveFolders.IsEmpty();
    }
    return m_Recording >= 2 && m_pSource->CheckViewPointerS(0) && m_pSource->CheckViewPointerS(1);
}
