// The main window's import command: the settings, the link to the
// instrument, the instrument's identity, the local drives holding instrument
// data, and the import dialog over them.
#include "VN4Import.h"

#include "CL.h"
#include "Globals.h"
#include "ImportCopy.h"
#include "PreCopy.h"
#include "RemoteDir.h"
#include "RemoteLink.h"
#include "VN4DlgV.h"

#include <cstdint>
#include <cstring>

namespace vn4 {

bool ImportCableOption(const tagQ5Data& identity) {
    std::uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const BYTE*>(&identity) + 8, sizeof word);
    return (word & Q5_OPTION_CABLE) != 0;
}

ImportLocalSources ScanImportSources(const std::vector<CString>& roots) {
    ImportLocalSources out;
    for (const CString& root : roots) {
        // The data folder without its final backslash, then the file.
        CString folder = root + InstrumentDataFolder();
        folder.Truncate(folder.GetLength() - 1);
        const CString identity = thEPROM_INI_FILENAME(folder);
        if (!CL::FileExists(identity)) {
            out.roots.emplace_back(u"?");
            continue;
        }
        out.roots.push_back(root);
        out.any = true;
        // Another length is still a source, only without the option.
        tagQ5Data d{};
        if (CL::ReadIniFileFullFN(identity, &d, sizeof d, true) && ImportCableOption(d))
            out.cable = true;
    }
    return out;
}

} // namespace vn4

namespace {

constexpr UINT kImportBox = MB_OK | MB_ICONERROR;

std::vector<CString> LocalDriveRoots() {
    CArray<CString, CString> drives;
    CL::GetStorageCardS(&drives);
    std::vector<CString> roots;
    for (INT_PTR i = 0; i < drives.GetSize(); ++i)
        roots.push_back(drives[i]);
    return roots;
}

} // namespace

void CVN4DlgV::OnImport() {
    // The settings: nothing is saved and no link opened on Cancel.
    RegisterPreCopyResources();
    tagPreCopy settings{};
    const CString settingsFile = PreCopyFileName();
    LoadPreCopy(settings, settingsFile, m_strAddress);
    if (!EditPreCopy(nullptr, settings, settingsFile))
        return;
    const CString datePrefix = PreCopyDatePrefix(settings);

    BYTE link = 0;
    if (settings.iKind == PRECOPY_KIND_USB) {
        if (!OpenConnection()) {
            // The link has told the user why.
            CloseConnection();
            return;
        }
        link = 1;
    }

    CString number = u"0000000";
    bool remoteCable = false;
    if (link) {
        CString description;
        // The folder of the instrument connected now, not of one linked
        // earlier in the run.
        SetRemoteStorageCard(RemoteGetSystemInfo(description) == vn4::kImportCardProcessor);
        const CString identityFile = thEPROM_INI_FILENAME(RemoteInstrumentFolder());
        if (!RemoteFileExists(identityFile)) {
            ::MessageBox(nullptr, u"Отсутствуют данные на Zentor Q-5", ProgramTitle(), kImportBox);
            link = 0; // the connection stays open until the end
        } else {
            tagQ5Data identity{};
            ReadRemoteFile(identityFile, &identity, vn4::kImportIdentityBytes);
            number = SerialFromIdentity(reinterpret_cast<const BYTE*>(&identity), sizeof identity);
            remoteCable = vn4::ImportCableOption(identity);
        }
    }

    {
        CRemoteDir dialog(nullptr);
        dialog.m_pGlobals = m_pGlobals;
        if (settings.iDateFilter != 0)
            dialog.m_sDatePrefix = datePrefix;
        dialog.m_iKindMask = m_pSetup ? m_pSetup->iImportMask : -1;
        dialog.m_bRemoteCable = BYTE(remoteCable);

        const vn4::ImportLocalSources local = vn4::ScanImportSources(LocalDriveRoots());
        dialog.m_LocalRoots = local.roots;
        dialog.m_bLocalCable = BYTE(local.cable);

        if (link || local.any) {
            dialog.m_sSerial = number;
            dialog.m_bConnection = link;
            dialog.m_bLocalSources = local.any;
            dialog.DoModal();
            if (m_pSetup)
                m_pSetup->iImportMask = dialog.m_iKindMask;
        } else {
            ::MessageBox(nullptr, u"Отсутствуют данные ", ProgramTitle(), kImportBox);
        }
    }
    CloseConnection();
    SetWindowText(ProgramTitle());
}
