// The IP address control ("SysIPAddress32"), as far as the programs use it:
// a window that holds its address as text (WM_SETTEXT / WM_GETTEXT).
#pragma once

#include <platform/wnd.h>

#define WC_IPADDRESS u"SysIPAddress32"

class CIPAddressCtrl : public CWnd {
    DECLARE_DYNAMIC(CIPAddressCtrl)
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(WC_IPADDRESS, nullptr, style, rect, parent, id);
    }
};
