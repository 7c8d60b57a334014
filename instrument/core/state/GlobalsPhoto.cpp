// CGlobals: snapshots of the live voice-channel and cable results, the cells
// of the P.862 result table, the date-time texts of the window headers and
// the battery messages.
#include "Globals.h"

#include "CL.h"
#include "DataD.h"
#include "LF.h"
#include "MainSource.h"
#include "MemoFile.h"
#include "PM_pesq.h"
#include "SpAnalog.h"
#include "VoiceStore.h"
#include "StopFrame.h"

#include <platform/codepage.h>
#include <platform/ui.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Bytes 32 to 43 of the result hold the reference name. Get862Record reads it there and
// P862RefNameToResult writes it, so the two constants must keep serving both.
constexpr std::size_t kRefAt = 32;
constexpr std::size_t kRefBytes = 12;
[[maybe_unused]] constexpr BYTE kBatterySource = 35;

// The copy lets a value be read at any offset whatever its alignment. Nothing checks the offset,
// so callers must stay inside the record.
template <class T> T At(const void* p, std::size_t offset) {
    T v{};
    std::memcpy(&v, static_cast<const BYTE*>(p) + offset, sizeof v);
    return v;
}

CString FromCp1251(const char* text, std::size_t length) {
    const std::u16string w = q5::FromCp1251(std::string_view(text, length));
    // Built from a C string, so a zero inside the text ends it there.
    return CString(w.c_str());
}

// A start time as local calendar time (the zone's own daylight rule) plus
// seconds.
CTime StartPlus(const SYSTEMTIME* start, int seconds) {
    // Without a start time the seconds are counted from the present moment.
    const CTime t = start ? CTime(*start, -1) : CTime::GetCurrentTime();
    return t + CTimeSpan(seconds);
}

} // namespace

// ---- P.862 rows ---------------------------------------------------------------------

void CGlobals::Get862Record(const tagP862_SHORTRESULT* result, CArray<CString, CString>& row) {
    if (!result)
        return;
    // One byte longer than the field and zeroed, so even a name that fills all 12 bytes is
    // terminated.
    char name[kRefBytes + 1] = {};
    std::memcpy(name, reinterpret_cast<const BYTE*>(result) + kRefAt, kRefBytes);
    CString cell;
    // A zero in the last byte marks a shorter name, which is padded on the left to 12 characters:
    // "abc" gets nine spaces before it.
    if (name[kRefBytes - 1] == 0) {
        cell = FromCp1251(name, std::strlen(name));
        while (cell.GetLength() < int(kRefBytes))
            cell = _T(" ") + cell;
    } else {
        cell = FromCp1251(name, kRefBytes);
    }
    row.Add(cell);
    cell.Format(_T(" %5.3f"), double(At<float>(result, 0)));
    row.Add(cell);
    cell.Format(_T(" %5.3f"), double(At<float>(result, 4)));
    row.Add(cell);
    for (std::size_t at : {std::size_t(8), std::size_t(12)}) {
        const float v = At<float>(result, at);
        // Keeps the column at 7 characters: a space and "999.99" fill it, while 1000.00 would need
        // one more.
        if (v >= 1000.0f)
            cell = _T(">999.99");
        else
            cell.Format(_T(" %6.2f"), double(v));
        row.Add(cell);
    }
    // The float at offset 16 is passed over; the row goes on from 12 to 20.
    cell.Format(_T(" %6.3f"), double(At<float>(result, 20)));
    row.Add(cell);
    cell.Format(_T(" %6.3f"), double(At<float>(result, 24)));
    row.Add(cell);
}

void CGlobals::GetAdd862Record(const tagP862_SHORTRESULT* result, CArray<CString, CString>& row, BYTE flags) {
    if (!result)
        return;
    const int second = At<std::int32_t>(result, 28);
    BYTE channel = 0;
    WORD timeSlot = 0;
    GetCanalNumberAndTS(second, channel, timeSlot, nullptr);
    // The owner's mode decides here, not this object's own. If the start chosen is null, StartPlus
    // counts from the clock instead.
    const SYSTEMTIME* start =
        (m_pModeOwner && (m_pModeOwner->m_Mode & 4)) ? m_pStoredStart : m_pLiveStart;
    const CTime when = StartPlus(start, second);
    CString cell;
    // Cells go in by the order of these blocks, not of the bits: channel and slot, the two
    // date-time cells, then the codes. Column headings must follow the same order.
    if (flags & 0x04) {
        cell.Format(_T(" %c "), TCHAR(_T('A') + channel));
        row.Add(cell);
        // Bit 0x08 has an effect only together with 0x04.
        if (flags & 0x08)
            row.Add(CString(_T("КИ")));
        cell.Format(_T("%2d "), int(timeSlot));
        row.Add(cell);
    }
    if (flags & 0x01) {
        CL::PMDateTimeFormatC(&when, cell, 1);
        row.Add(cell);
    }
    if (flags & 0x02) {
        CL::PMDateTimeFormatC(&when, cell, 2);
        row.Add(cell);
    }
    if (flags & 0x10) {
        // The four bytes go into a zeroed buffer of five, so a code that uses all four still ends
        // properly.
        const auto code = [result](std::size_t at) {
            char c[5] = {};
            std::memcpy(c, reinterpret_cast<const BYTE*>(result) + at, 4);
            return FromCp1251(c, std::strlen(c));
        };
        cell.Format(_T("  %s"), LPCTSTR(code(44)));
        row.Add(cell);
        cell.Format(_T(" %s"), LPCTSTR(code(48)));
        row.Add(cell);
        // The factor is one part in 8000: a stored 12000 shows as 1.5.
        cell.Format(_T(" %4.1fc"), At<std::int32_t>(result, 52) * 0.000125);
        row.Add(cell);
    }
}

// ---- Date-time texts ---------------------------------------------------------------------

void CGlobals::GetDateTimeForStatic(CString& out) {
    CTime t = CTime::GetCurrentTime();
#ifndef Q5_DESKTOP
    const bool held = m_pModeOwner && OwnerHeld() && m_pStopFrame && m_pStopFrame->SysTimeStopFrame();
#else
    const bool held = false;
#endif
    // A held stop frame comes first, then the running recording, and otherwise the clock stays.
    // held is true only if the frame's time exists, so the pointer can be used here.
    if (held)
        t = CTime(*m_pStopFrame->SysTimeStopFrame(), -1);
    else if (m_Recording != 0 && Kind() != 4 && Kind() != 5 && m_pLiveStart)
        t = StartPlus(m_pLiveStart, m_LiveSec - 1);
    // The time shown is one less than m_LiveSec, so a value of 1 gives the start time itself.
    CL::PMDateTimeFormatC(&t, out, 0);
    if (held)
        CDataD::AddStopSymbol(out);
}

void CGlobals::SetDateTimeToStatic(CStatic& control, const CString* prefix) {
    CString text;
    GetDateTimeForStatic(text);
    if (prefix)
        text = *prefix + text;
    control.SetWindowText(text);
    // FALSE leaves the background unerased, which keeps a text that changes often from flickering.
    control.InvalidateRect(nullptr, FALSE);
}

namespace {
// Whether the header shows a chosen record's time instead of the clock.
bool UseRecord(bool ownerLive, bool held, int count, int record) {
    // For a live owner record 0 does not count as a choice and the display must be held; for a
    // stored owner record 0 is already a valid choice.
    if (ownerLive)
        return held && count > 0 && record > 0;
    return count > 0 && record >= 0;
}
} // namespace

bool CGlobals::RecordTimeChosen(int count) {
    if (!m_pModeOwner)
        return false;
#ifdef Q5_DESKTOP
    return OwnerStored() && UseRecord(false, false, count, m_SelRecord);
#else
    return UseRecord(OwnerLive(), OwnerHeld(), count, m_SelRecord);
#endif
}

void CGlobals::GetSMDDateTimeText(CString& out) {
    // Written first, so the text is complete even if no record is chosen below.
    GetDateTimeForStatic(out);
    const int count = m_pSpectrSgn ? m_pSpectrSgn->GetRecordsCount() : 0;
    // A missing m_pSpectrSgn gives a count of 0, for which RecordTimeChosen is false, so the
    // pointer is used below only when it exists.
    if (!RecordTimeChosen(count))
        return;
    // A record that does not exist gives the zero time, as in the cable windows.
    const SYSTEMTIME st = m_pSpectrSgn->GetSysTime(m_SelRecord);
    CL::PMDateTimeFormat(&st, out, 2);
}

void CGlobals::GetAnalogDateTimeText(CString& out) {
    GetDateTimeForStatic(out);
    const int count = m_pSpAnalog ? m_pSpAnalog->GetRecordsCount() : 0;
    if (!RecordTimeChosen(count))
        return;
    SYSTEMTIME st{};
    // The record's time starts at its byte 4. If the record is missing, st stays zero and that is
    // what gets formatted.
    if (const tagSpectrAStruct* rec = m_pSpAnalog->GetStruct(m_SelRecord))
        std::memcpy(&st, reinterpret_cast<const BYTE*>(rec) + 4, sizeof st);
    CL::PMDateTimeFormat(&st, out, 2);
}

#ifndef Q5_DESKTOP
// ---- Snapshots ---------------------------------------------------------------------------

void CGlobals::PhotoSpecrtSgn() {
    if (m_LiveFolder.IsEmpty())
        return;
    // The second is noted even when there is no m_pSpectrSgn to save into.
    m_PhotoSec = m_pStopFrame ? m_pStopFrame->StopFrameSec() : 0;
    if (m_pSpectrSgn)
        m_pSpectrSgn->SaveSpectrSignal0();
}

void CGlobals::PhotoSpecrtASgn() {
    if (m_LiveFolder.IsEmpty())
        return;
    m_PhotoSec = m_pStopFrame ? m_pStopFrame->StopFrameSec() : 0;
    BYTE* result = nullptr;
    // m_PhotoSec has already changed by this point, so it moves on even if the frame has no analog
    // data.
    if (!m_pStopFrame || !m_pSpAnalog || !m_pStopFrame->GetAnalogData(&result) || !result)
        return;
    m_pSpAnalog->SaveSpectrA(result, m_pStopFrame->StopFrameSec(), m_pStopFrame->SysTimeStopFrame());
}

// The chosen reference's name (entry byte 19 of the live two-channel set-up
// of the list), at most 11 characters of the system's code page, into bytes
// 32 onward of the result; no terminator, the other bytes kept.
void CGlobals::P862RefNameToResult(int memCode) {
    // The list is read again for each photo, since the index below is looked up in it.
    CPM_pesq::ReadP862File(m_P862Files);
    const int i = reinterpret_cast<const BYTE*>(&m_pSource->m_TwoCanalData)[19];
    // An index beyond the list gives an empty name, and then no byte of the result is changed.
    const CString name = i < m_P862Files.GetSize() ? m_P862Files[i] : CString();
    const std::string bytes = q5::ToCp1251(std::u16string_view(name.GetString(), std::size_t(name.GetLength())));
    char* buffer = new (std::nothrow) char[kRefBytes];
    CL::_CHECK_MEM(buffer, memCode);
    // At most 11 bytes are written, so byte 43, by which Get862Record tells a short name, is not
    // touched here.
    const std::size_t n = std::min<std::size_t>(bytes.size(), kRefBytes - 1);
    std::memcpy(buffer, bytes.data(), n);
    std::memcpy(static_cast<BYTE*>(m_pP862Result) + kRefAt, buffer, n);
    delete[] buffer;
}

void CGlobals::MakePhotoP862() {
    if (!m_pP862Result)
        return;
    // Held to the end of the method, so the header, the name and both saves are done under one
    // lock.
    CSingleLock lock(&m_Lock, TRUE);
    const int second = At<std::int32_t>(m_pP862Result, 28);
    SYSTEMTIME t{};
    StartPlus(m_pLiveStart, second).GetAsSystemTime(t);
    // The header gets the second and time of the P.862 result, so that the signal saved below is
    // dated by the result and not by the moment of the stop.
    if (tagStopFrameSignalHeader* head = m_pStopFrame ? m_pStopFrame->GetSignalHeaderPtr() : nullptr) {
        head->iSec = second;
        head->st = t;
        head->usCanals = m_pHostState ? std::uint16_t(*reinterpret_cast<const BYTE*>(m_pHostState)) : 0;
    }
    P862RefNameToResult(35012);
    if (m_pSpectrSgn) {
        m_pSpectrSgn->SaveSpectrSignal0();
        m_pSpectrSgn->SaveSmallP862RecordNumber();
    }
    // HidePhotoP862 compares with this value to tell whether the present result has been
    // photographed.
    m_P862PhotoSec = second;
}

void CGlobals::MakeSmallPhotoP862() {
    if (!m_pP862Result || !CPM_pesq::CheckP862ResultHeader(static_cast<const tagP862_RESULT*>(m_pP862Result)))
        return;
    // The buffer itself is passed to SaveSmallP862, so the name has to be in it before that call.
    P862RefNameToResult(35013);
    if (m_pSpectrSgn)
        m_pSpectrSgn->SaveSmallP862(static_cast<const BYTE*>(m_pP862Result));
}

int CGlobals::HidePhotoP862() {
    if (m_Recording != 2 || !m_pP862Result ||
        !CPM_pesq::CheckP862ResultHeader(static_cast<const tagP862_RESULT*>(m_pP862Result)))
        return 1;
    // Returns 1 to hide and 0 to show. After a photo of second 40 the result of 40 gives 1, and a
    // new one of 41 gives 0.
    return At<std::int32_t>(m_pP862Result, 28) != m_P862PhotoSec ? 0 : 1;
}

void CGlobals::ClearP862Buf() {
    // Clears the first 128 bytes, which include the second at 28 and the name at 32.
    if (m_pP862Result)
        std::memset(m_pP862Result, 0, 128);
}

// ---- Battery messages ----------------------------------------------------------------------

void CGlobals::BatteryMessage1(DWORD number, BYTE kind, int value) {
    // The caller's value counts for 1041 alone; for other numbers the charge of the last power
    // frame replaces it.
    if (number != 1041)
        value = int(m_PowerTank.GetPowerFrameLast()->usCharge);
    CLF::LFMessage1(nullptr, short(number), kBatterySource, 1, value);
    CString text;
    CLF::GetLFMessage(text, short(number), 255, value);
    // Number 1038 is shown for any kind, 1040 and 1041 only for kind 3. The LFMessage1 call above
    // is made whether or not a box follows.
    const bool shown = number == 1038 || (kind == 3 && (number == 1040 || number == 1041));
    if (text.IsEmpty() || !shown)
        return;
    HWND main = q5::GetMainWindow();
    if (!main || !::IsWindow(main))
        return;
    // PostMessage returns before the window handles the message, so the text must outlive this
    // method in a block of its own.
    auto* copy = new (std::nothrow) TCHAR[std::size_t(text.GetLength()) + 1];
    if (!copy)
        return;
    std::memcpy(copy, LPCTSTR(text), sizeof(TCHAR) * (std::size_t(text.GetLength()) + 1));
    // Once posted, the block belongs to the receiver, which must free it with delete[]; it is
    // freed here only if the post failed.
    if (!::PostMessage(main, WM_MESSAGE_BOX, WPARAM(MB_ICONINFORMATION), reinterpret_cast<LPARAM>(copy)))
        delete[] copy;
    ::Sleep(100);
}

void CGlobals::BatteryMessageAll(DWORD number, BYTE kind, int value) {
    // Number 1041 passes whatever the version; the others need version 1.
    if (m_PowerTank.PowerMCUVersion() == 1 || number == 1041)
        BatteryMessage1(number, kind, value);
}
#endif
