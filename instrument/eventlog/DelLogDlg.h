// CDelLogDlg: the dialog "Delete" that removes for good every event-log
// record dated from one day up to, not including, another day, from
// "error.log" and "error.dat", and keeps the other records with their words.
// The files are written back as whole records and the words they refer to.
// A log longer than the viewer reads, or one that cannot be read whole, is
// left as it is. Both files are held exclusively from the first read to the last write, so
// no program can append in between; a failed write puts the original bytes
// back, and "OK" comes only when both files were rewritten completely.
#pragma once

#include <platform/ui.h>

#include <functional>

class CDelLogDlg : public CDialog {
public:
    static constexpr UINT IDD = 134;
    static constexpr UINT IDC_FROM = 1010;
    static constexpr UINT IDC_TO = 1011;
    static constexpr UINT IDC_DELETE = 1008;

    explicit CDelLogDlg(CWnd* parent = nullptr);

    // Deletes the records with from <= packed time < to (packed day times),
    // with the messages of the dialog. True when "OK" was reported.
    static bool DeleteRange(int from, int to);

    // Writes through a handle; tests replace it to make writes fail.
    using Writer = std::function<BOOL(HANDLE, const void*, DWORD, DWORD*)>;
    static void SetWriter(Writer writer);

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void OnDelete();
};
