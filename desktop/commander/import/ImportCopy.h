#pragma once
// The copies of the import dialog: a selected folder or session of the
// instrument (over the link) or of a card in a local drive into the local
// archive, in full or reduced to 1-minute or 15-minute data, and the texts
// and rules the dialog shows around them.

#include <platform/base.h>

class CWnd;

// "\Korvane\E1\DATA\": the instrument's data folder below a storage root. On
// the desktop CAddress::COMMON_SAVING_FOLDER is the local archive, so the
// import joins this text to the instrument's and the cards' roots itself.
CString InstrumentDataFolder();

// "015" followed by the instrument number of an identity file's image
// (exactly 80 bytes); empty for any other size.
CString SerialFromIdentity(const BYTE* bytes, std::size_t size);
// The serial of the card whose root is given ("E:"): its identity file
// "\Korvane\E1\DATA\MetReg.ini"; "0000000" when it is not exactly 80 bytes.
CString CardSerial(const CString& cardRoot);
// The local archive folder of an instrument: archive root, "Q5#", the serial
// and a backslash.
CString ImportArchiveFolder(const CString& serial);

// The statistics text: "" for 0 bytes, else "Сеансов <n>\n" (when n is not 0)
// and the size in B, KB, or MB above 9216 KB; sizePart gets the size alone.
CString ImportStatisticsText(DWORD bytes, int sessions, CString* sizePart = nullptr);
// Minutes the time question of a full copy over the link names (0: no question).
int ImportCopyMinutes(DWORD totalBytes);

// The parts of a description as the dialog reads it.
struct ImportDescription {
    CString text;      // the description, cut before "$"
    CString kindText;  // between "$" and "|"
    CString marks;     // after "|"
    int posSecond = -1; // of "1с"
    int posMinute = -1; // of "1м"
    int maskType = -1;  // of "АЧХ"; 1 for an empty description of a selected item
};
ImportDescription ParseImportDescription(const CString& description, bool selected);
// Which of the three copies a selection allows.
struct ImportCopyButtons {
    bool full = false, minute = false, quarter = false;
};
ImportCopyButtons AllowedImportCopies(bool selected, const ImportDescription& d);

// The copy modes: 0 in full, 1 without per-second files, 2 without
// per-second and per-minute files.
enum ImportCopyMode { IMPORT_FULL = 0, IMPORT_TO_1M = 1, IMPORT_TO_15M = 2 };
// The names a mode leaves out (the set-up file always: it arrives last).
CStringArray& ImportExcludedNames(int mode, CStringArray& names);

struct ImportCopyRequest {
    CString path;          // the selected folder or session (no trailing backslash)
    CString sourceRoot;    // storage root + data folder + date prefix
    CString datePrefix;
    CString archiveFolder; // ImportArchiveFolder of the source
    CString cardRoot;      // the card's root ("E:"), for a card
    int mode = IMPORT_FULL;
    DWORD mask = 0xFFFFFFFF;
    int maskType = -1;     // above 0: cable masks, else voice-channel masks
    CWnd* progress = nullptr;
    HWND owner = nullptr;
};
// The folder below the data folder, with the date prefix.
CString ImportRelativePath(const CString& path, const CString& sourceRoot, const CString& datePrefix);
// Copies over the link; true when both passes copied and every session's
// set-up file arrived. A session still being recorded (SessionNotFiled) is
// not copied, nothing of the archive's for it is touched, and it is named in
// the error box with what else stayed: the copy is incomplete. A selected
// folder whose path holds a name that is not UTF-8 is not copied at all and
// is named (from a card too), as is one whose folder in the local archive,
// or a folder above it there, is a link: nothing is written through it. A stop (CopyStopAsked), during the copy or the
// masks, ends it as not done, without a box.
bool RemoteImportCopy(const ImportCopyRequest& r);
// Copies from a card in a local drive; the same result, and false when a
// file could not be copied (its name holds a path separator or is not valid
// UTF-8, or the copy failed): those are named in an error box. A session
// whose recording was cut short is copied as it is. Both copies remove, in
// each folder they write, the parts that copies of the very files they
// write there, killed earlier, left (RemoveLeftCopyParts): nothing else.
bool LocalImportCopy(const ImportCopyRequest& r);
// The box's text: "Не скопированы файлы:" and a line per file (below the
// copied folder), the first IMPORT_FAILED_NAMES_SHOWN of them, then the count.
constexpr int IMPORT_FAILED_NAMES_SHOWN = 20;
CString ImportFailedFilesText(const CStringArray& names);
// Fetches the instrument's combined tolerance masks (cable ones when cable)
// into the archive folder and unpacks them there, the progress window showing
// the fetch and the masks (UnpackMaskIni); each mask (or combined file) left
// out is added to refused as "<folder>\<name>: <why>". A stop ends it.
void FetchImportMasks(const CString& archiveFolder, bool cable, CWnd* progress, CStringArray* refused = nullptr);
// The box's text: "Не распакованы маски:" and a line per mask left out, the
// first IMPORT_FAILED_NAMES_SHOWN of them, then the count.
CString ImportMaskFailuresText(const CStringArray& lines);
