// Reading a report printed onto a recording context: its texts and the
// cells that hold them.
#pragma once

#include <platform/recording_dc.h>

#include <cstddef>
#include <string_view>
#include <vector>

// The nth text (from 0) drawn exactly so, on the page (0: any page).
inline const q5::DrawCall* RecordedText(const std::vector<q5::DrawCall>& calls, std::u16string_view text,
                                        std::size_t nth = 0, int page = 0) {
    for (const auto& c : calls)
        if (c.kind == q5::DrawCall::Text && c.text == text && (page == 0 || c.page == page) && nth-- == 0)
            return &c;
    return nullptr;
}

// The fill of the table cell holding the text's top-left corner (the last
// one drawn before the text), or null.
inline const q5::DrawCall* RecordedCellOf(const std::vector<q5::DrawCall>& calls, const q5::DrawCall& text) {
    const q5::DrawCall* cell = nullptr;
    for (const auto& c : calls) {
        if (&c == &text)
            break;
        const POINT at = text.points[0];
        if (c.kind == q5::DrawCall::FillRect && c.points[0].x <= at.x && at.x < c.points[1].x &&
            c.points[0].y <= at.y && at.y < c.points[1].y)
            cell = &c;
    }
    return cell;
}

// That cell's fill colour; 0xFFFFFFFF when the text lies in no cell.
inline COLORREF RecordedCellFill(const std::vector<q5::DrawCall>& calls, const q5::DrawCall& text) {
    const q5::DrawCall* cell = RecordedCellOf(calls, text);
    return cell ? cell->fill : COLORREF(0xFFFFFFFF);
}
