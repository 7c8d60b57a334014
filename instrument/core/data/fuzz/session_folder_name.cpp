// Fuzzes the session folder name readers: the time read from a session path
// and the test of a session folder name.
#include "CL.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text += char16_t(data[i] | (data[i + 1] << 8));
    // Bytes taken as ASCII too, the usual form of a path.
    std::u16string narrow(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    for (const auto& t : {text, narrow}) {
        std::u16string z(t.c_str());  // up to the first zero
        CString path(z.c_str());
        SYSTEMTIME st;
        if (CL::PMReadSystemTimeFromPath(&path, st)) {
            // A time read as valid reads back the same from its own session path.
            CString sub;
            CL::SysTimeToPath(st, sub);
            sub.Insert(0, u'\\');
            SYSTEMTIME again;
            if (!CL::PMReadSystemTimeFromPath(&sub, again) || again.wYear != st.wYear ||
                again.wMonth != st.wMonth || again.wDay != st.wDay || again.wHour != st.wHour ||
                again.wMinute != st.wMinute || again.wSecond != st.wSecond)
                std::abort();
            SYSTEMTIME back;
            CL::PMRestoreTime(CL::PMSaveTime(st), back);
            if (back.wYear != st.wYear || back.wMonth != st.wMonth || back.wDay != st.wDay ||
                back.wSecond != st.wSecond)
                std::abort();
        }
        CL::PathIsSeance(path);
    }
    return 0;
}
