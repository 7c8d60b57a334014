/*
 * Holds one part file as bytes and cuts it into blocks by scanning for "<\" and "/>". The scan
 * stores offsets into the text, so they hold only until the text changes: after Read or SetText
 * the caller must index, while the splices go through Replace, which indexes again itself. A
 * splice builds the whole new text first, so a refused one leaves text and scan as they were. The
 * free functions at the end turn a block into form fields and work out the gap and the enabled
 * controls.
 */
#include "PartText.h"

#include "HelpUtil.h"

#include <platform/codepage.h>
#include <platform/files.h>
#include <platform/msgbox.h>

#include <algorithm>
#include <cctype>

namespace {

void Message(const CString& text) { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }

size_t FindTag(const std::string& text, size_t from) {
    return from >= text.size() ? std::string::npos : text.find("<\\", from);
}

} // namespace

void ScanEntries(const std::string& text, int nMaxEntries, CEntryScan& scan) {
    scan.nEntries = 0;
    scan.nBlocks = 0;
    scan.nGroupSize = 0;
    scan.nEnd = text.size();
    bool group = false;
    int groupStart = 0;
    size_t pos = 0;
    for (int n = 0;; ++n) {
        size_t tag = FindTag(text, pos);
        // A group still open at the limit is left out whole: nEnd goes back to its first tag, so
        // the last block does not take in half a group.
        if (n >= nMaxEntries) {
            // Bounded: the entries past the last one indexed stay untouched.
            scan.nEnd = group ? size_t(groupStart) : (tag == std::string::npos ? text.size() : tag);
            return;
        }
        scan.anEntryBlock[n] = -1;
        if (tag == std::string::npos)
            return;
        scan.anEntry[n] = int(tag + 2);
        if (!group)
            scan.anBlockFirst[scan.nBlocks] = n;
        // Only a capital E ends the part; a small e falls to the default case and becomes a block.
        if (tag + 2 < text.size() && text[tag + 2] == 'E') {
            scan.nEnd = tag;
            return;
        }
        const char kind = char(std::toupper(static_cast<unsigned char>(tag + 2 < text.size() ? text[tag + 2] : 0)));
        if (group && kind == 'P') {
            Message(u"Линии должны предшествовать рисунку");
            scan.nEnd = size_t(groupStart);
            return;
        }
        switch (kind) {
        case '+':
        case '-':
            if (group) {
                Message(u"+ или - оказались внутри блока линии -рисунок");
            } else {
                scan.anBlockCount[scan.nBlocks++] = 1;
                scan.nGroupSize = 1;
            }
            break;
        case 'A':
            if (group) {
                ++scan.anBlockCount[scan.nBlocks];
            } else {
                group = true;
                groupStart = int(tag);
                scan.anBlockFirst[scan.nBlocks] = n;
                scan.anBlockCount[scan.nBlocks] = 1;
            }
            break;
        case 'I':
        case 'L':
            scan.anEntryBlock[n] = scan.nBlocks;
            if (group)
                ++scan.anBlockCount[scan.nBlocks];
            else
                scan.anBlockCount[scan.nBlocks] = 1;
            group = false;
            scan.nGroupSize = scan.anBlockCount[scan.nBlocks++];
            break;
        default:
            scan.anEntryBlock[n] = scan.nBlocks;
            scan.anBlockCount[scan.nBlocks++] = 1;
            scan.nGroupSize = 1;
            break;
        }
        if (group)
            scan.nGroupSize = scan.anBlockCount[scan.nBlocks];
        // For "<\P1 x/>" at offset 0, anEntry is 2 and anEntryEnd is 8. Without a "/>" the entry
        // is not counted in nEntries, and the scan stops with nEnd at the end of the text.
        const size_t close = text.find("/>", tag + 2);
        if (close == std::string::npos)
            return;
        scan.anEntryEnd[n] = int(close + 2);
        scan.nEntries = n + 1;
        pos = close + 2;
    }
}

bool CPartText::Read(const CString& strPath) {
    m_text.clear();
    m_scan = CEntryScan{};
    m_nUnreadSize = 0;
    // All 64 bits: a file of 4 GiB and a few bytes must not pass for a few bytes.
    const ULONGLONG size = FileSize(strPath);
    if (size == 0 || GetFileLength(strPath) == INVALID_FILE_SIZE)
        return false;
    if (size > ULONGLONG(MAX_PART_BYTES)) {
        // The size is kept so that Save can tell a refused file from a missing or empty one, which
        // leaves it 0 and may be written.
        m_nUnreadSize = size;
        PartTooLargeMessage(size);
        return false;
    }
    CFile file;
    CFileException error;
    if (!file.Open(strPath, CFile::modeRead | CFile::shareDenyNone, &error)) {
        m_nUnreadSize = size;
        ExceptionMessage(error, u" ReadPartFile");
        return false;
    }
    std::string text(size_t(size), '\0');
    text.resize(file.Read(text.data(), UINT(text.size())));
    m_text = std::move(text);
    return true;
}

bool CPartText::Save(const CString& strPath) const {
    // A part that is there but was not read holds nothing of the file: saving
    // it would put an empty or new text in place of the user's whole part.
    if (m_nUnreadSize > 0) {
        if (m_nUnreadSize > ULONGLONG(MAX_PART_BYTES))
            PartTooLargeMessage(m_nUnreadSize, u"SavePartFile");
        else
            MyFormatMessage(ERROR_ACCESS_DENIED, u" SavePartFile");
        return false;
    }
    // A part marked read-only keeps its text, as creating it over it fails.
    if (const DWORD attributes = ::GetFileAttributesW(strPath);
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        MyFormatMessage(ERROR_ACCESS_DENIED, u" SavePartFile");
        return false;
    }
    // The temporary file is made new: one left behind goes first, and a link
    // in its place is removed rather than written through.
    const CString temp = strPath + u".tmp";
    ::DeleteFileW(temp);
    HANDLE h = ::CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        MyFormatMessage(::GetLastError(), u" SavePartFile");
        return false;
    }
    DWORD written = 0;
    const BOOL ok = ::WriteFile(h, m_text.data(), DWORD(m_text.size()), &written, nullptr) &&
                    written == DWORD(m_text.size());
    // The error is taken before CloseHandle can change it. A short write may leave no error code,
    // so ERROR_WRITE_FAULT stands in.
    const DWORD error = ok ? 0 : (::GetLastError() ? ::GetLastError() : DWORD(ERROR_WRITE_FAULT));
    ::CloseHandle(h);
    // The rename is tried only after a complete write, so until then the old part is untouched.
    if (!ok || !::MoveFileExW(temp, strPath, MOVEFILE_REPLACE_EXISTING)) {
        MyFormatMessage(ok ? ::GetLastError() : error, u" SavePartFile");
        ::DeleteFileW(temp);
        return false;
    }
    return true;
}

// Cuts a longer text off at the limit without a message. The scan still describes the old text
// until IndexEntries or Reindex runs.
void CPartText::SetText(std::string text) {
    if (text.size() > size_t(MAX_PART_BYTES))
        text.resize(size_t(MAX_PART_BYTES));
    m_text = std::move(text);
}

void CPartText::IndexEntries() { ScanEntries(m_text, 160, m_scan); }

// With no blocks left the current block becomes -1, which InsertAfterCurrent accepts as a place to
// insert.
void CPartText::Reindex() {
    IndexEntries();
    if (m_nCurBlock >= m_scan.nBlocks)
        m_nCurBlock = m_scan.nBlocks - 1;
}

// For i equal to the block count this is nEnd, so BlockStart(i + 1) is the end of any block i, the
// last included. Text between two blocks thus belongs to the earlier one. Callers must not pass a
// negative i.
size_t CPartText::BlockStart(int i) const {
    if (i >= m_scan.nBlocks)
        return m_scan.nEnd;
    return size_t(m_scan.anEntry[m_scan.anBlockFirst[i]] - 2);
}

std::string CPartText::BlockText(int i) const {
    if (!IsBlock(i))
        return {};
    const size_t from = BlockStart(i), to = BlockStart(i + 1);
    return m_text.substr(from, to - from);
}

bool CPartText::Replace(std::string text) {
    if (text.size() > size_t(MAX_PART_BYTES)) {
        PartTooLargeMessage(text.size());
        return false;
    }
    m_text = std::move(text);
    Reindex();
    return true;
}

// The current number stays and is only clamped: deleting block 1 of three while it is current
// makes the old block 2 current, and deleting the last one steps back.
bool CPartText::DeleteBlock(int i) {
    if (!IsBlock(i))
        return false;
    return Replace(m_text.substr(0, BlockStart(i)) + m_text.substr(BlockStart(i + 1)));
}

// An nAfter of -1 inserts before the first block or, when there are none, at nEnd, which is in
// front of the end entry.
bool CPartText::InsertBlock(const std::string& strBlock, int nAfter) {
    if (nAfter < -1 || nAfter >= m_scan.nBlocks)
        return false;
    const size_t at = BlockStart(nAfter + 1);
    const int cur = m_nCurBlock;
    // Set before Replace, because Replace indexes again and clamps this number to the new block
    // count.
    m_nCurBlock = nAfter + 1;
    if (!Replace(m_text.substr(0, at) + strBlock + m_text.substr(at))) {
        m_nCurBlock = cur;
        return false;
    }
    return true;
}

bool CPartText::InsertAfterCurrent(const std::string& strBlock) {
    if (m_nCurBlock != -1 && !IsBlock(m_nCurBlock))
        return false;
    return InsertBlock(strBlock, m_nCurBlock);
}

bool CPartText::ReplaceBlock(const std::string& strBlock) {
    const int i = m_nCurBlock;
    if (!IsBlock(i))
        return false;
    // This is the same range BlockText returns, including the text after the last "/>", so
    // strBlock must bring that text along or it is lost.
    const size_t from = BlockStart(i), to = BlockStart(i + 1);
    if (!Replace(m_text.substr(0, from) + strBlock + m_text.substr(to)))
        return false;
    m_nCurBlock = std::min(i, m_scan.nBlocks - 1);
    return true;
}

bool CPartText::MoveBlockUp() {
    const int i = m_nCurBlock;
    if (i < 1 || !IsBlock(i))
        return false;
    // Blocks i - 1 and i are the ranges a to b and b to c. With 0, 10 and 25 the 15 bytes of block
    // i go first, then the 10 bytes of the other.
    const size_t a = BlockStart(i - 1), b = BlockStart(i), c = BlockStart(i + 1);
    const int cur = m_nCurBlock;
    m_nCurBlock = i - 1;
    if (!Replace(m_text.substr(0, a) + m_text.substr(b, c - b) + m_text.substr(a, b - a) + m_text.substr(c))) {
        m_nCurBlock = cur;
        return false;
    }
    return true;
}

bool CPartText::MoveBlockDown() {
    const int i = m_nCurBlock;
    if (i < 0 || i + 1 >= m_scan.nBlocks)
        return false;
    // Moving a block down is moving the next one up. MoveBlockUp leaves that neighbour current, so
    // the number is set to i + 1 afterwards to stay with the block the user moved.
    m_nCurBlock = i + 1;
    if (!MoveBlockUp()) {
        m_nCurBlock = i;
        return false;
    }
    m_nCurBlock = i + 1;
    return true;
}

// Works on a copy of the text and adds the part's folder in front of each picture name whose file
// was copied. An entry that fails at some step is skipped and keeps its name.
int CPartText::DistributePictures(const CString& strImageFolder, const CString& strPart) {
    CString base = strImageFolder;
    if (base.Right(1) != u"\\")
        base += u"\\";
    CString folder = strPart;
    if (folder.Right(1) != u"\\")
        folder += u"\\";
    const std::string folderBytes = q5::ToCp1251(std::u16string_view(folder.GetString(), size_t(folder.GetLength())));
    std::string text = m_text;
    int changed = 0;
    size_t pos = 0;
    for (size_t tag; (tag = FindTag(text, pos)) != std::string::npos;) {
        const char kind = tag + 2 < text.size() ? char(std::toupper(static_cast<unsigned char>(text[tag + 2]))) : 0;
        pos = tag + 2;
        if (kind != 'I' && kind != 'L')
            continue;
        size_t start = text.find(' ', tag + 2);
        const size_t close = text.find("/>", tag + 2);
        if (start == std::string::npos || close == std::string::npos || start > close)
            continue;
        while (start < close && text[start] == ' ')
            ++start;
        // find gives npos when there is no semicolon, and min then picks close.
        const size_t stop = std::min(text.find(';', start), close);
        std::string name = text.substr(start, stop - start);
        const size_t first = name.find_first_not_of(" \t"), last = name.find_last_not_of(" \t");
        if (first == std::string::npos)
            continue;
        name = name.substr(first, last - first + 1);
        // A name that already has a folder is left alone, so a second run does not add the folder
        // again. A backslash in first place does not count.
        if (name.find('\\', 1) != std::string::npos)
            continue;
        const CString wide(q5::FromCp1251(name).c_str());
        const CString source = base + wide + u".JPG";
        const CString target = base + folder + wide + u".JPG";
        if (FileExists(source) == 0 || !MyCreateDirectory(target))
            continue;
        // The copy is made new: an earlier one goes first, and a link in its
        // place is removed rather than written through.
        ::DeleteFileW(target);
        if (!::CopyFileW(source, target, TRUE))
            continue;
        // Replace the name in place: text before it, the new name, the rest.
        text = text.substr(0, start + first) + folderBytes + text.substr(start + first);
        // The insertion moved the entry's "/>" by the folder's length: with close at 20 and 5
        // bytes added, the search goes on at 25.
        pos = close + folderBytes.size();
        ++changed;
    }
    if (changed == 0)
        return 0;
    // On refusal m_text still has the old names, though the pictures copied so far stay on disk.
    if (text.size() > size_t(MAX_PART_BYTES)) {
        PartTooLargeMessage(text.size());
        return -1;
    }
    m_text = std::move(text);
    Reindex();
    return changed;
}

namespace {

// Tabs inside the text turn into spaces as well, not just those at the ends.
std::string Trimmed(std::string s) {
    std::replace(s.begin(), s.end(), '\t', ' ');
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

CString Wide(const std::string& s) { return CString(q5::FromCp1251(s).c_str()); }

} // namespace

// A entries only add picture lines; the entry after them sets the other fields. An unknown kind
// becomes C and an unknown style 1.
void ParseBlockFields(const std::string& strBlock, CBlockFields& fields) {
    fields = CBlockFields{};
    CEntryScan scan;
    ScanEntries(strBlock, MAX_BLOCK_ENTRIES, scan);
    for (int n = 0; n < scan.nEntries; ++n) {
        const size_t from = size_t(scan.anEntry[n]), close = size_t(scan.anEntryEnd[n]) - 2;
        const std::string content = strBlock.substr(from, close - from);
        const size_t next = n + 1 < scan.nEntries ? size_t(scan.anEntry[n + 1] - 2) : strBlock.size();
        const std::string text = strBlock.substr(close + 2, next - close - 2);
        const char kind = char(std::toupper(static_cast<unsigned char>(content[0])));
        if (kind == 'A') {
            AddImageLine(content.c_str() + 1, text.c_str(), fields.lines);
            continue;
        }
        fields.cKind = std::string_view("PIL+-").find(kind) != std::string_view::npos ? kind : 'C';
        const char style = content.size() > 1 ? content[1] : 0;
        fields.cStyle = style && std::string_view("1059").find(style) != std::string_view::npos ? style : '1';
        const std::string body = Trimmed(content.size() > 2 ? content.substr(2) : std::string());
        const size_t semi = body.find(';');
        // For "pic; link; 5" in an L entry the semicolons are at 3 and 9, giving picture "pic",
        // link "link" and gap "5".
        const size_t semi2 = semi == std::string::npos ? semi : body.find(';', semi + 1);
        if (kind == 'P')
            fields.strLink = Wide(Trimmed(body.substr(0, semi)));
        if (kind == 'L' && semi != std::string::npos)
            fields.strLink = Wide(Trimmed(body.substr(semi + 1, semi2 == std::string::npos ? semi2 : semi2 - semi - 1)));
        if (kind == 'I' || kind == 'L') {
            fields.strPicture = Wide(Trimmed(body.substr(0, semi)));
            fields.strGap = semi2 == std::string::npos ? CString(u"0") : Wide(Trimmed(body.substr(semi2 + 1)));
        }
        fields.strText = Wide(text);
        fields.strContent = content;
        fields.strRawText = text;
    }
}

// The edges win over a drag. With cx 400 and gap 7, a release at 5 gives 6 and one at 395 gives 8,
// while a press at 100 released at 112 in time gives 19. The unsigned subtraction stays right when
// the tick count wraps past zero.
int RightButtonGap(int nGap, int x, int cx, DWORD dwPressTime, int nPressX, DWORD dwNow) {
    if (x < 10)
        return nGap - 1;
    if (x > cx - 10)
        return nGap + 1;
    if (dwPressTime != 0 && dwNow - dwPressTime < 5000)
        return nGap + (x - nPressX);
    return nGap;
}

CKindEnables EnableByKind(char cKind, bool bHasPicture, bool bHasLines) {
    const bool sign = cKind == '+' || cKind == '-';
    CKindEnables e;
    e.bLinkAndText = !sign && cKind != 'I';
    e.bPicture = !sign && cKind != 'P';
    e.bLines = bHasPicture && bHasLines;
    e.bAdd = bHasPicture;
    e.bRebuild = cKind != 'C';
    return e;
}
