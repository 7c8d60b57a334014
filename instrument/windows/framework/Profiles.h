// Configuration profiles: the file images, their folders and suffixes, the
// working copies taken from the live set-up and the rules by which a loaded
// profile becomes the live set-up again.
#pragma once

#include "CanalData.h"
#include "Norms92.h"
#include "SpAnalog.h"

#include <platform/base.h>

#include <vector>

class CGlobals;
class CMainSource;

// The jitter set-up of the MTJ and JTF kinds, carried whole.
struct tagJTSetupBytes {
    BYTE bytes[28];
};

#pragma pack(push, 1)
// Channel usage 0 or 1: one port with its share of the two-port set-up.
struct tagProfile1 {
    tagCanalData cd;              // 0
    BYTE bSound8[8];              // 148: bytes 8..15 of tagTwoCanalData
    BYTE bSound16[8];             // 156: bytes 16..23
    std::uint32_t uSoundTS;       // 164: the port's word at 24 + 4 x port
    tagDistortionStructInn dist;  // 168: bytes 32..87
    tag92 r92;                    // 224
};
// Channel usage 2 or 3: both ports.
struct tagProfile2 {
    tagCanalData cd[2];   // 0
    tagTwoCanalData tcd;  // 296
    tag92 r92;            // 384
};
struct tagProfileJT {
    tagProfile1 p;
    tagJTSetupBytes jt;  // 436
};
struct tagProfileCable {
    tagProfile1 p;
    tagASetupStruct as;  // 436
};
#pragma pack(pop)
static_assert(sizeof(tagJTSetupBytes) == 28);
static_assert(sizeof(tagProfile1) == 436 && offsetof(tagProfile1, bSound8) == 148);
static_assert(offsetof(tagProfile1, uSoundTS) == 164 && offsetof(tagProfile1, dist) == 168);
static_assert(offsetof(tagProfile1, r92) == 224);
static_assert(sizeof(tagProfile2) == 596 && offsetof(tagProfile2, tcd) == 296 && offsetof(tagProfile2, r92) == 384);
static_assert(sizeof(tagProfileJT) == 464 && sizeof(tagProfileCable) == 484);

constexpr const char16_t* kDefaultProfile = u"_DefaultConfig";

// The file-name suffix of a registration kind ("SE" ... "IM"); another kind
// gives an empty suffix.
CString ProfileSuffix(int kind);
// The profile folder of a channel usage ("\ConfigA\" ...); another usage
// gives "\ConfigA\".
CString ProfileFolder(int usage);
// Whether two profile names are the same: letter case does not count, as on
// the instrument's file system, so a name differing only in case never
// overwrites or hides another's file.
bool SameProfileName(const CString& a, const CString& b);

// The working copies from the live set-up.
void TakeProfile1(const CMainSource& source, int port, tagProfile1& out);
void TakeProfile2(const CMainSource& source, tagProfile2& out);

// A port's insertion part reset: zeroed, the six ratio pairs (1, 3), and the
// signal source 0.
void ResetInsertionPart(tagCanalData& cd);

// The working copies become the live set-up (usage: the dialog's usage).
void ApplyProfile(CGlobals& g, BYTE usage, const tagProfile1& p1, const tagProfile2& p2);

// The names of the profiles of a folder with the suffix (".prSE"): the
// default profile first, then every file of the suffix with the archive or
// normal attribute and the profile's size, in the order the file system
// gives, the suffix cut off. Other files (the mask choice files beside the
// profiles, files of another size) are no profiles and are not listed.
std::vector<CString> ListProfiles(const CString& folder, const CString& listSuffix, DWORD profileSize);
// The size of a profile file of the channel usage in the registration kind.
DWORD ProfileSize(int usage, int kind);

// The mask choice files: UTF-16LE text without byte-order mark or terminator.
bool WriteMaskChoiceFile(const CString& path, const CString& text);
CString ReadMaskChoiceFile(const CString& path);
