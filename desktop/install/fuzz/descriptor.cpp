// Fuzzes the update descriptor reader: every family holds at most 100
// values, none empty, none crossing a line end, none with a lower-case
// Latin letter; a move accepted by SplitCopyFolder has two relative halves
// with no drive and no ".." component, so it cannot leave the software folder.
#include "Update.h"

#include <cstdint>
#include <string_view>

namespace {

// A ".." component, blanks around it ignored (as the device ignores them).
bool HasClimb(const CString& half) {
    int at = 0;
    for (CString part = half.Tokenize(u"\\/", at); at >= 0; part = half.Tokenize(u"\\/", at))
        if (part.Trim() == u"..")
            return true;
    return false;
}

void CheckValues(const std::vector<CString>& values) {
    if (values.size() > 100)
        __builtin_trap();
    for (const CString& v : values) {
        if (v.IsEmpty())
            __builtin_trap();
        for (int i = 0; i < v.GetLength(); ++i)
            if (v[i] == u'\r' || v[i] == u'\n' || (v[i] >= u'a' && v[i] <= u'z'))
                __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UpdateDescriptor d;
    ParseDescriptor(std::string_view(reinterpret_cast<const char*>(data), size), d);
    CheckValues(d.excludeFolders);
    CheckValues(d.excludeFiles);
    CheckValues(d.copyFolders);
    for (const CString& entry : d.copyFolders) {
        CString source, target;
        if (!SplitCopyFolder(entry, source, target))
            continue;
        for (const CString* half : {&source, &target})
            if (half->IsEmpty() || (*half)[0] == u'\\' || (*half)[0] == u'/' || half->Find(u':') >= 0 ||
                HasClimb(*half))
                __builtin_trap();
    }
    return 0;
}
