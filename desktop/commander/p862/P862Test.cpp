#include "P862Test.h"

CP862Test::CP862Test(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(parent, templateId, menuId, toolbarId, globals) {}

CP862Test::~CP862Test() = default;
