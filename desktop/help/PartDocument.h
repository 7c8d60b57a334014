// The loaded help part: the file in one buffer cut into entries.
#pragma once

#include <platform/base.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int MAX_PART_ENTRIES = 160;
// The most a help part holds: what the part editor reads and writes. The
// viewer reads no more of a longer file.
constexpr int MAX_PART_BYTES = 16384;

// "Слишком большой файл (size>16384) " and the context, when given.
void PartTooLargeMessage(ULONGLONG nSize, const CString& strContext = CString());

// Upper-cased entry kind of a tag text ("" gives 0).
char EntryKind(const char* pszTag);
// A part name as written in a link or a picture field: ANSI to wide, tabs
// as blanks, blanks cut at both ends.
CString CleanPartName(std::string_view name);
// First part whose name equals the name without regard to case, or -1.
int FindPartName(const CStringArray& parts, const CString& name);

class CPartDocument {
public:
    CPartDocument() { Clear(); }

    // Part names of the index: links resolve against them.
    void SetPartNames(const CStringArray* pParts);
    // Sized to the index; every part starts with time 0.
    void SetPartCount(int nParts) { m_pPartTime.assign(size_t(nParts > 0 ? nParts : 0), 0); }
    // Called when a part file's modification time changed since it was last read.
    std::function<void(int)> m_onPartChanged;

    // Reads folder + "Text\" + name + ".txt" of part i (folder ends with "\"):
    // at most MAX_PART_BYTES of it, with a message when the bound cut off
    // what the part would have shown.
    bool LoadPart(const CString& strFolder, int i);
    // Cuts a part held in memory into entries (LoadPart's second half).
    void ParseText(std::string text);
    void Clear();

    bool HasText() const { return m_bHasText; }
    // Bytes of the part file held (the text and its terminating zero).
    size_t TextBytes() const { return m_pPartText.size(); }
    // The kind letter of entry i, upper-cased.
    char Kind(int i) const { return EntryKind(m_apszTag[i]); }
    // The link of the k-th L or P entry.
    int LinkOfSlot(int k) const { return k >= 0 && k < MAX_PART_ENTRIES ? m_anLink[k] : -1; }

    int m_nEntries = 0;
    const char* m_apszTag[MAX_PART_ENTRIES];
    const char* m_apszText[MAX_PART_ENTRIES];
    int m_anLink[MAX_PART_ENTRIES];
    std::vector<uint32_t> m_pPartTime;

private:
    std::vector<char> m_pPartText;
    bool m_bHasText = false;
    bool m_bEnded = false; // the cutting stopped at an end entry or a zero byte
    const CStringArray* m_pParts = nullptr;
};
