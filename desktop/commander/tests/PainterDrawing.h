// A graph painter's picture read back as its user reads it: the painter
// draws onto a recording context as it draws on the screen; the labels of
// its X axis (value and the pixel they stand over) and the points of its
// curve or bars in the channel's colour are taken from what was drawn.
#pragma once

#include "PaintBase.h"

#include <platform/recording_dc.h>
#include <platform/ui.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace vn4_test {

struct PainterDrawing {
    std::vector<q5::DrawCall> calls;
    CRect client;         // the painter's client area
    CPoint origin;        // its top-left corner in its view's client area
    int axisY = 0;        // the X axis' line
    COLORREF channelA = 0; // the colour of channel A's curve
    // The X axis' labels from left to right: the pixel each is centred over,
    // and its value.
    std::vector<std::pair<int, double>> labels;

    // The axis' value at pixel x and the pixel of a value, through the first
    // and the last label (the axis is linear).
    double ValueAt(double x) const {
        const auto& [x0, v0] = labels.front();
        const auto& [x1, v1] = labels.back();
        return v0 + (x - x0) * (v1 - v0) / (x1 - x0);
    }
    double XOf(double value) const {
        const auto& [x0, v0] = labels.front();
        const auto& [x1, v1] = labels.back();
        return x0 + (value - v0) * (x1 - x0) / (v1 - v0);
    }
    bool HasAxis() const { return labels.size() >= 2 && labels.back().first > labels.front().first; }

    // The x of every point of the curves, and of every bar, drawn in colour.
    std::vector<int> CurveXs(COLORREF colour) const {
        std::vector<int> xs;
        for (const q5::DrawCall& c : calls) {
            if (c.color != colour)
                continue;
            if (c.kind == q5::DrawCall::Polyline)
                for (const POINT& p : c.points)
                    xs.push_back(p.x);
            else if (c.kind == q5::DrawCall::Line && c.points.size() == 2 && c.points[0].x == c.points[1].x)
                xs.push_back(c.points[0].x);
        }
        return xs;
    }
};

// The colour of channel A's curve in the painter's colour set.
inline COLORREF ChannelAColour(const CPaintBase& p) {
    return (p.m_nColorSet & 1) ? p.m_clrCanal.crB1 : p.m_clrCanal.crA1;
}

// The painter's picture as the screen shows it (cursors and their values
// included), recorded.
inline PainterDrawing ReadPainter(CPaintBase& painter, CWnd& view) {
    PainterDrawing d;
    painter.GetClientRect(&d.client);
    CRect r;
    painter.GetWindowRect(&r);
    view.ScreenToClient(&r);
    d.origin = r.TopLeft();
    HDC h = q5::CreateRecordingDC();
    {
        CDC dc;
        dc.Attach(h);
        CFont* old = painter.m_pFont ? dc.SelectObject(painter.m_pFont) : nullptr;
        painter.SetXYParam();
        painter.PreparePaintPrint(dc, painter.m_uPaintCursor);
        if (old)
            dc.SelectObject(old);
        dc.Detach();
    }
    d.calls = q5::RecordedCalls(h);
    ::DeleteDC(h);
    d.axisY = painter.m_nHeaderHeight + painter.m_nGraphHeight + 1;
    d.channelA = ChannelAColour(painter);
    for (const q5::DrawCall& c : d.calls) {
        if (c.kind != q5::DrawCall::Text || c.points.empty() || c.points[0].y <= d.axisY)
            continue;
        const std::string text(c.text.begin(), c.text.end());
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (text.empty() || end == text.c_str() || *end != '\0')
            continue; // the unit
        d.labels.emplace_back(c.points[0].x + c.width / 2, value);
    }
    return d;
}

} // namespace vn4_test
