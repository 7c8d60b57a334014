// What the graph views' reports share below the views' own bodies: the
// black-and-white painter swap, the snapshot of painter windows stacked into
// one picture, and the data table of point groups side by side.
#pragma once

#include "ReportFrame.h"
#include "ViewReportState.h"

#include <functional>
#include <utility>
#include <vector>

class CPaintBase;

class CViewReport : public CReportFrame {
public:
    using CReportFrame::CReportFrame;

    // Columns of a grouped table: up to 8 groups of two columns with a
    // separator column between groups.
    static constexpr int kMaxGroups = 8;
    // One cell more for a row filler that writes past the last column.
    static constexpr int kMaxColumns = kMaxGroups * 3;

    // A table of `groups` point groups per row. The header texts and widths
    // (in characters) of a group's columns, the caption printed above it.
    struct GroupedTable {
        CString caption;
        int groups = 5;
        int widths[3] = {5, 7, 0};
        CString heads[3];
        int cells = 2; // columns per group, 2 or 3
        // Alignment of a group's columns: 1 centre, 2 right (separators right).
        int aligns[3] = {2, 2, 2};
    };
    // Fills the data cells of one row from the first point on and answers the
    // groups it filled; the cells arrive emptied.
    using FillCells = std::function<int(int first, int groups, CString* cells)>;

    // The flags most graph views' reports share: the check boxes
    // independent, colour without graphs, the "Сохранено" box under the
    // application's title. colourChecks: the dark-screen question and the
    // printer's colour test.
    static ReportFlags GraphViewFlags(int type, bool options, bool colourChecks);

    // The window's report state into the report, and back after a command,
    // so that the printer and font sets chosen stay with the window.
    void TakeState(const ViewReportState& s);
    void GiveState(ViewReportState& s) const;
    // A report command of the window: the state is taken before it and given
    // back after it. False for other commands.
    bool RunCommand(UINT id, ViewReportState& state);

protected:
    // Reports without an options dialog: 1610 prints at once with the print
    // object's two report font sets (never the sets 2 and 1 a file report
    // leaves), 32785 writes at once; false for other commands.
    bool PrintOrSaveNow(UINT id);

    // True when the view draws its graphs on the dark background.
    bool GraphsDark() const;
    // The painters take the black-and-white colours with line width lw, and
    // get the screen colours of the settings back.
    void MonochromePainters(const std::vector<CPaintBase*>& painters, UINT lw);
    void RestorePainters(const std::vector<CPaintBase*>& painters, UINT lw);

    // The visible painter windows, one below the other, in one 16-bit BMP:
    // width the widest, height their sum (given also when the file failed).
    // In black and white the painters print in the monochrome colours; with
    // hideCursors their cursor display is off for the picture. Every change
    // is put back before it returns.
    // lineWidth: the width the painters draw with on screen (0: the line
    // width of the settings).
    bool SaveStackedPicture(const CString& path, const std::vector<CPaintBase*>& painters, int& width, int& height,
                            bool hideCursors, UINT lineWidth = 0, bool sideBySide = false);
    // The line width of the settings (at least 1).
    UINT SettingsLineWidth() const;
    // One painter printed from y at the left margin with the page's cursor
    // choice, in the monochrome colours in black and white; answers its
    // lower corner (y INT_MIN without data).
    CPoint PrintPainter(CPaintBase* painter, int y);
    // The page's "print the cursors' values" choice.
    static bool PrintCursorValues();

    // A left-aligned line in palette colour textColour (0 plain), on paper
    // and in HTML alike.
    void ColourLine(const CString& text, int textColour);
    // The title block, then the view's title in the proportional font between
    // empty lines; the fixed font follows.
    void WriteHeading(const CString& title);
    // The frequency-response mask verdict (nonzero passed), green or red in
    // colour.
    void MaskVerdictLine(BYTE verdict);

    // The grouped data table: the caption, then rows filled by fill until it
    // fills none. Cells are right-aligned; in HTML each passes the divide
    // escape.
    void WriteGroupedTable(const GroupedTable& table, const FillCells& fill);

    // A framed table of right-aligned cells: on paper the page engine's, in
    // HTML bordered with its cells in PRE, each cell passing the divide
    // escape (the cells may change).
    void BeginRightTable(int columns, const CString* heads, const int* widths);
    void RightTableRow(CString* cells);
    void EndRightTable();

private:
    std::vector<int> m_rightAlign;
    std::vector<UINT> m_rightFormats;
};
