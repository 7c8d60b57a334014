#pragma once
// The speech-quality test diagram view: one stored full test as two of six diagrams.

#include "BDialog.h"

class CP862Test : public CBDialog {
public:
    CP862Test(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CP862Test() override;
};
