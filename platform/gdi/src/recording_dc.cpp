// Recording contexts: a printer-like context whose drawing calls are logged
// (the hooks sit in the primitives themselves) beside its page raster.
#include <platform/recording_dc.h>
#include <platform/print.h>

#include "dc_internal.h"

#include <algorithm>

namespace q5 {

namespace {

// Sides below 1 are raised to 1 and the page starts white. The raster is replaced rather than
// wiped, so anyone still holding the old shared pointer keeps the old image. The clip is
// invalidated because the new page may differ in size.
void NewPageRaster(DeviceContext& dc, const RecordingPage& page) {
    dc.raster = std::make_shared<Raster>(std::max(1, page.width), std::max(1, page.height), 0xFFFFFF);
    dc.InvalidateClip();
}

} // namespace

HDC CreateRecordingDC(const RecordingPage& page) {
    HDC h = CreateRasterDC(std::make_shared<Raster>(1, 1));
    DeviceContext* dc = LookupDC(h);
    dc->technology = DT_RASPRINTER;
    dc->recorder = std::make_unique<Recorder>();
    dc->recorder->page = page;
    NewPageRaster(*dc, page);
    return h;
}

Recorder* RecorderOf(HDC h) {
    DeviceContext* dc = LookupDC(h);
    return dc ? dc->recorder.get() : nullptr;
}

// Without a recorder the caller gets a shared empty list. Otherwise the reference points into the
// recorder itself, so ClearRecordedCalls empties what the caller is looking at.
const std::vector<DrawCall>& RecordedCalls(HDC h) {
    static const std::vector<DrawCall> none;
    const Recorder* r = RecorderOf(h);
    return r ? r->calls : none;
}

void ClearRecordedCalls(HDC h) {
    if (Recorder* r = RecorderOf(h)) r->calls.clear();
}

// Calls already logged and the job's open document or page are kept; only the page and its image
// start over.
void SetRecordingPage(HDC h, const RecordingPage& page) {
    DeviceContext* dc = LookupDC(h);
    if (!dc || !dc->recorder) return;
    dc->recorder->page = page;
    NewPageRaster(*dc, page);
}

DrawCall PenCall(const DeviceContext& dc, DrawCall::Kind kind) {
    DrawCall call;
    call.kind = kind;
    if (dc.state.pen) {
        call.color = dc.state.pen->color;
        call.penWidth = dc.state.pen->penWidth;
        call.penStyle = dc.state.pen->penStyle;
    }
    return call;
}

int RecordJobCall(Recorder& r, DrawCall::Kind kind) {
    bool ok = false;
    switch (kind) {
    // The comma runs the test before the flag is set: a second StartDoc fails and logs nothing,
    // and the document stays open.
    case DrawCall::StartDoc: ok = !r.inDoc, r.inDoc = true; break;
    case DrawCall::StartPage:
        ok = r.inDoc && !r.inPage;
        if (ok) r.inPage = true, ++r.pages;
        break;
    case DrawCall::EndPage: ok = r.inPage, r.inPage = false; break;
    case DrawCall::EndDoc:
        ok = r.inDoc;
        // Closes a page left open as well, without logging an EndPage for it.
        r.inDoc = r.inPage = false;
        break;
    default: break;
    }
    if (!ok) return SP_ERROR;
    DrawCall call;
    call.kind = kind;
    r.Add(std::move(call));
    return 1;
}

int RecordingDeviceCaps(const Recorder& r, int index) {
    return PageDeviceCaps(index, PageGeometry{r.page.dpi, r.page.width, r.page.height, 0});
}

} // namespace q5
