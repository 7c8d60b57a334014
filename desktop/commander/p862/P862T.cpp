#include "P862T.h"

CP862T::CP862T(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(parent, templateId, menuId, toolbarId, globals) {}

CP862T::~CP862T() = default;
