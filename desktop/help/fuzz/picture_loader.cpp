// Fuzzes the picture loader: any bytes as a JPEG file.
#include "PictureFile.h"

#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/testing.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static q5::test::TempRoots roots;
    static const std::string path = [] {
        q5::SetMessageBoxHandler([](const q5::MessageBoxRequest& r) { return q5::DefaultMessageBoxAnswer(r.type); });
        return q5::MapPath(u"C:\\picture.jpg");
    }();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    BITMAPINFOHEADER info{};
    CPixelBuffer bits;
    const CSize s = LoadPictureDib(u"C:\\picture.jpg", info, bits);
    if ((s.cx == 0) != !bits)
        std::abort();
    if (bits) {
        // Touch the last byte of the last row: the buffer holds every padded row.
        const size_t total = size_t(DibRowBytes(s.cx)) * size_t(s.cy);
        volatile unsigned char last = bits[total - 1];
        (void)last;
    }
    return 0;
}
