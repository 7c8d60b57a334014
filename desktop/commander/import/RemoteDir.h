#pragma once
// The session import dialog: the archive of one source (the instrument over
// USB or an instrument's card in a local drive) as a folder tree, filtered by
// registration kind, with the copies in full or reduced to 1 or 15 minutes.

#include <platform/ui.h>

#include <vector>

class CGlobals;

class CRemoteDir : public CDialog {
public:
    enum { IDD = 132 };
    static constexpr UINT IDI_ICON_SMALL = 358;
    static constexpr UINT IDI_ICON = 359;

    explicit CRemoteDir(CWnd* parent);
    ~CRemoteDir() override;

    // Inputs, set by the import command before DoModal.
    CGlobals* m_pGlobals = nullptr;
    CString m_sSerial = u"0000000"; // "015" and the instrument number, or "0000000"
    BYTE m_bConnection = 0;         // 0 a card in a local drive, 1 the instrument over USB
    int m_iKindMask = -1;           // registration kinds shown (0 is taken as -1); read back after DoModal
    BYTE m_bRemoteCable = 0;        // the instrument's identity has the cable option
    BYTE m_bLocalCable = 0;         // a local card's identity has it
    CString m_sDatePrefix;          // "", "YYYY_MM\" or "YYYY_MM\YYYY_MM_DD\"
    std::vector<CString> m_LocalRoots; // "C:" .. "Z:", or "?" for a drive without instrument data
    bool m_bLocalSources = false;      // at least one entry of m_LocalRoots is a source
};
