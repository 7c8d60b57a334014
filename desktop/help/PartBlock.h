// The mark-up the part editor writes: one block of entries from the fields
// of its form.
#pragma once

#include "ImageLine.h"

#include <platform/base.h>

#include <string>

constexpr int MAX_BLOCK_CHARS = 1023;

// The form of one block: kind letter (P, I, L, +, -, C), style digit, link,
// picture name, gap, text and the picture lines of an I or L entry.
struct CBlockFields {
    char cKind = 'P';
    char cStyle = '1';
    CString strLink;
    CString strPicture;
    CString strGap;
    CString strText;
    CImageLineArray lines;
    // As read: the last entry's tag content (after "<\" up to "/>") and its
    // text, in the 8-bit code page.
    std::string strContent;
    std::string strRawText;
};

enum BuildResult { BUILD_OK, BUILD_NO_PICTURE, BUILD_TOO_LONG };

// Appends the piece in the 8-bit code page without its trailing CR and LF.
void AppendField(std::string& out, const CString& piece);
// One A entry.
std::string WriteLineEntry(const tagImageLine& line);
// The block text; BUILD_NO_PICTURE for an I entry without a picture, and
// BUILD_TOO_LONG past 1,023 characters (the caller keeps its old block).
BuildResult BuildBlock(const CBlockFields& fields, std::string& out);
// The message of a refused build ("" for BUILD_OK).
CString BuildBlockMessage(BuildResult result, size_t nLength);
