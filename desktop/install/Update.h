// The instrument software update: the descriptors "UPDATE????.txt" beside
// the installer, the choice of the one meant for the instrument's version,
// and the update itself over the link (moves, deletion of the previous
// software, copy of the "Zavovid" tree onto the card), with its progress
// and outcome in the dialog's status control.
#pragma once

#include "InstallUtil.h"
#include "RemoteOps.h"

#include <platform/base.h>

#include <map>
#include <string_view>
#include <vector>

class CWnd;

// What a descriptor holds: the values come upper-cased, empty ones left out,
// each family in the order of its numbers 00 to 99.
struct UpdateDescriptor {
    bool hasNewVersion = false;
    CString newVersion;
    std::vector<CString> excludeFolders, excludeFiles, copyFolders;
};
// Reads a descriptor's text (8-bit, code page 1251); false, with nothing
// read, when the text holds a byte no such text holds: a control byte other
// than tab, CR and LF (NUL among them), DEL, or 0x98, undefined in the code
// page. A Ctrl-Z as the very last byte is an end-of-file mark, not text.
bool ParseDescriptor(std::string_view text, UpdateDescriptor& out);

// A move "source:target" of a descriptor, both relative to the software
// folder: false when a half is empty or absolute, names a drive or climbs
// out with "..", so that no move leaves that folder.
bool SplitCopyFolder(const CString& entry, CString& source, CString& target);

// How an update ended: done, declined by the user at its question, or
// refused or failed (the installer then ends with exit code 1).
enum class UpdateOutcome : int { Done, Declined, Failed };

// The update's texts.
extern const TCHAR kUpdateDone[];
extern const TCHAR kUpdateFailed[];

class CInstrumentUpdate {
public:
    // The folder that holds the descriptors and "Zavovid" (by default the
    // installer's own).
    explicit CInstrumentUpdate(const CString& installerFolder = GetInstallerFolder());

    // The handler of the update button; status is the dialog's status text.
    // Failed for every refusal (no descriptor, no link, a stranger device,
    // a descriptor or delivery refused) and every failure after a change.
    UpdateOutcome UpdateInstrument(CWnd* status);
    void ListDescriptors();
    // Picks the descriptor for m_strVersionCode and reads it; false (after
    // one message box) when it cannot be read.
    bool ChooseDescriptor();

    CString m_strFolder;
    // Descriptor names upper-cased and sorted, and each one as listed.
    install::CSortStringArray m_arrDescriptors;
    std::map<CString, CString> m_listedNames;
    CString m_strVersionText = u"00.00";
    CString m_strVersionCode = u"0000";
    CString m_strNewVersion;
    CStringArray m_arrExcludeFolders, m_arrExcludeFiles, m_arrCopyFolders;
    // The descriptor chosen last (its name as listed).
    CString m_strChosen;

private:
    CStringArray m_arrKeptPaths;

    // What the deletion keeps: the descriptor's names, and by their paths
    // the session archive and the identity file, whatever the descriptor says.
    RemoteKeep Keep();
    // The checks before the first change; false after one message.
    bool CheckBeforeChange(bool installed);
    // Whether a move (halves relative to the software folder) would take
    // something kept away or put something inside it; false after a
    // reported failure of the device.
    bool MoveTouchesKept(const CString& source, const CString& target, bool& touches);
    void Finish(CWnd* status, const TCHAR* text);
};
