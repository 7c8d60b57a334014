// Fuzzes the "MASK.ini" parser of the commander's mask unpacker: it never
// reads past the image, a whole image built again gives the same bytes, and
// the names it would write pass the plain-name check only when they hold no
// separator, drive colon, ".." or control character.
#include "ShotFiles.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const q5shots::tagMaskIni ini = q5shots::ParseMaskIni(data, size);
    std::size_t used = std::size_t(ini.chosen.GetLength()) * 2;
    for (const q5shots::tagMaskFile& m : ini.masks) {
        used += 12 + std::size_t(m.name.GetLength()) * 2 + m.bytes.size();
        if (q5shots::IsPlainFileName(m.name)) {
            for (int i = 0; i < m.name.GetLength(); ++i) {
                const TCHAR c = m.name[i];
                if (c == u'\\' || c == u'/' || c == u':' || c < 0x20)
                    __builtin_trap();
            }
            if (m.name.Find(u"..") >= 0 || m.name.GetLength() > q5shots::MASK_NAME_MAX)
                __builtin_trap();
        }
    }
    if (used > size)
        __builtin_trap();
    // A complete image whose chosen name has no zero character is exactly
    // what the instrument's writer makes of the parts.
    if (ini.complete && used == size) {
        const std::vector<BYTE> again = q5shots::BuildMaskIni(ini.chosen, ini.masks);
        if (again.size() != size || (size && std::memcmp(again.data(), data, size) != 0))
            __builtin_trap();
    }
    return 0;
}
