// Fuzzes the update descriptor reader: a text holding a byte no text
// descriptor holds (a control byte but tab, CR and LF; DEL; 0x98) is
// refused with nothing read (a Ctrl-Z as the very last byte ends the text
// instead), any other is read as the key search of every
// key/value file finds it, key by key; every family holds at most 100
// values, none empty, none crossing a line end, none with a lower-case
// Latin letter; a move accepted by SplitCopyFolder has two relative halves
// with no drive and no ".." component, so it cannot leave the software folder.
#include "Update.h"

#include <KeyValue.h>

#include <platform/codepage.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// The descriptor as the key search reads it, one key at a time.
UpdateDescriptor KeyByKey(std::string_view text) {
    UpdateDescriptor d;
    const auto value = [&](const std::string& key, bool& found) {
        std::string v;
        found = keyvalue::FindKeyValue(text, key, v, keyvalue::UpperCase::Cp1251);
        return found ? CString(q5::FromCp1251(v).c_str()) : CString();
    };
    bool found = false;
    d.newVersion = value("NewVersion", found);
    d.hasNewVersion = found;
    char digits[3];
    for (int n = 0; n <= 99; ++n) {
        std::snprintf(digits, sizeof digits, "%.2d", n);
        for (auto [family, list] : {std::pair{"ExcludeFolder", &d.excludeFolders},
                                    std::pair{"ExcludeFile", &d.excludeFiles}, std::pair{"CopyFolder", &d.copyFolders}}) {
            const CString v = value(std::string(family) + digits, found);
            if (!v.IsEmpty())
                list->push_back(v);
        }
    }
    return d;
}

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
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    // A Ctrl-Z as the very last byte is an end-of-file mark: the text ends before it.
    const std::string_view text = !raw.empty() && raw.back() == '\x1a' ? raw.substr(0, size - 1) : raw;
    bool text8 = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0x7F || c == 0x98)
            text8 = false;
    }
    if (ParseDescriptor(raw, d) != text8)
        __builtin_trap();
    if (!text8) {
        if (d.hasNewVersion || !d.newVersion.IsEmpty() || !d.excludeFolders.empty() || !d.excludeFiles.empty() ||
            !d.copyFolders.empty())
            __builtin_trap();
        return 0;
    }
    const UpdateDescriptor expected = KeyByKey(text);
    if (d.hasNewVersion != expected.hasNewVersion || d.newVersion != expected.newVersion ||
        d.excludeFolders != expected.excludeFolders || d.excludeFiles != expected.excludeFiles ||
        d.copyFolders != expected.copyFolders)
        __builtin_trap();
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
