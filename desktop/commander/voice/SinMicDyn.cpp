#include "SinMicDyn.h"

CSinMicDyn::CSinMicDyn(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(parent, templateId, menuId, toolbarId, globals) {}

CSinMicDyn::~CSinMicDyn() = default;
