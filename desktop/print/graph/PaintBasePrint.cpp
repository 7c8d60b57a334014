// A graph window's picture on the commander's page printer: the painter's
// desktop-only print member, kept here so that the instrument's widgets
// need nothing of the printer.
#include "PaintBase.h"

#include <PrivatePrint.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

CPoint CPaintBase::PrintGraph(CPrivatePrint* print, int x, int y, BYTE paint, int widthLimit, UINT fit) {
    const CPoint none(INT_MIN, INT_MIN);
    if (!print || !print->IsOpen() || uPointCount == 0 || !m_hWnd)
        return none;
    SetXYParam();
    PlaceCursorsOnce();
    CPoint corner = none;
    CClientDC window(this);
    // The curves' polylines are kept out of the picture and drawn on the
    // page at its resolution, unless the cursors' values box (painted over
    // the curves) is printed too.
    std::vector<KeptLine> lines;
    if (paint <= 2)
        m_pKeptLines = &lines;
    struct Release {
        std::vector<KeptLine>*& kept;
        ~Release() { kept = nullptr; }
    } release{m_pKeptLines};
    auto drawLines = [&](CDC& dc, auto map, auto scale) {
        for (const KeptLine& l : lines) {
            CPen pen(PS_SOLID, scale(l.width), l.colour);
            CPen* old = dc.SelectObject(&pen);
            std::vector<POINT> points(l.points.size());
            std::transform(l.points.begin(), l.points.end(), points.begin(), map);
            dc.Polyline(points.data(), int(points.size()));
            dc.SelectObject(old);
        }
    };
    PaintMemory(&window, paint, [&](CDC& mem, CSize client) {
        m_pKeptLines = nullptr;
        CDC& page = print->PageDC();
        const int dpiX = page.GetDeviceCaps(LOGPIXELSX);
        const CSize pageSize = print->GetPageSize();
        const CRect margins = print->GetMargins();
        // One screen pixel to one point, both ways by the horizontal resolution.
        int width = 0, height = 0, sourceWidth = 0;
        auto size = [&](int top) {
            width = MulDiv(client.cx, dpiX, 72);
            height = MulDiv(client.cy, dpiX, 72);
            sourceWidth = client.cx;
            const int roomX = widthLimit > 0 ? widthLimit : pageSize.cx - margins.right - x;
            const int roomY = pageSize.cy - margins.bottom - top;
            if ((fit & 3) && width > 0 && height > 0 && (width > roomX || height > roomY)) {
                // The smaller of the two factors (1 for a flag not given),
                // kept as a fraction so that the fitting side lands exactly.
                int num = 1, den = 1;
                auto take = [&](int n, int d) {
                    if (std::int64_t(n) * den < std::int64_t(num) * d)
                        num = n, den = d;
                };
                if (fit & 1)
                    take(std::max(roomX, 0), width);
                if (fit & 2)
                    take(std::max(roomY, 0), height);
                width = MulDiv(width, num, den);
                height = MulDiv(height, num, den);
            }
            // Too wide still (no width flag): only the left part that fits.
            if (width > roomX) {
                const int keep = std::max(roomX, 0);
                sourceWidth = width > 0 ? MulDiv(client.cx, keep, width) : 0;
                width = keep;
            }
        };
        size(y);
        // A full-width picture that the room left would shrink to less than
        // half of what a fresh page gives it goes to the next page instead
        // (a second graph under a first must stay readable). Graphs side by
        // side (a width limit) keep to their shared y.
        const int fresh = margins.top;
        if ((fit & 2) && widthLimit <= 0 && y > fresh) {
            const int here = height;
            size(fresh);
            if (std::int64_t(here) * 2 >= height)
                size(y);
        }
        // The page breaks by the y given, not by where an earlier picture
        // left the print position: graphs side by side share one y.
        print->SetY(y);
        if (print->NeedHeight(height)) {
            y = print->GetY();
            size(y);
        }
        // A cut picture keeps its curves in the bitmap, as on the screen.
        const bool onPage = sourceWidth == client.cx;
        if (!onPage)
            drawLines(mem, [](POINT p) { return p; }, [](int w) { return w; });
        if (print->IsPagePrinted() && width > 0 && height > 0 && sourceWidth > 0) {
            page.StretchBlt(x, y, width, height, &mem, 0, 0, sourceWidth, client.cy, SRCCOPY);
            // Screen pixel centres to the page.
            if (onPage)
                drawLines(
                    page,
                    [&](POINT p) {
                        return POINT{x + MulDiv(2 * p.x + 1, width, 2 * client.cx),
                                     y + MulDiv(2 * p.y + 1, height, 2 * client.cy)};
                    },
                    [&](int w) { return std::max(1, MulDiv(w, width, client.cx)); });
        }
        print->SetY(y + height);
        corner = CPoint(x + width, y + height);
    });
    return corner;
}
