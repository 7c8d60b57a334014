// Page headers and footers of printed reports: the block of texts the user
// sets once (a running header, eight heading lines, five signature lines and
// the switch for the cursor read-outs), its file "HeFo.ini" beside the
// program or in a session's folder, and the routines that print it.
#pragma once

#include <platform/base.h>

#include <cstddef>
#include <cstdint>

class CGlobals;
class CPrivatePrint;

#pragma pack(push, 1)
// One line of the block (172 bytes).
struct HeFoEntry {
    std::int32_t iAlign;    // 0: 0 left, 1 centred, 2 right
    std::int32_t iStyle;    // 4: 0 text, 1 text bold, 2 heading, 3 heading bold
    char16_t szText[82];    // 8: zero-terminated
};
// The block as "HeFo.ini" holds it (2,412 bytes, little-endian).
struct tagHeFo {
    std::int32_t iPrintCursor;      // 0: reports print the graph cursors' read-outs
    HeFoEntry Entry[14];            // 4: 0 header, 1..8 headings, 9..13 signatures
};
#pragma pack(pop)
static_assert(sizeof(HeFoEntry) == 172);
static_assert(offsetof(HeFoEntry, szText) == 8);
static_assert(sizeof(tagHeFo) == 2412);
static_assert(offsetof(tagHeFo, Entry) == 4);

constexpr int HEFO_ENTRIES = 14;
constexpr int HEFO_HEADER = 0;
constexpr int HEFO_FIRST_HEADING = 1, HEFO_LAST_HEADING = 8;
constexpr int HEFO_FIRST_SIGNATURE = 9, HEFO_LAST_SIGNATURE = 13;
// Characters a line may hold: texts (styles 0, 1) and headings (2, 3).
constexpr int HEFO_TEXT_CHARS = 80;
constexpr int HEFO_HEADING_CHARS = 70;

// The block of the run with its loaded flag. The flag is cleared whenever a
// session is loaded or unloaded, so that the next report reads the file that
// applies to the session now loaded.
struct CHeFo {
    tagHeFo Data{};
    bool bLoaded = false;

    void Clear() { Data = tagHeFo{}; }
    CString Text(int entry) const;
    // Sets the entry's text, cut to what its style allows.
    void SetText(int entry, const CString& text);
};
extern CHeFo g_HeFo;

// The characters a line of that style may hold.
int HeFoTextLimit(int style);
constexpr const char16_t* HEFO_FILE_NAME = u"HeFo.ini";
// "HeFo.ini" of the program folder, and of the loaded session's folder
// (empty without a session).
CString HeFoProgramFile();
CString HeFoSessionFile(const CGlobals* g);
// Clears the block and reads it from the session's "HeFo.ini" when that file
// exists and is not empty, else from the program folder's; a file of
// another length leaves the block cleared. Sets the loaded flag.
void LoadHeFo(const CGlobals* g);
// The central state whose session the reports' LoadHeFo reads (the main
// window sets it).
void SetHeFoGlobals(const CGlobals* g);
// Writes the block as the whole file; true on success.
bool SaveHeFo(const CString& path);

// The page callback of every printed report: at the top of a page the
// running header in the default font set, "Стр. N" at the right of the same
// line from page 2 on, a rule and one empty line. Nothing at a page's end
// or when the default set is negative. The current font comes back.
void PrintPageHeader(CPrivatePrint* print, int page, bool atTop, int defaultSet);
// Installs PrintPageHeader as the page callback of print.
void SetHeFoPageCallback(CPrivatePrint& print, int defaultSet);
// The headings (entries 1..8) or the signatures (9..13): styles 0 and 1 in
// the text set, 2 and 3 in the heading set, the variant being the style;
// 2 points more after a heading style. The font is left as it is.
void PrintHeadLines(CPrivatePrint* print, int textSet, int headingSet, bool headings);
