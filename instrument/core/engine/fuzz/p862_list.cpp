// Fuzzes the reader of the reference list "P862.txt": whatever the file
// holds, only plain names are added, at most as many as its count says.
#include "Address.h"
#include "CL.h"
#include "PM_pesq.h"

#include <platform/kernel.h>
#include <platform/testing.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static q5::test::TempRoots* roots = [] {
        auto* r = new q5::test::TempRoots();
        r->CreateCard();
        CL::MyCreateDirectory(CAddress::KORVANE_FOLDER() + u"\\");
        return r;
    }();
    (void)roots;
    {
        CFile f;
        if (!f.Open(CAddress::KORVANE_FOLDER() + u"\\P862.txt", CFile::modeCreate | CFile::modeWrite))
            return 0;
        if (size)
            f.Write(data, UINT(size));
        f.Close();
    }
    CArray<CString, CString> names;
    CPM_pesq::ReadP862File(names);
    int count = 0;
    for (std::size_t i = 0; i < 4 && 2 * i + 1 < size; ++i) {
        const char16_t c = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
        if (c >= u'0' && c <= u'9')
            count = count * 10 + (c - u'0');
    }
    if (names.GetSize() > count)
        std::abort();
    for (int i = 0; i < names.GetSize(); ++i)
        if (!CPM_pesq::IsPlainFileName(names[i]))
            std::abort();
    return 0;
}
