#pragma once
// The desktop voice-channel window: the set-up, CAS bits and results of a stored record.

#include "BDialog.h"

class CSinMicDyn : public CBDialog {
public:
    CSinMicDyn(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CSinMicDyn() override;
};
