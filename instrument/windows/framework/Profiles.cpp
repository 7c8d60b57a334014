/*
 * Copies measurement settings between the live source and fixed-layout profile records, and lists
 * the profile files of a folder. TakeProfile1 and TakeProfile2 fill a record from the source,
 * while ApplyProfile writes one back, adapts it to the port and registration kind, and then has
 * the source check it. Usages 0 and 1 are also the port index and go with tagProfile1; higher
 * usages take both ports from tagProfile2. ProfileSize gives the exact length by which
 * ListProfiles recognises a profile. The mask choice functions stand apart and store plain text.
 */
#include "Profiles.h"

#include "CL.h"
#include "Globals.h"
#include "MainSource.h"

#include <platform/kernel.h>

#include <cstring>

namespace {

// The kinds index the table in ProfileSuffix: 6 to 10 are "A_N" to "A_R", and 4 and 5 are "MT" and
// "JT".
bool IsCableKind(int kind) { return kind >= 6 && kind <= 10; }
bool IsJitterKind(int kind) { return kind == 4 || kind == 5; }

BYTE* Bytes(void* p) { return static_cast<BYTE*>(p); }

} // namespace

CString ProfileSuffix(int kind) {
    static const char16_t* const kSuffixes[] = {u"SE", u"DY", u"ID", u"ST", u"MT", u"JT",
                                                 u"A_N", u"A_E", u"A_D", u"A_F", u"A_R", u"IM"};
    return kind >= 0 && kind < int(std::size(kSuffixes)) ? CString(kSuffixes[kind]) : CString();
}

CString ProfileFolder(int usage) {
    switch (usage) {
    case 1: return u"\\ConfigB\\";
    case 2: return u"\\Config2eq\\";
    case 3: return u"\\Config2\\";
    default: return u"\\ConfigA\\";
    }
}

bool SameProfileName(const CString& a, const CString& b) { return a.CompareNoCase(b) == 0; }

DWORD ProfileSize(int usage, int kind) {
    // The kind is tested before the usage, so kind 6 gives 484 bytes even with usage 2; a kind
    // outside both groups gives 436 or 596 by usage.
    if (IsJitterKind(kind))
        return sizeof(tagProfileJT);
    if (IsCableKind(kind))
        return sizeof(tagProfileCable);
    return usage < 2 ? sizeof(tagProfile1) : sizeof(tagProfile2);
}

void TakeProfile1(const CMainSource& s, int port, tagProfile1& out) {
    // Any port other than 1 is taken as port 0. The r92 part of the record is not filled here.
    port = port == 1 ? 1 : 0;
    out.cd = s.m_CanalData[port];
    const BYTE* tcd = reinterpret_cast<const BYTE*>(&s.m_TwoCanalData);
    std::memcpy(out.bSound8, tcd + 8, 8);
    std::memcpy(out.bSound16, tcd + 16, 8);
    out.uSoundTS = s.m_TwoCanalData.snd.uTrTS[port];
    out.dist = s.m_TwoCanalData.dist;
}

void TakeProfile2(const CMainSource& s, tagProfile2& out) {
    out.cd[0] = s.m_CanalData[0];
    out.cd[1] = s.m_CanalData[1];
    out.tcd = s.m_TwoCanalData;
}

void ResetInsertionPart(tagCanalData& cd) {
    std::memset(&cd.ins, 0, sizeof cd.ins);
    for (auto& pair : cd.ins.bErrRate) {
        pair[0] = 1;
        pair[1] = 3;
    }
    cd.bIntSinc = 0;
}

// The source, the general registration and the host state must exist, as they are used without a
// test. Only one of p1 and p2 is read, depending on usage.
void ApplyProfile(CGlobals& g, BYTE usage, const tagProfile1& p1, const tagProfile2& p2) {
    CMainSource& s = *g.m_pSource;
    const int kind = g.m_pGeneralReg->bRegKind;
    BYTE& liveUsage = *reinterpret_cast<BYTE*>(g.m_pHostState);
    tagTwoCanalData& tcd = s.m_TwoCanalData;
    if (usage != liveUsage) {
        liveUsage = usage;
        s.m_bCanals = usage;
        s.SetCanalsON();
        tcd.dist.uSlipRef = usage < 2 ? 0x10000 : 0;
        if (g.m_pDistortionOut) {
            const std::int16_t slip = std::int16_t(tcd.dist.uSlipRef & 0xFFFF);
            std::memcpy(g.m_pDistortionOut->bytes + 20, &slip, sizeof slip);
        }
    }
    if (usage < 2) {
        const int port = usage;
        tagCanalData& cd = s.m_CanalData[port];
        cd = p1.cd;
        tcd.snd.uTrTS[port] = p1.uSoundTS;
        std::memcpy(Bytes(&tcd) + 8, p1.bSound8, 8);
        std::memcpy(Bytes(&tcd) + 16, p1.bSound16, 8);
        tcd.dist = p1.dist;
        // A nonzero value is moved to the target port, so a profile taken with 1 becomes 2 when
        // applied to port 1; zero stays zero.
        if (tcd.dist.usCanals != 0)
            tcd.dist.usCanals = WORD(port + 1);
        if (kind == 3)
            ResetInsertionPart(cd);
        if (kind == 2) {
            ResetInsertionPart(cd);
            // The assignments below must follow this clearing, or those inside the cleared range
            // would be lost.
            std::memset(Bytes(&cd) + 52, 0, 148 - 52);
            cd.bTrSinc = BYTE(port + 2);
            cd.usMode = 2;
            cd.cc.usFill = 0x55;
            cd.usCycleStr = 0;
            // Bytes 8 to 31 hold both sound blocks and the words of both ports, so this discards
            // what was just copied from the profile; byte 16 is set afterwards.
            std::memset(Bytes(&tcd) + 8, 0, 24);
            Bytes(&tcd)[16] = 0xFF;
            tcd.dist.usCanals = tcd.dist.usWorkCanal = tcd.dist.usJitterON = 0;
            tcd.dist.uJitterAmp = tcd.dist.uJitterFreq = 0;
            tcd.dist.iFreqOffset = 0;
        } else {
            if (kind == 3)
                std::memset(&tcd.dist, 0, sizeof tcd.dist);
            tcd.dist.usWorkCanal = WORD(port + 1);
        }
    } else {
        s.m_CanalData[0] = p2.cd[0];
        s.m_CanalData[1] = p2.cd[1];
        tcd = p2.tcd;
        if (kind == 3) {
            ResetInsertionPart(s.m_CanalData[0]);
            ResetInsertionPart(s.m_CanalData[1]);
            // The working channel is the one distortion setting of the profile that outlives the
            // clearing.
            const WORD jitterPort = tcd.dist.usWorkCanal;
            std::memset(&tcd.dist, 0, sizeof tcd.dist);
            tcd.dist.usWorkCanal = jitterPort;
        }
    }
    // Written after the copies, so that the kind now in force replaces the one stored in the
    // profile.
    tcd.dist.usReg = WORD(kind);
    s.CheckDS();
#ifndef Q5_DESKTOP
    if (g.m_pJitterControl)
        g.CheckJC();
    g.DistortionInnToOutGL();
#endif
}

std::vector<CString> ListProfiles(const CString& folder, const CString& listSuffix, DWORD profileSize) {
    // The default name is listed even if the folder is missing or empty; its own file is skipped
    // below so that it does not appear twice.
    std::vector<CString> names{kDefaultProfile};
    WIN32_FIND_DATA fd{};
    HANDLE find = ::FindFirstFile(folder + u"*" + listSuffix, &fd);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const CString file(fd.cFileName);
        if (!(fd.dwFileAttributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL)) ||
            (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || file.IsEmpty())
            continue;
        // The suffix is checked again because a Windows wildcard can also match a file's short
        // name. The length test drops a file named just ".prSE", while "Line1.prSE" passes and is
        // listed as "Line1".
        if (file.GetLength() <= listSuffix.GetLength() ||
            !SameProfileName(file.Right(listSuffix.GetLength()), listSuffix))
            continue;
        // The high word must be zero, or a file of over 4 GB could match by its low word alone.
        if (fd.nFileSizeHigh != 0 || fd.nFileSizeLow != profileSize)
            continue;
        const CString name = file.Left(file.GetLength() - listSuffix.GetLength());
        if (!SameProfileName(name, kDefaultProfile))
            names.push_back(name);
    } while (::FindNextFile(find, &fd));
    ::FindClose(find);
    return names;
}

bool WriteMaskChoiceFile(const CString& path, const CString& text) {
    std::vector<BYTE> bytes;
    bytes.reserve(std::size_t(text.GetLength()) * 2);
    for (int i = 0; i < text.GetLength(); ++i) {
        // The low byte goes first, which fixes the byte order whatever the machine. An empty text
        // still creates an empty file and counts as success.
        bytes.push_back(BYTE(text[i] & 0xFF));
        bytes.push_back(BYTE(text[i] >> 8));
    }
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return false;
    if (!bytes.empty())
        file.Write(bytes.data(), UINT(bytes.size()));
    file.Close();
    return true;
}

CString ReadMaskChoiceFile(const CString& path) {
    const DWORD length = CL::FileExists(path);
    // A missing, empty or unreadable file gives an empty string, so the caller cannot tell these
    // cases apart.
    if (length == 0 || length == DWORD(-1))
        return CString();
    // An odd last byte is dropped: 7 bytes give 3 characters, with 6 bytes requested and one extra
    // element left as terminator.
    std::vector<char16_t> text(length / 2 + 1, u'\0');
    if (!CL::ReadIniFileFullFN(path, text.data(), UINT(length / 2 * 2), false))
        return CString();
    return CString(text.data(), int(length / 2));
}
