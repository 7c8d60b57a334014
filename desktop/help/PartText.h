// The part editor's text: one part file cut into entries and blocks, and
// the splices that move, delete, insert and replace whole blocks.
#pragma once

#include "PartBlock.h"
#include "PartDocument.h"

#include <platform/base.h>

#include <string>
#include <vector>

constexpr int MAX_BLOCK_ENTRIES = 16;

// Entries and blocks found in a text. A block is one entry, or the A entries
// of a picture together with the I or L entry that follows them.
struct CEntryScan {
    int nEntries = 0;
    int anEntry[161];      // offset of each entry's kind letter (after "<\")
    int anEntryEnd[161];   // offset after each entry's "/>"
    int anEntryBlock[161]; // block of each entry; -1 for A, + and - entries
    int nBlocks = 0;
    int anBlockFirst[161];
    int anBlockCount[161];
    int nGroupSize = 0;    // entries of the last group found
    size_t nEnd = 0;       // where the last block ends: the end entry's "<\"
};

// Scans at most nMaxEntries entries; bMessages shows the two structure
// messages (a P inside a picture group stops the scan).
void ScanEntries(const std::string& text, int nMaxEntries, CEntryScan& scan);

class CPartText {
public:
    // Reads the part file; false (and no blocks) when it is missing, empty,
    // unreadable or larger than 16,384 bytes (with a message).
    bool Read(const CString& strPath);
    // Writes a temporary file beside the part and renames it over the part,
    // so a failed write leaves the old part as it was. A part file that was
    // there but could not be read is never saved over (with a message).
    bool Save(const CString& strPath) const;
    // Takes a text held in memory (bounded to the part's capacity).
    void SetText(std::string text);
    const std::string& Text() const { return m_text; }

    void IndexEntries();
    // Re-indexes and keeps the current block within the blocks.
    void Reindex();
    // The text of block i from its first "<\" to the next block's ("" when
    // i is not a block).
    std::string BlockText(int i) const;
    bool IsBlock(int i) const { return i >= 0 && i < m_scan.nBlocks; }

    // The splices; each re-indexes. False when nothing changed; a result
    // past 16,384 bytes is refused with a message.
    bool DeleteBlock(int i);
    bool InsertBlock(const std::string& strBlock, int nAfter);
    // Inserts after the current block (nothing when it is not a block and
    // not -1, the state after the last block was deleted).
    bool InsertAfterCurrent(const std::string& strBlock);
    bool ReplaceBlock(const std::string& strBlock);
    bool MoveBlockUp();
    bool MoveBlockDown();

    // Copies each picture an I or L entry names from strImageFolder into the
    // part's own folder there and points the entry at it; the number of
    // entries changed (0 when nothing changed, -1 when refused).
    int DistributePictures(const CString& strImageFolder, const CString& strPart);

    const CEntryScan& Scan() const { return m_scan; }
    int Blocks() const { return m_scan.nBlocks; }
    int m_nCurBlock = 0;

private:
    size_t BlockStart(int i) const;
    bool Replace(std::string text);

    std::string m_text;
    CEntryScan m_scan;
    ULONGLONG m_nUnreadSize = 0; // size of the part file that Read refused
};

// The form of a block as the editor shows it: the kind and style of its
// last entry, link, picture name and gap ("0" when none), its picture lines
// and the text as written, so that rebuilding an untouched block gives the
// same bytes.
void ParseBlockFields(const std::string& strBlock, CBlockFields& fields);

// The gap after a right-button release at x in a client area of width cx:
// -1 within 10 pixels of the left edge, +1 within 10 of the right edge,
// else the drag's length when the press (dwPressTime, nPressX; time 0 =
// none) lasted less than 5,000 ms.
int RightButtonGap(int nGap, int x, int cx, DWORD dwPressTime, int nPressX, DWORD dwNow);

// Which of the editor's control groups the kind enables.
struct CKindEnables {
    bool bLinkAndText; // link edit, "G", block text, style list
    bool bPicture;     // picture edit, "P", gap
    bool bLines;       // the line controls
    bool bAdd;         // "Add"
    bool bRebuild;     // "Обновить блок"
};
CKindEnables EnableByKind(char cKind, bool bHasPicture, bool bHasLines);
