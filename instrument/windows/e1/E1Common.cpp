#include "E1Common.h"

#include "CL.h"

namespace e1 {

void PaintMarkAtLabel(CDC& dc, CWnd& parent, CWnd& label, BYTE port) {
    if (!label.m_hWnd)
        return;
    CRect r;
    label.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    CRect mark(r.left, r.top, r.left + 16, r.top + 17);
    CL::PaintCanalMark(&dc, &mark, port);
}

} // namespace e1
