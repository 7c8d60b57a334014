/*
 * Turns device contexts and windows into 16-bit BMP files, and cuts and repeats heading texts for
 * tables. SaveWindowToBmp paints a window into a memory context and hands that to
 * WriteDCToBmpFile, which copies the pixels to a bitmap, has BitmapToDIB convert them and writes
 * the result behind a file header. The CReportCommit active at that moment decides under which
 * name the file is made and who tells the user of a failure. The text routines at the end are
 * independent of the pictures and fill arrays the caller provides.
 */
#include "ReportFiles.h"

#include "CL.h"
#include "PaintBase.h"
#include "ReportCommit.h"

#include <platform/kernel.h>
#include <platform/ui.h>

#include <cstring>

namespace {

// Shows a failed file operation as the class library's file exception would.
void ShowBmpFileError(DWORD error, LPCTSTR name) {
    CFileException e(CFileException::OsErrorToException(LONG(error)), LONG(error), name);
    CL::ExceptionMessage(&e, _T(" WriteDCToBmpFile"));
}

// A short write counts as a failure although WriteFile succeeded; the system then need not have
// set an error, which is why WriteDCToBmpFile has a code of its own to fall back on.
bool WriteAll(HANDLE file, const void* data, DWORD size) {
    DWORD written = 0;
    return ::WriteFile(file, data, size, &written, nullptr) && written == size;
}

} // namespace

// The caller owns the returned bitmap and frees it with DeleteObject.
HBITMAP CopyDCToBitmap(CDC* dc, int width, int height) {
    if (!dc || !dc->m_hDC || width <= 0 || height <= 0)
        return nullptr;
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc->m_hDC, width, height);
    if (!bitmap)
        return nullptr;
    HDC copy = ::CreateCompatibleDC(dc->m_hDC);
    if (!copy) {
        ::DeleteObject(bitmap);
        return nullptr;
    }
    // The context's first bitmap goes back before the context is deleted, so the returned bitmap
    // is selected nowhere, as GetDIBits requires.
    HGDIOBJ old = ::SelectObject(copy, bitmap);
    ::BitBlt(copy, 0, 0, width, height, dc->m_hDC, 0, 0, SRCCOPY);
    ::SelectObject(copy, old);
    ::DeleteDC(copy);
    return bitmap;
}

std::vector<BYTE> BitmapToDIB(HBITMAP bitmap, int bitsPerPixel, DWORD compression) {
    BITMAP bm{};
    if (!bitmap || ::GetObject(bitmap, sizeof bm, &bm) == 0)
        return {};
    BITMAPINFOHEADER header{};
    header.biSize = BMP_INFO_SIZE;
    header.biWidth = bm.bmWidth;
    header.biHeight = bm.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = WORD(bitsPerPixel);
    header.biCompression = compression;
    // The header is followed by room for a colour table; GetDIBits may fill
    // it in, so it is handed the whole area.
    std::vector<BYTE> dib(BMP_HEADER_AREA, 0);
    std::memcpy(dib.data(), &header, sizeof header);
    auto* info = reinterpret_cast<BITMAPINFO*>(dib.data());
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc)
        return {};
    std::vector<BYTE> result;
    // The rows the conversion will write; a smaller size reported is refused.
    const std::size_t rows = ((std::size_t(bm.bmWidth) * std::size_t(bitsPerPixel) + 31) / 32) * 4 *
                             std::size_t(bm.bmHeight);
    // The call without a buffer only reports the image size. Rows are padded to four bytes: 101
    // pixels of 16 bits take 202 bytes and are stored as 204.
    if (::GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), nullptr, info, DIB_RGB_COLORS) != 0 &&
        info->bmiHeader.biSizeImage != 0 && info->bmiHeader.biSizeImage >= rows) {
        header.biSizeImage = info->bmiHeader.biSizeImage;
        dib.resize(std::size_t(BMP_HEADER_AREA) + header.biSizeImage);
        // The resize may have moved the buffer, so the pointer into it is taken again.
        info = reinterpret_cast<BITMAPINFO*>(dib.data());
        if (::GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), dib.data() + BMP_HEADER_AREA, info, DIB_RGB_COLORS) ==
            bm.bmHeight) {
            // The header as written, the gap zero whatever the conversion left there.
            std::memset(dib.data(), 0, BMP_HEADER_AREA);
            std::memcpy(dib.data(), &header, sizeof header);
            result = std::move(dib);
        }
    }
    ::DeleteDC(dc);
    return result;
}

bool WriteDCToBmpFile(CDC* dc, int width, int height, LPCTSTR name) {
    HBITMAP bitmap = CopyDCToBitmap(dc, width, height);
    if (!bitmap)
        return false;
    const std::vector<BYTE> dib = BitmapToDIB(bitmap, 16, BI_RGB);
    ::DeleteObject(bitmap);
    if (dib.empty())
        return false;
    // Within a report the picture is made under a temporary name and takes
    // its own with the report; a picture that cannot be written fails the
    // report, which tells why.
    CReportCommit* commit = CReportCommit::Active();
    CString path = name;
    auto failed = [&](DWORD error) {
        if (commit)
            commit->Fail(error, name);
        else
            ShowBmpFileError(error, name);
        return false;
    };
    // Within a report the name must be free; outside one an existing file is overwritten.
    HANDLE file = commit ? commit->CreateNewFile(name, 0)
                         : ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return failed(::GetLastError());
    if (commit)
        path = commit->TemporaryOf(name);
    BITMAPFILEHEADER head{};
    head.bfType = 0x4D42; // "BM"
    // dib already holds the header area: 100 x 50 pixels give 10,000 bytes of rows, a dib of
    // 11,076 and a file of 11,090.
    head.bfSize = DWORD(dib.size() - BMP_HEADER_AREA) + BMP_PIXEL_OFFSET;
    head.bfOffBits = BMP_PIXEL_OFFSET;
    const bool written = WriteAll(file, &head, sizeof head) && WriteAll(file, dib.data(), DWORD(dib.size()));
    // Read before CloseHandle, which could replace the error.
    DWORD error = written ? 0 : ::GetLastError();
    const bool closed = ::CloseHandle(file) != FALSE;
    if (written && closed)
        return true;
    if (!error && !closed)
        error = ::GetLastError();
    // A picture cut short (a full disk) is no picture.
    ::DeleteFileW(path);
    return failed(error ? error : DWORD(ERROR_WRITE_FAULT));
}

bool SaveWindowToBmp(const CString& name, CPaintBase* window, int* width, int* height) {
    CRect r(0, 0, 0, 0);
    if (window && window->GetSafeHwnd())
        window->GetWindowRect(&r);
    if (width)
        *width = r.Width();
    if (height)
        *height = r.Height();
    if (r.Width() <= 0 || r.Height() <= 0)
        return false;
    HDC screen = ::GetDC(nullptr);
    CDC memory;
    CBitmap bitmap;
    bool made = memory.CreateCompatibleDC(CDC::FromHandle(screen)) &&
                bitmap.CreateCompatibleBitmap(CDC::FromHandle(screen), r.Width(), r.Height());
    ::ReleaseDC(nullptr, screen);
    if (!made)
        return false;
    CBitmap* old = memory.SelectObject(&bitmap);
    window->RePaint(&memory, 0, 0);
    CString file = name;
    if (file.Find(_T(".bmp")) < 0)
        file += _T(".bmp");
    const bool written = WriteDCToBmpFile(&memory, r.Width(), r.Height(), file);
    // The locals are destroyed in reverse order, bitmap before memory, so the bitmap has to leave
    // the context here.
    memory.SelectObject(old);
    return written;
}

void SplitTextParts(const CString& text, CString* parts, int count) {
    if (!parts || count <= 0)
        return;
    const int length = text.GetLength();
    int part = 0, begin = 0;
    // "ab cd,ef" gives "ab", "cd" and "ef"; "ab c,de" gives "ab" and "c,de", because the comma
    // stands too close behind the blank to be looked at.
    for (int i = 2; i < length && part < count - 1; ++i) {
        if (text[i] != u' ' && text[i] != u',')
            continue;
        parts[part++] = text.Mid(begin, i - begin);
        begin = i + 1;
        i += 2; // with the loop's step: three characters after the separator
    }
    if (begin < length)
        parts[part] = text.Mid(begin);
}

void BuildGroupedTexts(int groups, int n, const CString* texts, CString* out) {
    int k = 0;
    for (int g = 0; g < groups; ++g) {
        if (g > 0)
            out[k++] = _T("  ");
        for (int i = 0; i < n; ++i)
            out[k++] = texts[i];
    }
}

// Two groups of the widths 8 and 10 give 8, 10, 2, 8, 10 and the result 5.
int BuildGroupedWidths(int groups, int n, const int* widths, int* out) {
    int k = 0;
    for (int g = 0; g < groups; ++g) {
        if (g > 0)
            out[k++] = 2;
        for (int i = 0; i < n; ++i)
            out[k++] = widths[i];
    }
    return k;
}
