// CGlobals: the settings files of the present picture ("Setup92.ini",
// "Process.ini", "Info.txt"), the folders of tolerance masks with their
// "MASK.ini", and the session's shot files "PULSE.dat" and "JITTER.dat".
#include "Globals.h"

#include "Address.h"
#include "CL.h"
#include "CopyRules.h"
#include "DataD.h"
#include "JitterResult.h"
#include "MainSource.h"
#include "MaskLimits.h"
#include "MaskUnpack.h"
#include "MemoFile.h"
#include "Norms92.h"
#include "ShotFiles.h"
#include "VoiceStore.h"
#include "StopFrame.h"

#include <platform/codepage.h>
#include <platform/paths.h>
#include <platform/wnd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <new>

namespace {

[[maybe_unused]] constexpr int kMemPulseText = 35009;
constexpr int kMaskNameMax = q5shots::MASK_NAME_MAX;
// Room for the worst case of SavePulseTxtData: 2048 samples of up to 7 characters ("-32768,") make
// 14336, and 128 line ends of 2 make 256, so 14592 characters and the closing zero fit.
[[maybe_unused]] constexpr std::size_t kPulseTextBytes = 16384;

std::u16string GaugePath(const CString& folder, const CString& name) {
    // The backslash is added here, so the folder comes without one, as AFPGaugeFolder gives it.
    const CString path = folder + _T("\\") + name + _T(".txt");
    return std::u16string(LPCTSTR(path), std::size_t(path.GetLength()));
}

CString WithBackslash(CString folder) {
    // An empty folder stays empty, so that adding a file name to it gives a bare name and not one
    // at the root of the drive.
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != _T('\\'))
        folder += _T('\\');
    return folder;
}

// The record a failed read gives: the defaults of every field.
void Defaults92(tag92& r, bool limits) {
    std::memset(&r, 0, sizeof r);
    r.dMaxUSR = 0.1;
    r.sSections = 1;
    for (tag92Section& s : r.sect)
        s.iLength = 100;
    // Without limits these three fields stay zero from the memset, which is what Copy92Files asks
    // for.
    if (limits) {
        r.fFreqLimit = 102.4f;
        r.fJitter1 = 1.5f;
        r.fJitter2 = 0.2f;
    }
}

CString RegSetup92(BYTE kind) {
    return CString(CDataD::thINI_FOLDERS(kind)) + _T("Setup92.ini");
}

bool ReadWhole(const CString& path, std::vector<BYTE>& out) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary))
        return false;
    const ULONGLONG length = file.GetLength();
    // Tested before the resize, so that an oversized file costs no memory.
    if (length > q5shots::MASK_INI_BYTES_MAX)
        return false;
    out.resize(std::size_t(length));
    // An empty file counts as read and gives an empty vector. After a short read the vector
    // already has its full size, so callers must go by the return value.
    return length == 0 || file.Read(out.data(), UINT(length)) == UINT(length);
}

} // namespace

// ---- Norm settings ------------------------------------------------------------------

void CGlobals::ReadFile92(const CString* path, tag92* out) {
    if (!out)
        return;
    // A missing path, a failed read or a record with no section replaces the whole record, not
    // just the bad field.
    if (!path || !CL::ReadIniFileFullFN(*path, out, sizeof(tag92), true) || out->sSections < 1)
        Defaults92(*out, true);
    // Written so that a limit that is not a number is put back too.
    if (!(std::fabs(out->fFreqLimit - 102.4f) <= 0.00001f))
        out->fFreqLimit = 102.4f;
    // The file has no real say in this limit: a stored 0.25 is more than 0.00001 away and becomes
    // 0.2 again.
    if (!(std::fabs(out->fJitter2 - 0.2f) <= 0.00001f))
        out->fJitter2 = 0.2f;
    // The test above has already dealt with counts below 1, so Check92 gets a record with 1 to 14
    // sections.
    if (out->sSections > 14)
        out->sSections = 14;
    Check92(*out);
}

void CGlobals::Get92SetupFileName(CString& out) {
    out = CAddress::_MAPPING_FOLDER_NAME() + _T("Setup92.ini");
}

void CGlobals::GetIniFile92(CString& out) {
    // The tests go from special to general: bit 0 without a recording, then bit 2, then the set-up
    // of this kind under the common folder. With a recording running, mode 1 falls through to the
    // last.
    if ((m_Mode & 1) && m_Recording == 0) {
        Get92SetupFileName(out);
        return;
    }
    if (m_Mode & 4) {
        // Bit 2 alone takes the session folder. Mode 12 also has the bit but passes an empty
        // folder, and so gives the bare "Setup92.ini".
        out = WithBackslash(m_Mode == 4 ? m_SessionFolder : CString()) + _T("Setup92.ini");
        return;
    }
    out = WithBackslash(CAddress::KORVANE_FOLDER()) + RegSetup92(Kind());
}

#ifndef Q5_DESKTOP
void CGlobals::Copy92Data() {
    tag92 r;
    // A failed read still writes a file, of zeros. ReadFile92 then finds 0 sections in it and puts
    // in the full defaults.
    if (!CL::ReadIniFile(RegSetup92(Kind()), &r, sizeof r))
        std::memset(&r, 0, sizeof r);
    CString path;
    Get92SetupFileName(path);
    CL::SaveIniFileFullFN(path, &r, sizeof r);
}

void CGlobals::Copy92Files(const CString* folder) {
    int freeKB = 0;
    // The query serves as a test that the drive answers; the amount in freeKB is not compared with
    // anything.
    if (!folder || !CL::GetFreeSpaceOnDrive(folder, freeKB))
        return;
    tag92 r;
    if (!CL::ReadIniFile(RegSetup92(Kind()), &r, sizeof r))
        Defaults92(r, false);
    // The name is joined on directly, so the caller's folder must end in a backslash.
    CL::SaveIniFileFullFN(*folder + _T("Setup92.ini"), &r, sizeof r);
}
#endif

// ---- Other settings files --------------------------------------------------------------

void CGlobals::GetDataProcessIniFile(CString& out) {
    // Bit 0 is tested first, so mode 5 uses the live folder. The values 4 and 12 are compared
    // whole, and other modes end with the bare file name.
    if (m_Mode & 1)
        out = m_LiveFolder;
    else if (m_Mode == 4)
        out = m_SessionFolder;
    else if (m_Mode == 12)
        out = m_ArchiveFolders.GetAt(m_ArchiveFolders.GetSize() - 1); // empty list: the library's exception
    else
        out.Empty();
    out = WithBackslash(out) + _T("Process.ini");
}

// The archive case takes the first folder of the list, where GetDataProcessIniFile takes the last.
// With an empty list or folder the text keeps what the caller had in it.
void CGlobals::ReadInfoFile(bool archive, CString& text) {
    CString folder;
    if (archive) {
        if (m_ArchiveFolders.IsEmpty())
            return;
        folder = m_ArchiveFolders[0];
    } else {
        folder = m_SessionFolder;
    }
    if (folder.IsEmpty())
        return;
    CL::ReadInfoFile(WithBackslash(folder) + _T("Info.txt"), text);
}

// ---- Tolerance masks ---------------------------------------------------------------

CString CGlobals::AFPGaugeFolder(int up, bool) {
    CString out;
    AFPGaugeFolder(up, out);
    return out;
}

// Kind 9 of either a stored or a live owner selects the cable masks. With up = 0 and another kind
// the result ends in "_MASK\VF\AFC\Dn", with no closing backslash: callers add their own. The
// unnamed flag has no effect.
void CGlobals::AFPGaugeFolder(int up, CString& out, bool) {
    const bool cable = (OwnerStored() && OwnerSavedKind() == 9) || (OwnerLive() && OwnerKind() == 9);
    out = WithBackslash(CAddress::KORVANE_FOLDER()) + _T("_MASK") + (cable ? _T("\\Cable\\AFC\\") : _T("\\VF\\AFC\\")) +
          (up ? _T("Up") : _T("Dn"));
}

void CGlobals::LoadAFPGaugeIniFile(int up, CString& name, bool) {
    std::vector<BYTE> bytes;
    // The name is left as it was when MASK.ini cannot be read, so a caller who wants to notice
    // this must pass an empty one.
    if (!ReadWhole(AFPGaugeFolder(up) + _T("\\MASK.ini"), bytes))
        return;
    name = q5shots::ChosenMaskName(bytes.data(), bytes.size());
}

int CGlobals::LoadAFPGaugeStringArray(int up, CSortStringArray* list, bool) {
    if (!list)
        return -1;
    CFileFind find;
    BOOL more = find.FindFile(AFPGaugeFolder(up) + _T("\\*.txt"));
    while (more) {
        // The getters below work on a file only after FindNextFile. Its result tells whether more
        // follow, so the last file is still handled when it turns false.
        more = find.FindNextFile();
        if (find.IsDirectory() || find.IsDots())
            continue;
        const CString file = find.GetFileName();
        const int dot = file.ReverseFind(_T('.'));
        // Leaves out names with nothing before the dot, such as ".txt".
        if (dot < 1)
            continue;
        // The position of the last dot equals the length of the bare name. The message counts
        // whole file names, hence the 4 added there for ".txt".
        if (dot > kMaskNameMax) {
            CString text;
            text.Format(_T("Название файла \"%s\" слишком длинное (%d>%d) "), LPCTSTR(file), file.GetLength(),
                        kMaskNameMax + 4);
            ::AfxMessageBox(text, MB_OK | MB_ICONERROR);
            continue;
        }
        list->Add(file.Left(dot));
    }
    // Must come before the search below, since the returned index refers to the sorted list.
    list->Sort();
    CString chosen;
    LoadAFPGaugeIniFile(up, chosen);
    if (chosen.IsEmpty())
        return -1;
    // The comparison heeds case, so a chosen name that differs from the file's in case alone gives
    // -1.
    for (INT_PTR i = 0; i < list->GetSize(); ++i)
        if (list->GetAt(i) == chosen)
            return int(i);
    return -1;
}

// Builds MASK.ini anew from the mask files now in the folder, with the chosen name, so masks in
// the old MASK.ini that have no file of their own are dropped.
void CGlobals::SaveAFPGaugeIniFile(int up, CString& chosen, bool) {
    const CString folder = AFPGaugeFolder(up);
    CSortStringArray names;
    LoadAFPGaugeStringArray(up, &names);
    std::vector<q5shots::tagMaskFile> masks;
    // The CFile constructor throws when a file cannot be opened. The return in the handler comes
    // before the write, so the old MASK.ini then stays as it was.
    try {
        for (INT_PTR i = 0; i < names.GetSize(); ++i) {
            const CString path = folder + _T("\\") + names[i] + _T(".txt");
            if (::GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
                continue; // gone since the list was made
            CFile file(path, CFile::modeRead | CFile::typeBinary);
            q5shots::tagMaskFile m;
            m.name = names[i];
            m.bytes.resize(std::size_t(file.GetLength()));
            if (!m.bytes.empty())
                file.Read(m.bytes.data(), UINT(m.bytes.size()));
            masks.push_back(std::move(m));
        }
    } catch (CException* e) {
        CL::ExceptionMessage(e, _T(" AnalogSetup::LoadListGauge"));
        // MFC exceptions caught by pointer belong to the handler, which has to delete them.
        e->Delete();
        return;
    }
    const std::vector<BYTE> image = q5shots::BuildMaskIni(chosen, masks);
    CL::MyCreateDirectory(folder + _T("\\"));
    CL::SaveIniFileFullFN(folder + _T("\\MASK.ini"), image.data(), UINT(image.size()));
}

void CGlobals::AddAFPGauge(int up, CString& name, bool) {
    const CString folder = AFPGaugeFolder(up);
    // Looks for the first free number: with 00 and 01 present the name ends in 02. No file is made
    // here, so the name is not reserved.
    for (int n = 0; n < 100; ++n) {
        name.Format(_T("Новая_маска_%.2d"), n);
        if (::GetFileAttributes(folder + _T("\\") + name + _T(".txt")) == INVALID_FILE_ATTRIBUTES)
            return;
    }
}

bool CGlobals::IsMaskName(int up, const CString& name) {
    return IsMaskName(AFPGaugeFolder(up), name);
}

bool CGlobals::IsMaskName(const CString& folder, const CString& name) {
    // Comes first, so that a name that is not plain is turned down before a path is built from it.
    if (!q5shots::IsPlainFileName(name))
        return false;
    // The name must land directly inside the folder as the layer maps it.
    const std::filesystem::path file(q5::MapPath(std::u16string_view(GaugePath(folder, name))));
    // Both sides are mapped and normalized the same way, which takes out "." and ".." parts
    // without touching the disk. A name that led into another folder would have a different parent
    // here.
    const std::filesystem::path home(q5::MapPath(std::u16string_view(LPCTSTR(folder), std::size_t(folder.GetLength()))));
    return file.parent_path().lexically_normal() == home.lexically_normal();
}

bool CGlobals::UnpackAFPGaugeIniFile(const CString& path, int) {
    return UnpackMaskIni(path, nullptr);
}

// Writes the masks held in a MASK.ini as separate .txt files into the folder the ini lies in. True
// means the ini was complete and every mask was written. A refused mask does not stop the ones
// after it; refused and progress may both be null.
bool UnpackMaskIni(const CString& path, CStringArray* refused, CWnd* progress) {
    std::vector<BYTE> bytes;
    if (!ReadWhole(path, bytes))
        return false;
    const int slash = path.ReverseFind(_T('\\'));
    // A path without a backslash means the current folder.
    const CString folder = slash < 0 ? CString(_T(".")) : path.Left(slash);
    const q5shots::tagMaskIni ini = q5shots::ParseMaskIni(bytes.data(), bytes.size());
    // A damaged ini starts as a failure, but the masks parsed from it are still unpacked.
    bool whole = ini.complete;
    // The failure is recorded even when the caller wants no list of reasons.
    auto refuse = [&](const CString& name, LPCTSTR why) {
        whole = false;
        if (refused)
            refused->Add(name + _T(": ") + why);
    };
    // Each new name is looked up in the folder without regard to case: its
    // names are read once, so that a mask costs the same however many the
    // folder holds already.
    const q5::FolderNameIndex names(q5::MapPath(std::u16string_view(LPCTSTR(folder), std::size_t(folder.GetLength()))));
    const std::size_t count = ini.masks.size();
    // Starts at -1 so that a first value of 0 percent is shown too.
    int shown = -1;
    bool stopped = false;
    for (std::size_t i = 0; i < count; ++i) {
        const q5shots::tagMaskFile& m = ini.masks[i];
        // A stop (the window's close, an end signal) is answered between masks.
        if (CopyStopAsked()) {
            stopped = true;
            break;
        }
        // The window is touched only when the whole percentage changes. With 300 masks the first
        // two give 0 and the third gives 1, so about a hundred updates serve any number of masks.
        if (progress && int((i + 1) * 100 / count) != shown) {
            shown = int((i + 1) * 100 / count);
            CString text;
            text.Format(_T("%s %d%%"), LPCTSTR(m.name), shown);
            progress->SetWindowText(text);
            // Paints at once, because this loop does not go back to the message loop between
            // masks.
            progress->RedrawWindow();
        }
        // Names come out of the ini's own bytes, so they are checked before a path is made from
        // them.
        if (!CGlobals::IsMaskName(folder, m.name)) {
            refuse(m.name, _T("недопустимое имя"));
            continue;
        }
        if (m.bytes.size() > q5shots::MASK_FILE_BYTES_MAX) {
            refuse(m.name, _T("слишком большой файл"));
            continue;
        }
        // Made whole beside an old mask of that name, which it then replaces
        // (a link there is replaced, never written through).
        const CString target = folder + _T("\\") + m.name + _T(".txt");
        CString part;
        HANDLE h = CreateCopyPart(target, part);
        DWORD written = 0;
        // An empty mask needs no write, just the created file. Otherwise a short write counts as
        // failure even if WriteFile reports success.
        const bool ok = h != INVALID_HANDLE_VALUE &&
                        (m.bytes.empty() || (::WriteFile(h, m.bytes.data(), DWORD(m.bytes.size()), &written, nullptr) &&
                                             written == m.bytes.size()));
        // Closed before the delete or the replacement below, which an open handle can block.
        if (h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
        if (!ok) {
            // The part file is removed only if it was created here; the old mask under the target
            // name has not been touched yet.
            if (h != INVALID_HANDLE_VALUE)
                ::DeleteFileW(part);
            refuse(m.name, _T("не записан"));
        } else if (!ReplaceWithCopyPart(part, target)) {
            refuse(m.name, _T("не записан"));
        }
    }
    // A stop goes through refuse because an ini that was complete would otherwise still return
    // true. In the damaged case the result is false from the start, so only the list needs the
    // entry.
    if (stopped)
        refuse(_T("MASK.ini"), _T("распаковка остановлена, остальные маски не распакованы"));
    else if (!ini.complete && refused)
        refused->Add(_T("MASK.ini: повреждён, остальные маски не распакованы"));
    return whole;
}

bool CGlobals::RenameAFPGaugeFile(int up, CString& oldName, CString& newName, bool) {
    // Both names are checked, as one decides which file is removed and the other where the copy
    // lands.
    if (!IsMaskName(up, oldName) || !IsMaskName(up, newName))
        return false;
    const CString folder = AFPGaugeFolder(up) + _T("\\");
    const CString from = folder + oldName + _T(".txt");
    if (::GetFileAttributes(from) == INVALID_FILE_ATTRIBUTES)
        return false;
    // MASK.ini is not rewritten here, so it goes on naming the old mask until SaveAFPGaugeIniFile
    // runs.
    return CopyThenDeleteFile(from, folder + newName + _T(".txt")) == 0;
}

bool CGlobals::DeleteAFPGaugeFile(int up, CString& name, bool) {
    // The check keeps the delete inside the mask folder.
    if (!IsMaskName(up, name))
        return false;
    return ::DeleteFile(AFPGaugeFolder(up) + _T("\\") + name + _T(".txt")) != FALSE;
}

int CGlobals::GetStringCount(const char* text, char* lineEnd) {
    return q5shots::GetStringCount(text, lineEnd);
}

char* CGlobals::GetTwoStrings(char* line, CString& first, CString& second, char lineEnd) {
    return q5shots::GetTwoStrings(line, first, second, lineEnd);
}

// ---- Shot files -------------------------------------------------------------------------

int CGlobals::LoadSavedPulse() {
    // Opens the same m_pPulseFile that GetSavedPulse reads from, so this call has to come first.
    return q5shots::OpenPulseFile(*m_pPulseFile, WithBackslash(m_SessionFolder) + _T("PULSE.dat"));
}

int CGlobals::LoadSavedJitter() {
    return q5shots::OpenJitterFile(*m_pJitterFile, WithBackslash(m_SessionFolder) + _T("JITTER.dat"));
}

bool CGlobals::GetSavedPulse(int index, tagADCPulseRecord& out) {
    return q5shots::ReadPulseRecord(*m_pPulseFile, index, out);
}

const BYTE* CGlobals::GetSavedJitter(int index, tagJitterLayout& layout) {
    return q5shots::JitterRecord(*m_pJitterFile, index, layout);
}

#ifndef Q5_DESKTOP
void CGlobals::InitSavingPulse() {
    // The name is joined on without WithBackslash, so m_LiveFolder must already end in a
    // backslash. AddSavingPulse adds to the file opened here.
    m_pPulseFile->OpenDynamic(m_LiveFolder + _T("PULSE.dat"));
}

void CGlobals::InitSavingJitter() {
    m_pJitterFile->OpenDynamic(m_LiveFolder + _T("JITTER.dat"));
}

bool CGlobals::AddSavingPulse() {
    // Without a stop frame there is no result, and nothing is added.
    tagADCResult* result = m_pStopFrame ? m_pStopFrame->GetADCPtrPS() : nullptr;
    // The stop frame keeps the result, its values and its samples in one
    // run of 4,876 bytes, the record of the file.
    return result && m_pPulseFile->AddDynamicRecord(result) != 0;
}

bool CGlobals::AddSavingJitter(tagJitterResult* record) {
    if (!record)
        return false;
    tagJitterLayout layout;
    // Done before the time is stamped in, so a refused record goes back to the caller unchanged.
    if (!q5shots::JitterLayout(reinterpret_cast<const BYTE*>(record), layout))
        return false;
    // The record is stamped in the caller's own memory. With no stop frame the second and the time
    // become zero.
    record->iStopSecond = m_pStopFrame ? m_pStopFrame->StopFrameSec() : 0;
    const SYSTEMTIME* st = m_pStopFrame ? m_pStopFrame->SysTimeStopFrame() : nullptr;
    record->stStopTime = st ? *st : SYSTEMTIME{};
    // The length comes from this record's layout, so it has to be set before the add.
    m_pJitterFile->ResetRecordLengthDn(int(layout.size));
    return m_pJitterFile->AddDynamicRecord(record) != 0;
}

// Writes two files into a folder of the day: the time with "a.txt" for the channel line and the
// time with ".txt" for the numbers. A caller's own samples must hold at least 2048 values.
void CGlobals::SavePulseTxtData(const short* samples, const tagADCControl& control) {
    if (!samples && m_pStopFrame)
        samples = reinterpret_cast<const short*>(m_pStopFrame->GetADCPtrSG());
    if (!samples)
        return;
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    CString day, time;
    day.Format(_T("%d_%.2d_%.2d"), int(st.wYear), int(st.wMonth), int(st.wDay));
    // Names are exact to the second, 09_30_05 for example, so two calls within one second use the
    // same file names.
    time.Format(_T("%.2d_%.2d_%.2d"), int(st.wHour), int(st.wMinute), int(st.wSecond));
    const CString folder = CAddress::KORVANE_FOLDER() + _T("\\ADC\\") + day + _T("\\");
    CL::MyCreateDirectory(folder);
    std::unique_ptr<char[]> text(new (std::nothrow) char[kPulseTextBytes]);
    CL::_CHECK_MEM(text.get(), kMemPulseText);
    if (!text)
        return;
    // Copied out so that the bytes need no alignment. The first word plus 64 gives the letter, 1
    // becoming A; the second is read as signed, so it may print below zero.
    std::uint16_t words[2];
    std::memcpy(words, control.bytes, sizeof words);
    CString head;
    head.Format(_T("Канал=%c Att=%d \n"), TCHAR(words[0] + 64), int(std::int16_t(words[1])));
    // The line holds Cyrillic letters, so its byte count is taken after the conversion, not from
    // the CString.
    const std::string head1251 = q5::ToCp1251(std::u16string_view(LPCTSTR(head), std::size_t(head.GetLength())));
    CL::SaveIniFileFullFN(folder + time + _T("a.txt"), head1251.data(), UINT(head1251.size()));
    std::size_t length = 0;
    for (int i = 0; i < 2048; ++i) {
        // The length moves on by what was printed, so each number overwrites the closing zero of
        // the one before.
        length += std::size_t(std::snprintf(text.get() + length, kPulseTextBytes - length, "%d,", int(samples[i])));
        if (i % 16 == 15)
            length += std::size_t(std::snprintf(text.get() + length, kPulseTextBytes - length, "\r\n"));
    }
    // Saves the characters printed, without the closing zero or the unused rest of the buffer.
    CL::SaveIniFileFullFN(folder + time + _T(".txt"), text.get(), UINT(length));
}
#endif
