// Small helpers shared by the readers of stored session folders: the folder
// with its trailing backslash, the cable set-up's kind, the session length and
// the record sizes of the cable kinds.
#pragma once

#include <platform/base.h>

namespace session_files {

// Characters of the archive list's description buffer, terminating zero included.
constexpr int kCommentChars = 92;
// Bytes of the cable set-up file "Analog.ini".
constexpr UINT kCableSetupSize = 48;

inline bool IsCableKind(int kind) { return kind >= 6 && kind <= 10; }
// Cable record sizes: second records 8 (noise), 16 (attenuation), else 12;
// interval records 28 (attenuation), else 12.
inline int CableSecondRecordSize(int kind) { return kind == 6 ? 8 : kind == 8 ? 16 : 12; }
inline int CableIntervalRecordSize(int kind) { return kind == 8 ? 28 : 12; }

CString SessionFolder(LPCTSTR folder);
// The kind in the first byte of a readable 48-byte "Analog.ini".
bool ReadCableKind(const CString& folder, int& kind);
// The seconds count of the port's session file (0 when it cannot be read).
UINT SessionSeconds(const CString& folder, int port);

} // namespace session_files
