// Help pictures: JPEG files decoded with libjpeg into device-independent
// bitmap rows.
#pragma once

#include <platform/base.h>
#include <platform/gdi.h>

#include <cstdlib>
#include <memory>

struct CFreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using CPixelBuffer = std::unique_ptr<unsigned char[], CFreeDeleter>;

// Largest decoded picture accepted, in bytes of padded rows.
constexpr size_t MAX_PICTURE_BYTES = size_t(128) << 20;

// Path + ".jpg" when that file exists and is not empty, else "".
CString FindPictureFile(const CString& strPath);

// Top-down RGB rows, 3 bytes per pixel, not padded; null on failure.
CPixelBuffer ReadJpegRgb(const CString& strPath, int& nWidth, int& nHeight);
void SwapRedBlue(unsigned char* pBits, int nWidth, int nHeight);
void FlipRows(unsigned char* pBits, int nWidth, int nHeight);
// Copies the rows into rows padded to 4 bytes; gives the row size.
CPixelBuffer MakeDibRows(const unsigned char* pBits, int nWidth, int nHeight, int& nRowBytes);
int DibRowBytes(int nWidth);

// Bottom-up BGR rows padded to 4 bytes and their header; (0, 0) on failure.
CSize LoadPictureDib(const CString& strFile, BITMAPINFOHEADER& info, CPixelBuffer& bits);

// Draws decoded rows 1:1 with their top-left corner at (x, y).
void DrawDib(CDC* pDC, int x, int y, const BITMAPINFOHEADER& info, const unsigned char* pBits);
