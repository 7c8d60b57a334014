// The archive browser's description panel as the screen shows it: every
// line of its text that holds something is drawn whole inside the panel.
// Shared by the instrument's and the commander's tests of the browser.
#pragma once

#include "ViewDir.h"

#include <platform/codepage.h>
#include <platform/screen.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The number of lines of the panel's text that hold something (a line ends
// at a line feed or a carriage return, as drawn text breaks).
inline int DescriptionLinesWritten(CWnd& browser) {
    CString text;
    browser.GetDlgItem(int(CViewDir::IDC_DESCRIPTION))->GetWindowText(text);
    std::vector<std::u16string> lines(1);
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        if (c == u'\n' || c == u'\r') {
            if (c == u'\n' && i > 0 && text[i - 1] == u'\r')
                continue; // CR LF: one break
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    int written = 0;
    for (const std::u16string& line : lines)
        written += line.find_first_not_of(u' ') != std::u16string::npos ? 1 : 0;
    return written;
}

// Each written line shows as a band of rows with ink in the panel, the last
// one ending above the panel's foot (not cut). Gives the number of lines.
inline int ExpectDescriptionWhole(CWnd& browser) {
    browser.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const int written = DescriptionLinesWritten(browser);
    CRect panel;
    browser.GetDlgItem(int(CViewDir::IDC_DESCRIPTION))->GetWindowRect(&panel);
    const auto screen = q5::ui::GetScreen();
    const std::uint32_t ground = screen->Row(panel.bottom - 1)[panel.left + 1];
    int bands = 0, lastInk = -1;
    bool inBand = false;
    for (int y = panel.top; y < panel.bottom; ++y) {
        bool ink = false;
        for (int x = panel.left; x < panel.right && !ink; ++x)
            ink = screen->Row(y)[x] != ground;
        if (ink && !inBand)
            ++bands;
        if (ink)
            lastInk = y;
        inBand = ink;
    }
    EXPECT_EQ(bands, written) << "lines shown of the description";
    EXPECT_LT(lastInk, panel.bottom - 1) << "the description's last line is cut";
    return written;
}
