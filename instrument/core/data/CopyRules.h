#pragma once
// The rules that every copy of archive sessions shares, whether it reads a
// local card or the instrument over the link: which files the name patterns
// select, and whether each session's set-up file arrived at the target.

#include <platform/base.h>

#include <functional>
#include <vector>

// mode 0 selects every file; mode > 0 leaves out, mode < 0 keeps only the
// files whose names contain one of the first |mode| patterns. Names and
// patterns are compared without regard to case.
bool CopyNameSelected(const CString& name, int mode, const CStringArray& patterns);

// A name a copy cannot hand back to the disk as it is: a path separator
// inside it, or bytes that are not UTF-8 (listed as U+FFFD). Two such names
// may become one; the copies leave them where they are and name them.
bool UncopyableName(const CString& name);

// The sub-folders a copy leaves where they are: for a folder of the source,
// why it stays (empty: it is copied). A folder left is not entered, nothing
// at the target is made or touched for it, and the copy names it among the
// files it could not copy.
using CopyLeftOut = std::function<CString(const CString& sourceFolder)>;
// Whether the copy leaves the source folder where it is; if so it is added
// to failed (when given) as "<below>\ (<why>)", below being its path under
// the copied folder.
bool FolderLeftOut(const CopyLeftOut& leftOut, const CString& sourceFolder, const CString& below,
                   CStringArray* failed);

// The source tree of a copy as the check reads it.
class CSessionSource {
public:
    virtual ~CSessionSource() = default;
    // Byte 4 (the registration kind) of a set-up file; false when unreadable.
    virtual bool SetupKind(const CString& setupPath, BYTE& kind) const = 0;
    // A file's length, 0xFFFFFFFF when it cannot be opened.
    virtual DWORD Length(const CString& path) const = 0;
    // The names of the sub-folders.
    virtual std::vector<CString> Subfolders(const CString& folder) const = 0;
};

// The source on this computer's own files.
const CSessionSource& LocalSessionSource();

// True when the program has been asked to end (an end signal, or the
// display's window closing) while a copy runs. The layer carries that close
// to this thread as a call that runs when the thread looks at its messages:
// it runs here, and the closes it queues stay queued for the loops that end
// the program. Copies look between files and blocks, and end as a cancel
// would, with COPY_STOPPED: each session not finished lacks its set-up file,
// which arrives last, the mark of an incomplete copy.
bool CopyStopAsked();
constexpr int COPY_STOPPED = -3;

// A copy over an existing file is made whole beside it first and takes its
// place in one rename, so that a copy that fails or is stopped leaves the
// earlier file exactly as it was (and a link there is replaced, never
// written through). CreateCopyPart makes the file in the making beside the
// target and gives its name; INVALID_HANDLE_VALUE with the layer's error
// when none can be made. The part is named "<name>.part~<n>", n its own file
// number (OwnNumberName), so that what a killed copy left is provably ours;
// a name taken by anything else (the user's file, a link, a folder) is
// passed over, never written through, and never blocks the copy.
HANDLE CreateCopyPart(const CString& target, CString& part);
// Whether a name has the shape of a part ("<name>.part~" or
// "<name>.part~<n>"); the user may have such names too.
bool IsCopyPartName(const CString& name);
// Removes from the folder the parts that copies killed earlier left of the
// files now to be written there (writes(name) true for the file's name):
// only plain files named by their own file number (OwnNumberName), none a
// live copy holds open. A user's file of a part's shape, a link, a folder,
// and the parts of files not written now stay; the folder is listed once,
// never entered further, and nothing is done in a folder that is a link.
// Gives the number of our own parts left because their files are not
// written now.
int RemoveLeftCopyParts(const CString& folder, const std::function<bool(const CString& name)>& writes);
// The writes of RemoveLeftCopyParts for the names given (compared without
// regard to case).
std::function<bool(const CString& name)> WritesNames(const std::vector<CString>& names);

// The temporary files the system makes beside what it writes (the copies'
// parts, the reports' temporaries) carry their own file number in their
// names, "<prefix><number><suffix>": a file of such a name whose number is
// not its own is not ours, whatever its shape, and a copy of ours made
// elsewhere gets another number. OwnNumberName gives the file made at path
// (open as handle) the name folder + prefix + its number + suffix, without
// replacing anything; the new path, or path itself when it cannot be given.
CString OwnNumberName(HANDLE handle, const CString& path, const CString& prefix, const CString& suffix);
// The same for a file that is not open (renamed, so refused while another
// holds it open); empty when it cannot be renamed.
CString MoveToOwnNumberName(const CString& path, const CString& prefix, const CString& suffix);
// Whether the entry name of the folder is a plain file (no link) named by
// its own number with prefix and suffix.
bool NamedByOwnNumber(const CString& folder, const CString& name, const CString& prefix, const CString& suffix);
// Moves a whole part over its target; the part is deleted when it cannot.
BOOL ReplaceWithCopyPart(const CString& part, const CString& target);
// True when something stands at the target (a file, a folder or a link).
bool ReplacesAFile(const CString& target);
// CopyFileW (the target replaced when it exists): through a part when
// something stands at the target, in place otherwise.
BOOL CopyFileThroughPart(LPCTSTR from, LPCTSTR to);

// True when every session of the kinds in the mask (0xFFFFFFFF all) below the
// source has its "TwoCanalSetup.ini", the mark of a complete copy, at the
// target with the source's length.
bool SetupsArrived(const CString& source, const CString& target, DWORD mask, const CSessionSource& from);
