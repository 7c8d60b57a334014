// The archive browser's kind boxes each hold their check mark and their
// whole name, inside the screen. Shared by the instrument's and the
// commander's tests of the browser.
#pragma once

#include "ViewDir.h"

#include <platform/codepage.h>

#include <gtest/gtest.h>

// The number of kind boxes the browser shows.
inline int ExpectKindNamesWhole(CWnd& browser, int screenWidth) {
    constexpr int kCheckMark = 13 + 4;
    CClientDC dc(&browser);
    int boxes = 0;
    for (UINT id = CViewDir::IDC_KIND_FIRST; id < CViewDir::IDC_KIND_FIRST + CViewDir::kMaxKindBoxes; ++id) {
        CWnd* box = browser.GetDlgItem(int(id));
        if (!box)
            continue;
        ++boxes;
        CString name;
        box->GetWindowText(name);
        CFont* old = dc.SelectObject(box->GetFont());
        const int needed = int(dc.GetTextExtent(name).cx) + kCheckMark;
        dc.SelectObject(old);
        CRect r, screen;
        box->GetClientRect(&r);
        box->GetWindowRect(&screen);
        EXPECT_GE(r.Width(), needed) << q5::ToUtf8(name.GetString()) << " at " << screenWidth;
        EXPECT_LE(screen.right, screenWidth) << q5::ToUtf8(name.GetString());
    }
    return boxes;
}
