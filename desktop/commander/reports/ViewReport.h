// What the graph views' reports share below the views' own bodies: the
// black-and-white painter swap, the snapshot of painter windows stacked into
// one picture, and the data table of point groups side by side.
#pragma once

#include "ReportFrame.h"

#include <functional>
#include <utility>
#include <vector>

class CPaintBase;

class CViewReport : public CReportFrame {
public:
    using CReportFrame::CReportFrame;

    // Columns of a grouped table: up to 8 groups of two (or three) columns
    // with a separator column between groups; one cell more for a row filler
    // that writes past the last column.
    static constexpr int kMaxGroups = 8;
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
    // sideBySide puts them left to right (width their sum, height the
    // tallest); lineWidth above 0 is the painters' width while captured and
    // after (else that of the settings).
    bool SaveStackedPicture(const CString& path, const std::vector<CPaintBase*>& painters, int& width, int& height,
                            bool hideCursors, bool sideBySide = false, UINT lineWidth = 0);

    // One text line in a palette colour (on paper and in HTML).
    void ColourLine(const CString& text, int colour);
    // The page's "print the cursors' values" choice.
    static bool PrintCursorValues();

    // The grouped data table: the caption, then rows filled by fill until it
    // fills none. Cells are right-aligned; in HTML each passes the divide
    // escape.
    void WriteGroupedTable(const GroupedTable& table, const FillCells& fill);
};

// A view's report that reads what the view shows through its ReportData.
template <class View, class Report>
class CReportOfView : public Report {
public:
    explicit CReportOfView(View& view) : Report(&view, view.GetPGlobals()), m_view(view) {}

protected:
    decltype(std::declval<View&>().ReportData()) Collect() override { return m_view.ReportData(); }

private:
    View& m_view;
};
