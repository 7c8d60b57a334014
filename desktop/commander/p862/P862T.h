#pragma once
// The speech-quality results table view: one row per stored short result.

#include "BDialog.h"

class CP862T : public CBDialog {
public:
    CP862T(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CP862T() override;
};
