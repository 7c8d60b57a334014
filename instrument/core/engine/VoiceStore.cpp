/*
 * Gives the voice-channel windows one object that computes spectra, keeps one-second snapshots and
 * keeps short speech-quality results. Calculations pass straight to the owned CSpectrC, and
 * snapshots go through the CMemoFile record files. The short results live in a mapped file with a
 * 4-byte count followed by fixed-size records, through one view for writing and another for
 * reading; the mode byte picks which view the getters use. InitSaving must precede the Save
 * methods, and LoadSavedSpectr opens a stored session.
 */
#include "VoiceStore.h"

#include "CL.h"
#include "SpectrC.h"
#include "StorageFault.h"

#include <platform/codepage.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kShortSize = int(sizeof(tagP862_SHORTRESULT));
[[maybe_unused]] constexpr const char16_t* kWriteMapping = u"SpectrSgnMapping_12";
constexpr const char16_t* kReadMapping = u"SpectrSgnMapping_13";

CString WithBackslash(LPCTSTR folder) {
    CString path(folder ? folder : _T(""));
    if (path.IsEmpty() || path[path.GetLength() - 1] != _T('\\'))
        path += _T("\\");
    return path;
}

} // namespace

// A result of 1 can also mean that the copy succeeded and only the deletion failed, leaving both
// files in place. An existing target is overwritten.
int CopyThenDeleteFile(LPCTSTR source, LPCTSTR target) {
    if (!source || !target || !::CopyFile(source, target, FALSE))
        return 1;
    return ::DeleteFile(source) ? 0 : 1;
}

double WideTextToDouble(LPCTSTR text) {
    if (!text)
        return 0.0;
    const std::string narrow = q5::ToCp1251(std::u16string_view(text));
    return std::strtod(narrow.c_str(), nullptr);
}

CSpectrSgn::CSpectrSgn(int points) : CMemoFile(kRecordSize, 1), m_iPoints(points) {
    m_pSpectr = new (std::nothrow) CSpectrC;
    CL::_CHECK_MEM(m_pSpectr, SPECTRSGN_MEM_BASE + 1);
}

CSpectrSgn::~CSpectrSgn() {
    // Both views are released here directly, since virtual calls from the base destructor no
    // longer reach this class's CloseStatic and CloseDynamic.
    UnmapView862SavedST();
    UnmapView862Storage();
    delete m_pSpectr;
    m_pSpectr = nullptr;
}

void CSpectrSgn::CloseStatic() {
    CMemoFile::CloseStatic();
    UnmapView862SavedST();
}

void CSpectrSgn::CloseDynamic() {
    CMemoFile::CloseDynamic();
    UnmapView862Storage();
}

void CSpectrSgn::UnmapView862Storage() {
    if (m_p862Write && !::UnmapViewOfFile(m_p862Write))
        CL::MyFormatMessage(::GetLastError(), u"UnmapView");
    m_p862Write = nullptr;
    m_i862WriteCount = 0;
    m_dw862WriteSize = 0;
}

void CSpectrSgn::UnmapView862SavedST() {
    if (m_p862Read && !::UnmapViewOfFile(m_p862Read))
        CL::MyFormatMessage(::GetLastError(), u"UnmapView");
    m_p862Read = nullptr;
    m_i862ReadCount = 0;
}

void CSpectrSgn::InitCalc(short points, double refFreq, double refLevel) {
    m_pSpectr->InitCalcSpectr(points, refFreq, refLevel);
}

double* CSpectrSgn::CalcSpectr(const short* samples) { return m_pSpectr->CalcSpectr(samples); }

short CSpectrSgn::GetResult(tegE1VFCResult& result, short kind) { return m_pSpectr->GetResult(kind, result); }

short CSpectrSgn::GetSpectr(short band, double& step, double* out, short max) {
    return m_pSpectr->GetSpectr(band, step, out, max);
}

int CSpectrSgn::GetMTTS(double* relResponse, double* toneSN) { return m_pSpectr->GetMTTS(relResponse, toneSN); }

void CSpectrSgn::SignalStrParam(short kind, tegE1VFCResult result, CString& out) {
    out.Empty();
    if (kind < 0)
        return;
    constexpr double kMissing = -99999;
    if (kind == 3 || kind == 4)
        out.AppendFormat(u"Частота,Гц=%3.1f   ", result.Freq);
    if (kind == 4) {
        out.AppendFormat(u"Частота2,Гц=%3.1f   ", result.Freq2);
        return;
    }
    if (result.Level != kMissing)
        out.AppendFormat(u"Сигнал,дБм0=%3.1f   ", result.Level);
    if (kind == 3)
        return;
    // Format replaces the line where the others append, so kind 1 shows the level only when the
    // noise value is missing.
    if (result.Noise != kMissing && kind == 1)
        out.Format(u"Шум,дБм0=%3.1f   ", result.Noise);
    if (result.SN != kMissing && (kind == 2 || kind == 5))
        out.AppendFormat(u"Сиг/Шум,дБ=%3.1f   ", result.SN);
}

#ifndef Q5_DESKTOP
// ---- Writing side (instrument only) -------------------------------------------

bool CSpectrSgn::GetMappingForWrite862Storage(int count) {
    // Unmapping zeroes the count, so it is saved first and restored once a view exists.
    const int kept = m_i862WriteCount;
    UnmapView862Storage();
    const CString path = m_Folder + _T("P862.dat");
    auto map = [&](int records) {
        // Four bytes of count, then the records: three results of 64 bytes need 4 + 3 * 64 = 196
        // bytes.
        const DWORD size = DWORD(4 + kShortSize * records);
        DWORD fileSize = 0;
        m_p862Write =
            static_cast<BYTE*>(CL::GetFileMappingForWrite(&path, size, kWriteMapping, CL::NO_MEM_CHECK, &fileSize));
        if (m_p862Write) {
            m_dw862WriteSize = std::max(size, fileSize);
            // The count stays at the results already written; SaveSmallP862 raises it after the
            // new record is filled.
            m_i862WriteCount = kept;
        }
        return m_p862Write != nullptr;
    };
    if (map(count))
        return true;
    // The card refused the growth: a storage failure of the recording; the
    // results kept so far stay in view.
    const DWORD error = ::GetLastError();
    if (kept > 0)
        map(kept);
    CStorageFault::Report(error);
    return false;
}

void CSpectrSgn::SaveSmallP862(const BYTE* shortResult) {
    if (!shortResult || m_Folder.IsEmpty())
        return;
    const std::int32_t count = m_i862WriteCount + 1;
    if (!GetMappingForWrite862Storage(count))
        return; // the card refused: the result is not kept, the count stays
    std::memcpy(m_p862Write, &count, 4);
    // The new result goes after the ones kept: with 64-byte results the third starts at byte 4 +
    // 64 * 2 = 132.
    BYTE* record = m_p862Write + 4 + kShortSize * (count - 1);
    std::memcpy(record, shortResult, size_t(kShortSize));
    const std::int32_t none = -1;
    std::memcpy(record + offsetof(tagP862_SHORTRESULT, iSpectrRecord), &none, 4);
    m_i862WriteCount = count;
}

// Snapshot numbers start at 1, so the count is also the number of the latest snapshot. Call this
// after appending the snapshot and before saving another short result, because only the last
// record is changed.
void CSpectrSgn::SaveSmallP862RecordNumber() {
    if (!m_p862Write || m_i862WriteCount <= 0)
        return;
    const std::int32_t number = GetDynamicRecordsCount();
    BYTE* record = m_p862Write + 4 + kShortSize * (m_i862WriteCount - 1);
    std::memcpy(record + offsetof(tagP862_SHORTRESULT, iSpectrRecord), &number, 4);
}

void CSpectrSgn::InitSaving(LPCTSTR folder) {
    // Also zeroes the result count, so the new folder's results start from the first record
    // instead of continuing the previous session's.
    UnmapView862Storage();
    m_Folder = folder ? CString(folder) : CString();
    ResetRecordLengthDn(kRecordSize);
    OpenDynamic(m_Folder + _T("SpectrSgn.dat"));
}

void CSpectrSgn::SaveSpectrSignal0() {
    BYTE* live = GetRecordPtr(0, 0);
    if (!live)
        return;
    const std::int32_t number = GetDynamicRecordsCount() + 1;
    std::memcpy(live, &number, sizeof number);
    AddDynamicRecord(live);
}

#endif

void CSpectrSgn::Load862Saved(LPCTSTR folder) {
    UnmapView862SavedST();
    const CString path = WithBackslash(folder) + _T("P862.dat");
    if (CL::FileExists(path) == 0)
        return;
    DWORD fileSize = 0;
    m_p862Read = static_cast<BYTE*>(CL::GetFileMappingForView(&path, 0, kReadMapping, CL::NO_MEM_CHECK, &fileSize));
    if (!m_p862Read)
        return;
    std::int32_t count = 0;
    if (fileSize >= 4)
        std::memcpy(&count, m_p862Read, 4);
    // Only the whole records the file holds count, whatever its head says.
    const std::int32_t whole = fileSize >= 4 ? std::int32_t((fileSize - 4) / DWORD(kShortSize)) : 0;
    // With 64-byte results, a 200-byte file headed 5 holds (200 - 4) / 64 = 3 whole records, so 3
    // count. A zero or negative head leaves nothing mapped.
    m_i862ReadCount = std::min(count, whole);
    if (m_i862ReadCount <= 0)
        UnmapView862SavedST();
}

int CSpectrSgn::GetRecords862Count() {
    // No mode pointer counts as mode 0, which has no results. Mode 4 is tested first; after that
    // the lowest bit selects the live session.
    const BYTE mode = m_pMode ? *m_pMode : 0;
    if (mode == 4)
        return m_i862ReadCount;
    return (mode & 1) ? m_i862WriteCount : 0;
}

// An even mode other than 4 still gets the write view here although GetRecords862Count returns 0,
// so take the count first. The pointer is past the 4-byte head.
BYTE* CSpectrSgn::Get862Buffer() {
    return (m_pMode && *m_pMode == 4) ? Get862SavedSTBuffer() : Get862StorageBuffer();
}

// The pointer leads into the write view and dies with the next SaveSmallP862, which maps the file
// anew.
tagP862_SHORTRESULT* CSpectrSgn::GetRecord862Storage(int index) {
    if (!m_p862Write || index < 0 || index >= m_i862WriteCount)
        return nullptr;
    return reinterpret_cast<tagP862_SHORTRESULT*>(m_p862Write + 4 + kShortSize * index);
}

tagP862_SHORTRESULT* CSpectrSgn::GetRecord862SavedST(int index) {
    if (!m_p862Read || index < 0 || index >= m_i862ReadCount)
        return nullptr;
    return reinterpret_cast<tagP862_SHORTRESULT*>(m_p862Read + 4 + kShortSize * index);
}

tagP862_SHORTRESULT* CSpectrSgn::GetRecord862(int index) {
    const BYTE mode = m_pMode ? *m_pMode : 0;
    if (mode == 4)
        return GetRecord862SavedST(index);
    return (mode & 1) ? GetRecord862Storage(index) : nullptr;
}

void CSpectrSgn::LoadSavedSpectr(LPCTSTR folder) {
    // The snapshots first: opening (and closing) the record file also
    // releases the short results, which are mapped after it.
    const CString path = WithBackslash(folder);
    ResetRecordLengthSt(kRecordSize);
    if (OpenStaticCounted(path + _T("SpectrSgn.dat")) != 0)
        CMemoFile::CloseStatic();
    Load862Saved(folder);
}

tagSpectrSgnStruct* CSpectrSgn::GetStruct(int index) {
    return reinterpret_cast<tagSpectrSgnStruct*>(GetRecordPtr(index, 0));
}

short* CSpectrSgn::GetSignal(int index) {
    BYTE* p = GetRecordPtr(index, 0);
    return p ? reinterpret_cast<short*>(p + offsetof(tagSpectrSgnStruct, sSignal)) : nullptr;
}

// A missing record also gives 0, so the result alone does not tell it from second 0 of the
// session.
int CSpectrSgn::GetTimeSec(int index) {
    tagSpectrSgnStruct* p = GetStruct(index);
    return p ? p->iSec : 0;
}

SYSTEMTIME CSpectrSgn::GetSysTime(int index) {
    tagSpectrSgnStruct* p = GetStruct(index);
    SYSTEMTIME st{};
    if (p)
        std::memcpy(&st, &p->st, sizeof st);
    return st;
}

short CSpectrSgn::GetCAS(int index) {
    tagSpectrSgnStruct* p = GetStruct(index);
    return p ? p->sCAS : short(-1);
}
