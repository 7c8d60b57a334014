// Text output: TextOut, ExtTextOut, DrawText and the measuring functions.
#include "dc_internal.h"

#include <algorithm>
#include <cstring>

using q5::Coord;
using q5::DeviceContext;
using q5::Paint;

namespace {

// A negative count means that the text ends at its null character; a count of zero or more is
// taken as given, without looking for a terminator.
int Length(LPCWSTR text, int count) {
    if (!text) return 0;
    if (count >= 0) return count;
    int n = 0;
    while (text[n]) ++n;
    return n;
}

q5::TextRun MakeTextRun(DeviceContext& dc, int x, int baseline, LPCWSTR text, int n, int width) {
    const q5::FontMetrics& m = dc.Font().Metrics();
    q5::TextRun run;
    run.x = x;
    run.baseline = baseline;
    run.width = width;
    // The em height is the cell without its internal leading: a cell of 16 with a leading of 3
    // gives 13. The floor of 1 keeps the size usable for degenerate metrics.
    run.emHeight = std::max(1, m.height - m.internalLeading);
    run.color = dc.state.textColor;
    run.bold = dc.Font().weight >= FW_SEMIBOLD;
    run.italic = dc.Font().italic;
    // The family the layout measured with, never the Windows face name itself:
    // fontconfig would match that to another family where one is installed
    // under it or as its stand-in ("Arial" as Liberation Sans).
    if (dc.state.font) run.face = q5::FontFamilyFor(dc.state.font->font);
    run.text = q5::ToUtf8(std::u16string_view(text, std::size_t(n)));
    // Only the bounding box of the clip goes into the run; a clip of several rectangles loses its
    // gaps here.
    run.clip = dc.Clip().Bounds();
    return run;
}

// Draws a run with its cell's top-left at (x, top) in raster coordinates.
// dx, when given, holds each character's advance; underlineAt marks one
// character (DrawText's prefix) to underline, -1 for none. A run that lies
// wholly beyond the clip is only recorded.
int DrawRun(DeviceContext& dc, Coord x, Coord top, LPCWSTR text, int n, const INT* dx, bool opaque, int underlineAt = -1) {
    q5::FontInstance& font = dc.Font();
    const q5::FontMetrics& m = font.Metrics();
    // Running offsets with one entry more than there are characters: character i covers pos[i] to
    // pos[i + 1], and pos[n] is the whole advance. Advances 5 and 7 give 0, 5, 12.
    std::vector<Coord> pos(std::size_t(n) + 1, 0);
    {
        // Glyph lookups happen under the engine's lock. The block releases it before the recording
        // and filling below, and it is taken again for the drawing loop.
        std::lock_guard<std::recursive_mutex> lock(q5::FontEngineMutex());
        for (int i = 0; i < n; ++i) pos[std::size_t(i) + 1] = pos[std::size_t(i)] + (dx ? dx[i] : font.GetGlyph(text[i]).advance);
    }
    const int width = q5::ClampToInt(pos[std::size_t(n)]);
    const Coord baseline = top + m.ascent;
    // Logged before the clip test, so that the log also holds runs that leave no mark on the
    // raster. The position is stored in device coordinates, while x and top are raster ones.
    if (dc.recorder) {
        q5::DrawCall call;
        call.kind = q5::DrawCall::Text;
        call.points = {dc.ToDevice(x, top)};
        call.text.assign(text, text + n);
        call.width = width;
        call.fontHeight = m.height;
        call.bold = font.weight >= FW_SEMIBOLD;
        call.color = dc.state.textColor;
        call.filled = opaque;
        call.fill = dc.state.bkColor;
        dc.recorder->Add(std::move(call));
    }
    // Glyphs may reach past their cell: a cell's height of room on each side.
    const RECT& box = dc.ClipBounds();
    const Coord room = std::max(m.height, 1);
    // Both ends of the run are compared because negative advances in dx can put its end left of
    // its start. Leaving here also skips textRuns, so a run beyond the clip is not handed on as
    // text; the width returned is still the full one.
    if (std::min<Coord>(x, x + pos[std::size_t(n)]) >= box.right + room ||
        std::max<Coord>(x, x + pos[std::size_t(n)]) < box.left - room || top >= box.bottom + room ||
        top + m.height < box.top - room)
        return width;
    // The background covers the whole cell and must come before the glyphs, or it would paint over
    // them.
    if (opaque) {
        Paint bk;
        bk.pixel = q5::PixelFromColor(dc.state.bkColor);
        dc.Fill(x, top, x + pos[std::size_t(n)], top + m.height, bk);
    }
    Paint ink;
    ink.pixel = q5::PixelFromColor(dc.state.textColor);
    // A printer keeps text as text; the page image gets only the lines.
    const bool asText = dc.technology == DT_RASPRINTER && dc.textRuns;
    if (asText) dc.textRuns->push_back(MakeTextRun(dc, q5::ClampToInt(x), q5::ClampToInt(baseline), text, n, width));
    // Held for the whole loop, since g refers to a glyph kept by the font and its bits are read
    // row by row.
    std::lock_guard<std::recursive_mutex> lock(q5::FontEngineMutex());
    for (int i = 0; i < n; ++i) {
        // In this mode the loop draws nothing but the prefix underline. The font's own underline
        // and strike-out follow after the loop in both modes.
        if (asText) {
            if (i == underlineAt) dc.Span(baseline + 1, x + pos[std::size_t(i)], x + pos[std::size_t(i) + 1], ink);
            continue;
        }
        const q5::Glyph& g = font.GetGlyph(text[i]);
        // The glyph's top is counted upwards from the baseline: with the baseline at 20 and a top
        // of 9, the first row lands on 11.
        const Coord gx = x + pos[std::size_t(i)] + g.left, gy = baseline - g.top;
        for (int row = 0; row < g.height; ++row) {
            const std::uint8_t* bits = &g.bits[std::size_t(row) * std::size_t(g.width)];
            int c = 0;
            // Joins neighbouring non-zero bytes into one span with an exclusive end: 0 1 1 0 1
            // gives spans 1 to 3 and 4 to 5. Any non-zero byte gets the full ink; nothing is
            // blended.
            while (c < g.width) {
                while (c < g.width && !bits[c]) ++c;
                const int s = c;
                while (c < g.width && bits[c]) ++c;
                if (c > s) dc.Span(gy + row, gx + s, gx + c, ink);
            }
        }
        if (i == underlineAt) dc.Span(baseline + 1, x + pos[std::size_t(i)], x + pos[std::size_t(i) + 1], ink);
    }
    if (font.underline) dc.Span(baseline + 1, x, x + width, ink);
    if (font.strikeOut) dc.Span(baseline - m.ascent / 3, x, x + width, ink);
    return width;
}

int RunWidth(DeviceContext& dc, const char16_t* text, int n) { return q5::MeasureText(dc.Font(), text, n); }

} // namespace

// Fills the rectangle first, then turns the reference point into the cell's top-left by the
// alignment flags, draws through DrawRun, and last moves the current position if TA_UPDATECP asks
// for it.
BOOL ExtTextOut(HDC h, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
    DeviceContext* dc = q5::LookupDC(h);
    if (!dc) return FALSE;
    const int n = text ? int(count) : 0;
    if (rect && (options & ETO_OPAQUE)) {
        Paint bk;
        bk.pixel = q5::PixelFromColor(dc->state.bkColor);
        // The rectangle may come with its corners swapped. RECT is packed and
        // may lie at any address: its fields are copied before comparing.
        const int rl = rect->left, rr = rect->right, rt = rect->top, rb = rect->bottom;
        const int l = std::min(rl, rr), r = std::max(rl, rr);
        const int t = std::min(rt, rb), b = std::max(rt, rb);
        dc->Fill(dc->RX(l), dc->RY(t), dc->RX(r), dc->RY(b), bk);
    }
    // Comes after the fill, so that ETO_OPAQUE with no text still paints its rectangle.
    if (n == 0) return TRUE;
    const bool clipped = rect && (options & ETO_CLIPPED);
    int saved = 0;
    if (clipped) {
        saved = SaveDC(h);
        IntersectClipRect(h, rect->left, rect->top, rect->right, rect->bottom);
    }
    const UINT align = dc->state.textAlign;
    POINT ref{x, y};
    // With TA_UPDATECP the current position replaces the x and y passed in.
    if (align & TA_UPDATECP) ref = dc->state.pos;
    Coord width = 0;
    if (dx)
        for (int i = 0; i < n; ++i) width += dx[i];
    else
        width = RunWidth(*dc, text, n);
    const q5::FontMetrics& m = dc->Font().Metrics();
    Coord left = ref.x;
    // TA_CENTER contains the bit of TA_RIGHT, so the whole mask has to be compared, and before the
    // test for TA_RIGHT. TA_BASELINE and TA_BOTTOM below are related in the same way.
    if ((align & TA_CENTER) == TA_CENTER)
        left -= width / 2;
    else if (align & TA_RIGHT)
        left -= width;
    Coord top = ref.y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top -= m.ascent;
    else if (align & TA_BOTTOM)
        top -= m.height;
    DrawRun(*dc, dc->RX(left), dc->RY(top), text, n, dx, dc->state.bkMode == OPAQUE);
    // Restoring must precede the update below: the current position is part of the saved state,
    // and a later RestoreDC would undo the move.
    if (clipped) RestoreDC(h, saved);
    if (align & TA_UPDATECP) {
        // Centred text leaves the position alone. Right-aligned text moves it left by the width,
        // other text right, so that the next run continues where this one ended.
        if ((align & TA_CENTER) == TA_CENTER) {
        } else if (align & TA_RIGHT) {
            dc->state.pos.x = q5::ClampToInt(dc->state.pos.x - width);
        } else {
            dc->state.pos.x = q5::ClampToInt(dc->state.pos.x + width);
        }
    }
    return TRUE;
}

BOOL TextOut(HDC h, int x, int y, LPCWSTR text, int count) {
    return ExtTextOut(h, x, y, 0, nullptr, text, UINT(Length(text, count)), nullptr);
}

// Unlike TextOut, a negative count is refused here, not read as null-terminated. A null text still
// yields the line height, with a width of 0.
BOOL GetTextExtentPoint32(HDC h, LPCWSTR text, int count, LPSIZE size) {
    DeviceContext* dc = q5::LookupDC(h);
    if (!dc || !size || count < 0) return FALSE;
    size->cx = text ? RunWidth(*dc, text, count) : 0;
    size->cy = dc->Font().Metrics().height;
    return TRUE;
}

BOOL GetTextExtentPoint(HDC h, LPCWSTR text, int count, LPSIZE size) { return GetTextExtentPoint32(h, text, count, size); }

BOOL GetTextExtentExPoint(HDC h, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
    DeviceContext* dc = q5::LookupDC(h);
    if (!dc || !size || count < 0 || (count && !text)) return FALSE;
    std::vector<int> adv;
    size->cx = q5::MeasureText(dc->Font(), text, count, &adv);
    size->cy = dc->Font().Metrics().height;
    // Takes adv as running totals, not single advances: with totals 6, 12, 18 and a limit of 13,
    // two characters fit. The size and dx cover the whole text whatever the limit, so dx needs
    // room for count entries.
    int n = 0;
    while (n < count && adv[std::size_t(n)] <= maxExtent) ++n;
    if (fit) *fit = n;
    if (dx) std::copy(adv.begin(), adv.end(), dx);
    return TRUE;
}

BOOL GetTextMetrics(HDC h, TEXTMETRICW* tm) {
    DeviceContext* dc = q5::LookupDC(h);
    if (!dc || !tm) return FALSE;
    q5::FontInstance& f = dc->Font();
    const q5::FontMetrics& m = f.Metrics();
    // Fields not set below stay zero. From tmFirstChar on the values are fixed and do not depend
    // on the selected font.
    std::memset(tm, 0, sizeof(*tm));
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmAveCharWidth = m.aveCharWidth;
    tm->tmMaxCharWidth = m.maxCharWidth;
    tm->tmWeight = f.weight;
    tm->tmItalic = f.italic;
    tm->tmUnderlined = f.underline;
    tm->tmStruckOut = f.strikeOut;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = u'?';
    tm->tmBreakChar = u' ';
    tm->tmCharSet = RUSSIAN_CHARSET;
    tm->tmPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    return TRUE;
}

int GetTextFace(HDC h, int count, LPWSTR face) {
    DeviceContext* dc = q5::LookupDC(h);
    if (!dc || !dc->state.font) return 0;
    const WCHAR* name = dc->state.font->font.lfFaceName;
    int n = 0;
    while (n < 31 && name[n]) ++n;
    // A null buffer asks for the size needed, terminator included: 6 for "Arial".
    if (!face) return n + 1;
    // Leaves room for the terminator: a count of 4 stores "Ari". A count of 0 or less writes
    // nothing.
    const int copy = std::min(n, count - 1);
    if (copy < 0) return 0;
    std::copy(name, name + copy, face);
    face[copy] = 0;
    return copy;
}

// ---- DrawText ----------------------------------------------------------

namespace {

struct Line {
    std::u16string text;
    // Counted in the stripped text, not in the source; -1 for none.
    int underline = -1;  // index of the prefixed character
};

// Removes '&' prefixes: "&&" stands for '&', "&x" underlines x.
Line StripPrefix(const std::u16string& s, bool noPrefix) {
    Line out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // "E&xit" becomes "Exit" with the mark at 1. Of several prefixes the last one wins, and a
        // lone '&' at the very end is kept as text.
        if (!noPrefix && s[i] == u'&' && i + 1 < s.size()) {
            ++i;
            if (s[i] != u'&') out.underline = int(out.text.size());
        }
        out.text += s[i];
    }
    return out;
}

// Single-line text just loses its break characters. Otherwise the result has at least one line,
// and a break at the end adds an empty one: "a\n" gives "a" and "".
std::vector<std::u16string> SplitLines(const std::u16string& s, bool single) {
    std::vector<std::u16string> lines;
    if (single) {
        std::u16string one;
        for (char16_t c : s)
            if (c != u'\r' && c != u'\n') one += c;
        lines.push_back(one);
        return lines;
    }
    std::u16string cur;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'\r' || s[i] == u'\n') {
            lines.push_back(cur);
            cur.clear();
            // Takes CR LF as one break; a CR or LF alone counts as a break too.
            if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
        } else {
            cur += s[i];
        }
    }
    lines.push_back(cur);
    return lines;
}

// Tab stops are counted in characters, not pixels: with stops every 8, a tab after 3 characters
// becomes 5 blanks, and one already at a stop becomes 8.
std::u16string ExpandTabs(const std::u16string& s, int tabChars) {
    std::u16string out;
    for (char16_t c : s) {
        if (c == u'\t')
            out.append(std::size_t(tabChars - int(out.size()) % tabChars), u' ');
        else
            out += c;
    }
    return out;
}

} // namespace

// Tabs, line breaks, prefixes, wrapping and ellipses are settled in that order before anything is
// measured for DT_CALCRECT or drawn, so both see the same lines. It works on a copy of the text
// and calls DrawRun directly, so the context's text alignment and current position play no part.
int DrawText(HDC h, LPCWSTR text, int count, LPRECT rect, UINT format) {
    DeviceContext* dc = q5::LookupDC(h);
    if (!dc || !rect || !text) return 0;
    const int n = Length(text, count);
    std::u16string s(text, text + n);
    // DT_TABSTOP carries the tab width in the second byte of the format.
    if (format & DT_EXPANDTABS) s = ExpandTabs(s, (format & DT_TABSTOP) ? int((format >> 8) & 0xFF) : 8);
    const bool single = format & DT_SINGLELINE;
    const Coord width = Coord(rect->right) - rect->left;
    const int lineHeight = dc->Font().Metrics().height;

    std::vector<Line> lines;
    for (const std::u16string& raw : SplitLines(s, single)) {
        // Prefixes go before any measuring, so that a removed '&' takes no width.
        Line line = StripPrefix(raw, format & DT_NOPREFIX);
        if ((format & DT_WORDBREAK) && !single) {
            // Breaks at blanks so that each line fits the rectangle's width;
            // a word wider than that stays whole on a line of its own.
            std::u16string& t = line.text;
            std::size_t start = 0;
            while (start < t.size()) {
                std::size_t end = start, lastBreak = std::u16string::npos;
                while (end < t.size()) {
                    if (t[end] == u' ') lastBreak = end;
                    // The test end > start lets at least one character through, so that the loop
                    // moves on even in a rectangle narrower than a character.
                    if (RunWidth(*dc, t.data() + start, int(end - start + 1)) > width && end > start) break;
                    ++end;
                }
                // Goes back to the last blank that fit. Without one the line ends before the
                // character that went over the width.
                if (end < t.size() && lastBreak != std::u16string::npos && lastBreak > start) end = lastBreak;
                Line part;
                part.text = t.substr(start, end - start);
                // Moves the mark into the piece that holds it: a mark at 7 in a piece starting at
                // 6 becomes 1.
                if (line.underline >= int(start) && line.underline < int(end)) part.underline = line.underline - int(start);
                lines.push_back(part);
                start = end;
                while (start < t.size() && t[start] == u' ') ++start;
            }
            // The loop above adds nothing for an empty line, which must still take up its height.
            if (t.empty()) lines.push_back(Line{});
        } else {
            lines.push_back(line);
        }
    }

    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        for (Line& line : lines) {
            if (RunWidth(*dc, line.text.data(), int(line.text.size())) <= width) continue;
            std::u16string t = line.text;
            // Drops characters from the end until the rest fits together with the dots. If not
            // even the dots fit, they remain alone. A mark on a dropped character is cleared, or
            // it would underline a dot.
            while (!t.empty()) {
                t.pop_back();
                std::u16string candidate = t + u"...";
                if (RunWidth(*dc, candidate.data(), int(candidate.size())) <= width) break;
            }
            line.text = t + u"...";
            if (line.underline >= int(t.size())) line.underline = -1;
        }
    }

    int maxWidth = 0;
    for (const Line& line : lines) maxWidth = std::max(maxWidth, RunWidth(*dc, line.text.data(), int(line.text.size())));
    const int total = lineHeight * int(lines.size());

    // Only the right and bottom edges change and nothing is drawn. The width passed in still
    // governs wrapping and ellipses, so the caller has to set it beforehand.
    if (format & DT_CALCRECT) {
        rect->right = q5::ClampToInt(Coord(rect->left) + maxWidth);
        rect->bottom = q5::ClampToInt(Coord(rect->top) + total);
        return total;
    }

    Coord top = rect->top;
    // Vertical placement applies to single-line text only. In a rectangle from 10 to 40 with a
    // line height of 16, the centred top is 10 + 14 / 2 = 17, and the function returns 17 - 10 +
    // 16 = 23.
    if (single && (format & DT_VCENTER))
        top = rect->top + (Coord(rect->bottom) - rect->top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        top = Coord(rect->bottom) - lineHeight;

    int saved = 0;
    // The same test guards RestoreDC below; the two must stay paired, or saved states would be
    // left over.
    if (!(format & DT_NOCLIP)) {
        saved = SaveDC(h);
        IntersectClipRect(h, rect->left, rect->top, rect->right, rect->bottom);
    }
    Coord y = top;
    for (const Line& line : lines) {
        const int w = RunWidth(*dc, line.text.data(), int(line.text.size()));
        Coord x = rect->left;
        // A line wider than the rectangle gives a negative offset and sticks out on both sides:
        // width 100 and w 120 start it 10 to the left.
        if (format & DT_CENTER)
            x = rect->left + (width - w) / 2;
        else if (format & DT_RIGHT)
            x = Coord(rect->right) - w;
        DrawRun(*dc, dc->RX(x), dc->RY(y), line.text.data(), int(line.text.size()), nullptr,
                dc->state.bkMode == OPAQUE, line.underline);
        y += lineHeight;
    }
    if (!(format & DT_NOCLIP)) RestoreDC(h, saved);
    return (single && (format & (DT_VCENTER | DT_BOTTOM))) ? q5::ClampToInt(top - rect->top + lineHeight) : total;
}
