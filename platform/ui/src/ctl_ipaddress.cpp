// The IP address control: a window that keeps the text it is given. The
// programs keep it hidden, so it draws nothing of its own.
#include "ctl_common.h"

#include <platform/commctrl.h>

namespace q5::ui {
namespace {

const bool s_ipAddressRegistered = [] {
    ctl::RegisterControl(WC_IPADDRESS, &q5::UiDefWindowProc);
    return true;
}();

} // namespace
} // namespace q5::ui

IMPLEMENT_DYNAMIC(CIPAddressCtrl, CWnd)
