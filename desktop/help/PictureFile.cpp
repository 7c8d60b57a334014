/*
 * Decodes JPEG files into malloc-style buffers and prepares them as rows for Windows bitmaps.
 * ReadJpeg opens the file, lets DecodeJpeg run libjpeg and reports failures; the row layout it is
 * given decides between plain RGB and ready bitmap rows. LoadPictureDib fills the header that
 * DrawDib later needs together with the same bits. SwapRedBlue, FlipRows and MakeDibRows do the
 * bitmap conversion in separate steps on unpadded rows.
 */
#include "PictureFile.h"

#include "HelpUtil.h"

#include <platform/cfile.h>
#include <platform/kernel.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

// How decoded rows are laid out in the output buffer.
struct RowLayout {
    J_COLOR_SPACE space; // JCS_RGB or JCS_EXT_BGR
    bool bPadded;        // rows padded to 4 bytes
    bool bBottomUp;
};

enum DecodeStatus { DECODE_OK, DECODE_FATAL, DECODE_NO_MEMORY, DECODE_UNSUPPORTED };

// mgr must stay the first member: libjpeg hands back only a pointer to it, and JpegErrorExit casts
// that to the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg requires that error_exit does not return, so control jumps back to the setjmp in
// DecodeJpeg. The box is shown here, which is why ReadJpeg adds no message for DECODE_FATAL.
void JpegErrorExit(j_common_ptr info) {
    MessageBox(nullptr, u"", u"JPEG Fatal Error", MB_OK | MB_ICONERROR);
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void JpegQuiet(j_common_ptr) {}

size_t RowBytes(int width, bool padded) {
    return padded ? size_t(DibRowBytes(width)) : size_t(width) * 3;
}

// The one function that runs libjpeg. It holds no C++ object, so the error
// exit may leave it by longjmp; on every road the decompressor is destroyed.
// Everything changed after setjmp and read after the jump is volatile.
DecodeStatus DecodeJpeg(FILE* file, const RowLayout* layout, unsigned char** pOut, int* pWidth, int* pHeight) {
    jpeg_decompress_struct cinfo;
    JpegError error;
    unsigned char* volatile image = nullptr;
    *pOut = nullptr;
    cinfo.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = JpegErrorExit;
    error.mgr.output_message = JpegQuiet;
    // setjmp returns 0 at first and 1 after an error. image is then null or the calloc block, and
    // free accepts both.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(image);
        return DECODE_FATAL;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    // Only these sources are accepted for conversion to three-byte pixels. Others, such as CMYK,
    // end as DECODE_UNSUPPORTED, for which ReadJpeg returns null without a message.
    if (cinfo.jpeg_color_space != JCS_GRAYSCALE && cinfo.jpeg_color_space != JCS_YCbCr &&
        cinfo.jpeg_color_space != JCS_RGB) {
        jpeg_destroy_decompress(&cinfo);
        return DECODE_UNSUPPORTED;
    }
    cinfo.out_color_space = layout->space;
    jpeg_calc_output_dimensions(&cinfo);
    const size_t width = cinfo.output_width;
    const size_t height = cinfo.output_height;
    const size_t row = RowBytes(int(width), layout->bPadded);
    // Dividing the limit avoids an overflow in height * row, and the zero test must come before
    // the division. For 10000 x 5000 pixels a padded row is 30000 bytes, the limit gives 134217728
    // / 5000 = 26843, and the picture is refused.
    if (width == 0 || height == 0 || cinfo.output_components != 3 || row > MAX_PICTURE_BYTES / height) {
        jpeg_destroy_decompress(&cinfo);
        return DECODE_NO_MEMORY;
    }
    // calloc leaves the padding bytes at the end of each row zero.
    image = static_cast<unsigned char*>(std::calloc(height, row));
    if (!image) {
        jpeg_destroy_decompress(&cinfo);
        return DECODE_NO_MEMORY;
    }
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        const size_t y = cinfo.output_scanline;
        // Bottom-up output mirrors the row index: with height 3, scanline 0 goes to row 2 and
        // scanline 2 to row 0.
        JSAMPROW target = image + (layout->bBottomUp ? height - 1 - y : y) * row;
        if (jpeg_read_scanlines(&cinfo, &target, 1) != 1)
            break;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    *pOut = image;
    *pWidth = int(width);
    *pHeight = int(height);
    return DECODE_OK;
}

CPixelBuffer ReadJpeg(const CString& strPath, const RowLayout& layout, int& nWidth, int& nHeight) {
    nWidth = nHeight = 0;
    FILE* file = std::fopen(q5::MapPath(strPath.GetString()).c_str(), "rb");
    if (!file) {
        CString msg;
        msg.Format(u"JPEG :\nCan't open %s\n", strPath.GetString());
        AfxMessageBox(msg, MB_OK);
        return nullptr;
    }
    unsigned char* image = nullptr;
    // The sizes are written only on DECODE_OK, and the FILE stays owned here, so it is closed
    // whatever the status.
    const DecodeStatus status = DecodeJpeg(file, &layout, &image, &nWidth, &nHeight);
    std::fclose(file);
    if (status == DECODE_NO_MEMORY)
        AfxMessageBox(u"JpegFile :\nOut of memory", MB_ICONERROR);
    if (status != DECODE_OK) {
        nWidth = nHeight = 0;
        return nullptr;
    }
    // Ownership passes to the smart pointer, whose deleter calls free to match the calloc.
    return CPixelBuffer(image);
}

} // namespace

int DibRowBytes(int nWidth) {
    // Rounds the 24-bit row up to whole 32-bit units: width 5 gives (120 + 31) / 32 = 4 units, so
    // 16 bytes for 15 bytes of pixels.
    return ((nWidth * 24 + 31) / 32) * 4;
}

CString FindPictureFile(const CString& strPath) {
    const CString file = strPath + u".jpg";
    return FileExists(file) > 0 ? file : CString();
}

CPixelBuffer ReadJpegRgb(const CString& strPath, int& nWidth, int& nHeight) {
    return ReadJpeg(strPath, RowLayout{JCS_RGB, false, false}, nWidth, nHeight);
}

void SwapRedBlue(unsigned char* pBits, int nWidth, int nHeight) {
    if (!pBits)
        return;
    // Pixels are walked as one run, so the rows must be unpadded.
    const size_t n = size_t(nWidth) * size_t(nHeight);
    for (size_t i = 0; i < n; ++i)
        std::swap(pBits[i * 3], pBits[i * 3 + 2]);
}

void FlipRows(unsigned char* pBits, int nWidth, int nHeight) {
    if (!pBits)
        return;
    const size_t row = size_t(nWidth) * 3;
    // Rows are exchanged in place from both ends inwards; with an odd height the middle row stays
    // where it is.
    for (int top = 0, bottom = nHeight - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pBits + size_t(top) * row, pBits + size_t(top + 1) * row, pBits + size_t(bottom) * row);
}

CPixelBuffer MakeDibRows(const unsigned char* pBits, int nWidth, int nHeight, int& nRowBytes) {
    nRowBytes = DibRowBytes(nWidth);
    // The caller's rows stay untouched, and the new buffer's padding is zero from calloc.
    auto* rows = static_cast<unsigned char*>(std::calloc(size_t(nHeight), size_t(nRowBytes)));
    if (!rows)
        return nullptr;
    for (int y = 0; y < nHeight; ++y)
        std::memcpy(rows + size_t(y) * size_t(nRowBytes), pBits + size_t(y) * size_t(nWidth) * 3, size_t(nWidth) * 3);
    return CPixelBuffer(rows);
}

// Decodes straight into the bottom-up BGR rows: the same bytes as reading
// RGB and then swapping, flipping and padding them.
CSize LoadPictureDib(const CString& strFile, BITMAPINFOHEADER& info, CPixelBuffer& bits) {
    int width = 0;
    int height = 0;
    // A failed load also replaces the old bits with null, while info keeps its former content.
    bits = ReadJpeg(strFile, RowLayout{JCS_EXT_BGR, true, true}, width, height);
    if (!bits)
        return CSize(0, 0);
    info = BITMAPINFOHEADER{};
    info.biSize = sizeof(BITMAPINFOHEADER);
    info.biWidth = width;
    // A positive height marks the rows as bottom-up, which matches the layout asked of ReadJpeg.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    return CSize(width, height);
}

void DrawDib(CDC* pDC, int x, int y, const BITMAPINFOHEADER& info, const unsigned char* pBits) {
    if (!pBits)
        return;
    BITMAPINFO bmi{};
    bmi.bmiHeader = info;
    ::StretchDIBits(pDC->GetSafeHdc(), x, y, info.biWidth, info.biHeight, 0, 0, info.biWidth, info.biHeight, pBits,
                    &bmi, DIB_RGB_COLORS, SRCCOPY);
}
