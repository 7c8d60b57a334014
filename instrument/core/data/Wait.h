// CWait: the modeless wait window shown while the core library is busy.
// Its dialog template (id 378) belongs to the main program, which registers
// it at start-up; the window has no controls or messages of its own.
#pragma once

#include <platform/ui.h>

class CWait : public CDialog {
    DECLARE_DYNAMIC(CWait)
public:
    static constexpr UINT IDD = 378;

    explicit CWait(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
};
