// CJTPointsDlg: what the windows of the two jitter tolerance runs (JTF and
// MTJ) share. A graph of points over a logarithmic frequency axis from
// 10 Hz with a mask line, three tables of 13 points beside each other below
// it, the date and time, the table set-up, and the redraw on the run's
// progress message. Each window adds its own points, columns and layout.
#pragma once

#include "MeasureView.h"
#include "ViewReportState.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPaintPoints;
class CPMListCtrl;
struct tagDPoint;

class CJTPointsDlg : public CMeasureView {
    DECLARE_DYNAMIC(CJTPointsDlg)
public:
    static constexpr UINT IDC_DATETIME = 1179;
    static constexpr UINT IDC_LIST[3] = {4100, 4101, 4102};
    static constexpr int kRowsPerList = 13;

    // What the two windows differ in below their own code.
    struct Kind {
        BYTE windowNumber;
        int memBase;
        UINT dataMessage;  // the run's progress message
        UINT tableCommand; // opens the table set-up
        int tableKind;     // the set-up's kind of table
        bool tableNotifiesMain;
        UINT maskPoints;
    };

    CJTPointsDlg(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals, const Kind& kind);

    // Set by the host before DoModal: the session start. SYSTEMTIME is packed
    // (alignment 1): aligned here so that its words may be read in place.
    alignas(8) SYSTEMTIME m_stTime{};

    CPMListCtrl* List(int i) const { return m_pList[i].get(); }
    CPaintPoints* Painter() const { return m_pPaint.get(); }
    int PerDecade() const { return m_nPerDecade; }
    UINT ShownPoints() const { return m_uShown; }
    const POINT* Points() const { return m_Points.data(); }

#ifdef Q5_DESKTOP
    // The report state lives with the window; the reports read the channel
    // (0 A, 1 B).
    ViewReportState m_Report;
    int ReportChannel() const { return m_bCanal; }
#endif

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void SetColorsAndLW() override;
    void PaintPictures() override;
    void AddPopupMenuItems() override;
    void SetBtnStopFrame() override;
    void InitCommandBar(int menuId, bool withToolbar) override;
    void OnRestart() override { HandlingData(); }
    void OnFileOrientation() override;

    // Each window's own steps, which the shared ones call.
    virtual void HandlingData() = 0;
    virtual void ReloadTablesData() = 0;
    virtual void SetDateTime() = 0;
    virtual void SetAxisToPicture() = 0;

    // The windows of the parts: lists, painter, and the exit in the log.
    void ReleaseParts();
    // The shown port and the point capacity: a stored run's points, else the
    // planned ones, at most a table's worth.
    void TakeRun(int canal, unsigned stored, unsigned planned);
    // The zeroed point buffer; false where memory ran out (the capacity is
    // kept for the message and the caller then sets it to 0).
    bool AllocatePoints();
    // The mask line and the painter objects.
    void AllocateGraph();
    bool Stored() const;
    // The painter's axes: frequency decades across, the given labels up.
    void SetAxes(UINT labelCount, CString* labels, int yDivisions, const TCHAR* caption);

    // The table frequencies: the buffer to fill (all zero), a stored run's
    // point frequencies, and the rows with the frequency, a second column
    // from the frequency and " - " in the third.
    unsigned* FreqBuffer();
    template <class Point>
    unsigned StoredFreqs(const Point* stored) {
        unsigned n = 0;
        for (unsigned i = 0; stored && i < unsigned(m_nCapacity); ++i)
            m_Freqs[n++] = stored[i].uFreq;
        return n;
    }
    void CreateLists(const CString (&headers)[3]);
    // n at most the capacity.
    void FillTables(unsigned n, CString (*second)(unsigned freq));
    void InvalidateLists();

    // The graph: the buffer cleared, an empty graph on the port, the x of a
    // frequency and the points shown with the mask.
    void ClearPoints();
    void ShowNoPoints(int canal);
    double FreqX(double hz) const;
    void ShowPoints();

    // The date shown: the session start for a stored run, else now.
    CString DateTimeText() const;
    // The layout's start: false when there is nothing to place; the client
    // and the command bar in client coordinates.
    bool BeginLayout(CRect& client, CRect& bar);
    static bool Landscape();
    // The graph at (1, top), four decades wide and the axes again.
    void PlaceGraph(int top, int height);

    CStatic m_DateTime;
    std::unique_ptr<CPMListCtrl> m_pList[3];
    BYTE m_bCanal = 0;
    short m_nPerDecade = 0;
    short m_nCapacity = 0;
    std::vector<POINT> m_Points;
    std::unique_ptr<tagDPoint[]> m_pMask;
    UINT m_uMaskPoints = 0;
    tagDPoint* m_pMaskLine = nullptr;
    std::unique_ptr<CPaintPoints> m_pPaint;
    std::vector<unsigned> m_Freqs;
    UINT m_uShown = 0;
    int m_nPaintHeight = 0;

private:
    void TblSetup();

    Kind m_Kind;
};
