// Small helpers shared by the readers of stored session folders: the folder
// with its trailing backslash, the cable set-up's kind, the session length and
// little-endian words of stored records.
#pragma once

#include <platform/base.h>

#include <cstdint>
#include <cstring>

namespace session_files {

// Characters of the archive list's description buffer, terminating zero included.
constexpr int kCommentChars = 92;
// Bytes of the cable set-up file "Analog.ini".
constexpr UINT kCableSetupSize = 48;

// Little-endian words of stored records, at any alignment.
inline UINT Read32(const BYTE* p) {
    UINT v;
    std::memcpy(&v, p, 4);
    return v;
}
inline UINT Read16(const BYTE* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline bool IsCableKind(int kind) { return kind >= 6 && kind <= 10; }

// The mark of a session's spectrum or voice-channel records in its
// description: "ТЧ", or by cable kind "Спектр", "Спектр,АЧХ", "Рефлектограмма".
inline LPCTSTR SpectrumMark(int kind) {
    if (!IsCableKind(kind))
        return u"ТЧ";
    return kind == 10 ? u"Рефлектограмма" : kind == 9 ? u"Спектр,АЧХ" : u"Спектр";
}

CString SessionFolder(LPCTSTR folder);
// The kind in the first byte of a readable 48-byte "Analog.ini".
bool ReadCableKind(const CString& folder, int& kind);
// The seconds count of the port's session file (0 when it cannot be read).
UINT SessionSeconds(const CString& folder, int port);

} // namespace session_files
