// Printer contexts: each page is drawn into a page-sized raster; at EndPage
// the ink of the raster goes onto the PDF page (filled boxes or one 1-bit
// mask per ink for a page of a few inks, else one image) and the recorded
// text runs are written over it as real text, so the PDF is searchable and
// its text sharp. The context keeps what was drawn on since the page began
// (a box, and the 32-pixel blocks of each row) and the runs of ink the last
// page left, so that reading and whitening a page touch only those, not the
// whole 300-dpi raster.
#include <platform/print.h>

#include "dc_internal.h"
#include "font_engine.h"

#include <platform/kernel.h>
#include <platform/signals.h>
#include <platform/system_library.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

extern char** environ;

namespace q5 {

namespace {

// Cairo, with the X libraries it brings, is loaded at the first print job,
// not at every program's start.
// clang-format off
#define Q5_CAIRO_FUNCTIONS(X) \
    X(cairo_clip) X(cairo_create) X(cairo_debug_reset_static_data) X(cairo_destroy) X(cairo_fill) \
    X(cairo_format_stride_for_width) X(cairo_image_surface_create_for_data) X(cairo_mask_surface) \
    X(cairo_move_to) X(cairo_paint) X(cairo_pdf_surface_create) X(cairo_pdf_surface_set_metadata) \
    X(cairo_rectangle) X(cairo_restore) X(cairo_save) X(cairo_scale) X(cairo_select_font_face) \
    X(cairo_set_font_size) X(cairo_set_source_rgb) X(cairo_set_source_surface) X(cairo_show_page) \
    X(cairo_show_text) X(cairo_status) X(cairo_surface_destroy) X(cairo_surface_finish) X(cairo_surface_status) \
    X(cairo_text_extents) X(cairo_translate)
// clang-format on
// Cairo() is null when cairo cannot be loaded; a print job then cannot start.
Q5_SYSTEM_FUNCTIONS(CairoFunctions, Cairo, "libcairo.so.2", Q5_CAIRO_FUNCTIONS)
#undef Q5_CAIRO_FUNCTIONS

constexpr int kHorzRes = PRINTER_PAGE_WIDTH - 2 * PRINTER_MARGIN;
constexpr int kVertRes = PRINTER_PAGE_HEIGHT - 2 * PRINTER_MARGIN;
constexpr double kPtPerPx = 72.0 / PRINTER_DPI;

std::atomic<int> g_nextJob{1};

std::mutex g_chooserLock;
PdfFileChooser g_chooser;

// A run of one ink in a raster row: [x0, x1) of row y.
struct InkRun {
    int y, x0, x1;
    std::size_t ink;
};

// Whitens a page: the box drawn on and the runs of ink the last page left.
void WhitenDrawn(Raster& page, DrawnArea& drawn, std::vector<InkRun>& inked) {
    for (const InkRun& r : inked) std::fill(page.Row(r.y) + r.x0, page.Row(r.y) + r.x1, 0xFFFFFFu);
    inked.clear();
    const RECT& box = drawn.box;
    for (int y = box.top; y < box.bottom; ++y) std::fill(page.Row(y) + box.left, page.Row(y) + box.right, 0xFFFFFFu);
    drawn.Clear();
}

struct PrintJob : DcExtension {
    std::string printer;       // CUPS name; empty for a file-only context
    std::string defaultFile;   // the file of a file-only context
    bool askFile = false;      // the PDF printer: the file is chosen at StartDoc
    std::string file;          // the PDF of the running job
    bool tempFile = false;     // file is ours and goes once handed to lp
    cairo_surface_t* pdf = nullptr;
    bool inPage = false;
    int jobId = 0;
    std::vector<TextRun> runs;
    DrawnArea drawn{kHorzRes, kVertRes};  // kept by the context's drawing calls; white outside
    std::vector<InkRun> inked;   // besides: the ink of the last page, to whiten

    ~PrintJob() override { Close(true); }

    void Close(bool discard) {
        if (pdf) {
            Cairo()->cairo_surface_finish(pdf);
            Cairo()->cairo_surface_destroy(pdf);
            pdf = nullptr;
        }
        if (discard && !file.empty()) std::remove(file.c_str());
        file.clear();
        inPage = false;
        jobId = 0;
        runs.clear();
    }
};

PrintJob* JobOf(HDC h, DeviceContext** out = nullptr) {
    DeviceContext* dc = LookupDC(h);
    if (!dc || dc->technology != DT_RASPRINTER) return nullptr;
    if (out) *out = dc;
    return static_cast<PrintJob*>(dc->extension.get());
}

// Runs a program (no shell) and waits; stdout goes to *output when given.
int RunProgram(const std::vector<std::string>& args, std::string* output) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!output) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    q5::SetChildSignals(attributes);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
        if (output) output->append(buffer, std::size_t(got));
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool IsKnownPrinter(const std::string& name) {
    if (name.empty() || name[0] == '-') return false;
    const std::vector<std::string> printers = ListPrinters();
    return std::find(printers.begin(), printers.end(), name) != printers.end();
}

HDC CreateJobDC(std::unique_ptr<PrintJob> job) {
    auto raster = std::make_shared<Raster>(kHorzRes, kVertRes, 0xFFFFFF);
    HDC h = CreateRasterDC(raster);
    DeviceContext* dc = LookupDC(h);
    dc->technology = DT_RASPRINTER;
    dc->textRuns = &job->runs;
    dc->drawn = &job->drawn;
    dc->extension = std::move(job);
    return h;
}

void DrawRuns(cairo_t* cr, const std::vector<TextRun>& runs) {
    // Cairo's font caches go at exit, before fontconfig's (whose clean-up
    // the font engine registered earlier, so it runs later).
    static const bool registered = [] {
        EnsureFontconfig();
        return std::atexit(Cairo()->cairo_debug_reset_static_data) == 0;
    }();
    (void)registered;
    for (const TextRun& run : runs) {
        if (run.text.empty() || run.clip.right <= run.clip.left || run.clip.bottom <= run.clip.top) continue;
        Cairo()->cairo_save(cr);
        Cairo()->cairo_rectangle(cr, run.clip.left, run.clip.top, run.clip.right - run.clip.left,
                                 run.clip.bottom - run.clip.top);
        Cairo()->cairo_clip(cr);
        Cairo()->cairo_select_font_face(cr, run.face.empty() ? "DejaVu Sans" : run.face.c_str(),
                                        run.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                        run.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        Cairo()->cairo_set_font_size(cr, run.emHeight);
        Cairo()->cairo_set_source_rgb(cr, (run.color & 0xFF) / 255.0, ((run.color >> 8) & 0xFF) / 255.0,
                                      ((run.color >> 16) & 0xFF) / 255.0);
        // Stretch the run to the width the layout measured, so that text
        // lands where the drawing code placed it.
        cairo_text_extents_t ext;
        Cairo()->cairo_text_extents(cr, run.text.c_str(), &ext);
        Cairo()->cairo_translate(cr, run.x, run.baseline);
        if (ext.x_advance > 0 && run.width > 0) Cairo()->cairo_scale(cr, run.width / ext.x_advance, 1.0);
        Cairo()->cairo_move_to(cr, 0, 0);
        Cairo()->cairo_show_text(cr, run.text.c_str());
        Cairo()->cairo_restore(cr);
    }
}

// The smallest box (raster pixels, right and bottom exclusive) around every
// pixel that is not white; empty for a white page.
struct InkBox {
    int left, top, right, bottom;
};

// Only the drawn box is looked at: the page is white outside it.
InkBox FindInk(const Raster& page, const RECT& drawn) {
    auto inked = [](std::uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; };
    InkBox box{page.Width(), page.Height(), 0, 0};
    for (int y = drawn.top; y < drawn.bottom; ++y) {
        const std::uint32_t* row = page.Row(y);
        // Most rows are white: one AND over the row (vectorised) says so.
        std::uint32_t all = 0xFFFFFFFF;
        for (int x = drawn.left; x < drawn.right; ++x) all &= row[x];
        if ((all & 0xFFFFFF) == 0xFFFFFF) continue;
        int first = drawn.left;
        while (!inked(row[first])) ++first;
        int last = drawn.right - 1;
        while (!inked(row[last])) --last;
        box.left = std::min(box.left, first);
        box.right = std::max(box.right, last + 1);
        box.top = std::min(box.top, y);
        box.bottom = y + 1;
    }
    return box;
}

// The masks of a page, kept until the page is shown: cairo reads them then,
// and a mask let go earlier would be copied first.
struct InkMasks {
    std::vector<std::vector<std::uint32_t, PixelAllocator<std::uint32_t>>> bits;
    std::vector<cairo_surface_t*> surfaces;
    ~InkMasks() {
        for (cairo_surface_t* s : surfaces)
            Cairo()->cairo_surface_destroy(s);
    }
};

// Sets bits [x0, x1) of a mask row. Native order: on this little-endian
// machine the first pixel is the lowest bit.
void SetMaskBits(std::uint32_t* row, int x0, int x1) {
    while (x0 < x1) {
        const int bit = x0 & 31, n = std::min(32 - bit, x1 - x0);
        row[x0 >> 5] |= (n == 32 ? 0xFFFFFFFFu : ((1u << n) - 1)) << bit;
        x0 += n;
    }
}

// A box of one ink: [x0, x1) x [y0, y1), raster pixels.
struct InkRect {
    int x0, y0, x1, y1;
    std::size_t ink;
};

// Joins the runs (in row order, left to right in a row) into boxes: a run
// that repeats the run below which it lies in the row above extends that
// run's box. False once more than `limit` boxes would be needed.
bool JoinRuns(const std::vector<InkRun>& runs, std::size_t limit, std::vector<InkRect>& rects) {
    rects.clear();
    std::vector<std::size_t> open, next;  // boxes reaching the row before / this row, left to right
    for (std::size_t i = 0; i < runs.size();) {
        const int y = runs[i].y;
        next.clear();
        std::size_t k = 0;
        for (; i < runs.size() && runs[i].y == y; ++i) {
            const InkRun& r = runs[i];
            while (k < open.size() && rects[open[k]].x0 < r.x0) ++k;
            if (k < open.size()) {
                InkRect& o = rects[open[k]];
                if (o.y1 == y && o.x0 == r.x0 && o.x1 == r.x1 && o.ink == r.ink) {
                    o.y1 = y + 1;
                    next.push_back(open[k++]);
                    continue;
                }
            }
            if (rects.size() == limit) return false;
            rects.push_back(InkRect{r.x0, y, r.x1, y + 1, r.ink});
            next.push_back(rects.size() - 1);
        }
        open.swap(next);
    }
    return true;
}

// A page of a few inks (frames, fills, lines) is painted ink by ink: where
// its ink joins into few boxes (frames and cell fills), as filled boxes on
// whole raster pixels, which the PDF writes fastest and a viewer at the
// printer's resolution fills exactly as the raster; else (curves, dots) as a
// 1-bit mask per ink over the box that holds ink. Either is far smaller and
// faster than a colour image. The blocks drawn on are read once, in runs of one ink; every inked
// pixel ends up in *runs. False (nothing painted) for more inks: pictures go
// as an image.
bool PaintInks(cairo_t* cr, const Raster& page, const DrawnArea& drawn, InkMasks& held, std::vector<InkRun>& runs) {
    constexpr std::size_t kMaxInks = 4;
    constexpr std::size_t kMaxRects = 1024;
    // A box lies a sixteenth of a pixel inside its pixels, so that the PDF's
    // rounded coordinates never reach a neighbour's samples.
    constexpr double kInset = 1.0 / 16;
    std::vector<std::uint32_t> inks;
    runs.clear();
    for (int y = drawn.box.top; y < drawn.box.bottom; ++y) {
        const std::size_t first = runs.size();
        const std::uint32_t* pixels = page.Row(y);
        const std::uint64_t* blocks = drawn.Row(y);
        for (int w = 0; w < drawn.words; ++w) {
            for (std::uint64_t bits = blocks[w]; bits; bits &= bits - 1) {
                const int x0 = (w * 64 + std::countr_zero(bits)) * DrawnArea::kBlock;
                const int end = std::min(x0 + DrawnArea::kBlock, page.Width());
                // Runs of 32 white pixels are the rule: one AND says so.
                std::uint32_t all = 0xFFFFFFFF;
                for (int x = x0; x < end; ++x) all &= pixels[x];
                if ((all & 0xFFFFFF) == 0xFFFFFF) continue;
                // Pixels of one colour in a row at a time: cell fills are wide.
                for (int x = x0, e = x0; x < end; x = e) {
                    const std::uint32_t p = pixels[x] & 0xFFFFFF;
                    while (++e < end && (pixels[e] & 0xFFFFFF) == p) {
                    }
                    if (p == 0xFFFFFF) continue;
                    if (runs.size() > first && runs.back().x1 == x && inks[runs.back().ink] == p) {
                        runs.back().x1 = e;
                        continue;
                    }
                    std::size_t k = 0;
                    while (k < inks.size() && inks[k] != p) ++k;
                    if (k == inks.size()) {
                        if (k == kMaxInks) return false;
                        inks.push_back(p);
                    }
                    runs.push_back(InkRun{y, x, e, k});
                }
            }
        }
    }
    if (runs.empty()) return true;
    std::vector<InkRect> rects;
    if (JoinRuns(runs, kMaxRects, rects)) {
        for (std::size_t k = 0; k < inks.size(); ++k) {
            const std::uint32_t ink = inks[k];
            Cairo()->cairo_set_source_rgb(cr, ((ink >> 16) & 0xFF) / 255.0, ((ink >> 8) & 0xFF) / 255.0,
                                          (ink & 0xFF) / 255.0);
            for (const InkRect& r : rects)
                if (r.ink == k)
                    Cairo()->cairo_rectangle(cr, r.x0 + kInset, r.y0 + kInset, r.x1 - r.x0 - 2 * kInset,
                                             r.y1 - r.y0 - 2 * kInset);
            Cairo()->cairo_fill(cr);
        }
        return true;
    }
    // The masks cover the box that holds ink.
    InkBox box{runs.front().x0, runs.front().y, runs.front().x1, runs.back().y + 1};
    for (const InkRun& r : runs) {
        box.left = std::min(box.left, r.x0);
        box.right = std::max(box.right, r.x1);
    }
    const int w = box.right - box.left, h = box.bottom - box.top;
    const int stride = Cairo()->cairo_format_stride_for_width(CAIRO_FORMAT_A1, w);
    const std::size_t words = std::size_t(stride / 4);
    held.bits.assign(inks.size(), {});
    for (auto& bits : held.bits) bits.assign(words * std::size_t(h), 0u);
    for (const InkRun& r : runs)
        SetMaskBits(held.bits[r.ink].data() + std::size_t(r.y - box.top) * words, r.x0 - box.left, r.x1 - box.left);
    for (std::size_t k = 0; k < inks.size(); ++k) {
        cairo_surface_t* mask = Cairo()->cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(held.bits[k].data()), CAIRO_FORMAT_A1, w, h, stride);
        held.surfaces.push_back(mask);
        const std::uint32_t ink = inks[k];
        Cairo()->cairo_set_source_rgb(cr, ((ink >> 16) & 0xFF) / 255.0, ((ink >> 8) & 0xFF) / 255.0,
                                      (ink & 0xFF) / 255.0);
        Cairo()->cairo_mask_surface(cr, mask, box.left, box.top);
    }
    return true;
}

} // namespace

bool IsPdfPrinter(std::u16string_view name) { return name == kPdfPrinterName; }

PdfFileChooser SetPdfFileChooser(PdfFileChooser chooser) {
    std::lock_guard<std::mutex> guard(g_chooserLock);
    std::swap(g_chooser, chooser);
    return chooser;
}

std::vector<std::string> ListPrinters() {
    std::string out;
    std::vector<std::string> names;
    if (RunProgram({"lpstat", "-e"}, &out) != 0) return names;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) names.push_back(line);
        start = end + 1;
    }
    return names;
}

HDC CreatePrinterDC(const std::string& pdfPath) {
    if (pdfPath.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto job = std::make_unique<PrintJob>();
    job->defaultFile = pdfPath;
    return CreateJobDC(std::move(job));
}

int PageDeviceCaps(int index, const PageGeometry& page) {
    switch (index) {
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZRES: return page.width;
    case VERTRES: return page.height;
    case HORZSIZE: return page.dpi ? page.width * 254 / (page.dpi * 10) : 0;
    case VERTSIZE: return page.dpi ? page.height * 254 / (page.dpi * 10) : 0;
    case LOGPIXELSX:
    case LOGPIXELSY: return page.dpi;
    case PHYSICALWIDTH: return page.width + 2 * page.offset;
    case PHYSICALHEIGHT: return page.height + 2 * page.offset;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: return page.offset;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return 0x0001 | 0x0008 | 0x0800;  // bitblt, bitmap64, stretchblt
    default: return 0;
    }
}

int PrinterDeviceCaps(int index) {
    return PageDeviceCaps(index, PageGeometry{PRINTER_DPI, kHorzRes, kVertRes, PRINTER_MARGIN});
}

} // namespace q5

HDC CreateDC(LPCWSTR driver, LPCWSTR device, LPCWSTR, const DEVMODEW*) {
    const std::string drv = q5::ToUtf8(driver);
    if (!drv.empty() && strcasecmp(drv.c_str(), "WINSPOOL") != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (device && q5::IsPdfPrinter(device)) {
        auto job = std::make_unique<q5::PrintJob>();
        job->askFile = true;
        return q5::CreateJobDC(std::move(job));
    }
    const std::string name = q5::ToUtf8(device);
    if (!q5::IsKnownPrinter(name)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    auto job = std::make_unique<q5::PrintJob>();
    job->printer = name;
    return q5::CreateJobDC(std::move(job));
}

int StartDoc(HDC h, const DOCINFOW* info) {
    if (q5::Recorder* r = q5::RecorderOf(h)) return q5::RecordJobCall(*r, q5::DrawCall::StartDoc);
    q5::PrintJob* job = q5::JobOf(h);
    if (!job || job->pdf) {
        SetLastError(job ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    if (!q5::Cairo()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return SP_ERROR;
    }
    job->tempFile = false;
    if (info && info->lpszOutput && info->lpszOutput[0]) {
        // A Windows path is mapped onto its root; a Linux path is taken as it is.
        job->file = info->lpszOutput[0] == u'/' ? q5::ToUtf8(info->lpszOutput) : q5::MapPath(info->lpszOutput);
    } else if (!job->defaultFile.empty()) {
        job->file = job->defaultFile;
    } else if (job->askFile) {
        q5::PdfFileChooser chooser;
        {
            std::lock_guard<std::mutex> guard(q5::g_chooserLock);
            chooser = q5::g_chooser;
        }
        job->file = chooser ? chooser() : std::string();
        if (job->file.empty()) {
            SetLastError(ERROR_PRINT_CANCELLED);
            return SP_ERROR;
        }
    } else {
        char name[] = "/tmp/q5-print-XXXXXX.pdf";
        const int fd = mkstemps(name, 4);
        if (fd < 0) {
            q5::SetLastErrorFromErrno();
            return SP_ERROR;
        }
        close(fd);
        job->file = name;
        job->tempFile = true;
    }
    job->pdf = q5::Cairo()->cairo_pdf_surface_create(job->file.c_str(), q5::PRINTER_PAGE_WIDTH * q5::kPtPerPx,
                                                     q5::PRINTER_PAGE_HEIGHT * q5::kPtPerPx);
    if (q5::Cairo()->cairo_surface_status(job->pdf) != CAIRO_STATUS_SUCCESS) {
        q5::Cairo()->cairo_surface_destroy(job->pdf);
        job->pdf = nullptr;
        job->file.clear();
        SetLastError(ERROR_OPEN_FAILED);
        return SP_ERROR;
    }
    if (info && info->lpszDocName)
        q5::Cairo()->cairo_pdf_surface_set_metadata(job->pdf, CAIRO_PDF_METADATA_TITLE,
                                                    q5::ToUtf8(info->lpszDocName).c_str());
    job->jobId = q5::g_nextJob++;
    return job->jobId;
}

int StartPage(HDC h) {
    if (q5::Recorder* r = q5::RecorderOf(h)) return q5::RecordJobCall(*r, q5::DrawCall::StartPage);
    q5::DeviceContext* dc = nullptr;
    q5::PrintJob* job = q5::JobOf(h, &dc);
    if (!job || !job->pdf || job->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    q5::WhitenDrawn(*dc->raster, job->drawn, job->inked);
    job->runs.clear();
    job->inPage = true;
    return 1;
}

int EndPage(HDC h) {
    if (q5::Recorder* r = q5::RecorderOf(h)) return q5::RecordJobCall(*r, q5::DrawCall::EndPage);
    q5::DeviceContext* dc = nullptr;
    q5::PrintJob* job = q5::JobOf(h, &dc);
    if (!job || !job->pdf || !job->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    job->inPage = false;
    q5::Raster& page = *dc->raster;
    cairo_t* cr = q5::Cairo()->cairo_create(job->pdf);
    q5::Cairo()->cairo_scale(cr, q5::kPtPerPx, q5::kPtPerPx);
    q5::Cairo()->cairo_translate(cr, q5::PRINTER_MARGIN, q5::PRINTER_MARGIN);
    cairo_surface_t* image = nullptr;
    q5::InkMasks masks;
    if (q5::PaintInks(cr, page, job->drawn, masks, job->inked)) {
        // Every inked pixel is in a run: whitening them clears the page.
        job->drawn.Clear();
    } else {
        job->inked.clear();
        // Only the box that holds ink becomes the page's image: the paper
        // around it is white anyway, and compressing it costs most of a job.
        const q5::InkBox ink = q5::FindInk(page, job->drawn.box);
        // Raster pixels 0x00RRGGBB in native order are exactly cairo's RGB24.
        image = q5::Cairo()->cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(page.Row(ink.top) + ink.left), CAIRO_FORMAT_RGB24,
            ink.right - ink.left, ink.bottom - ink.top, page.Width() * 4);
        q5::Cairo()->cairo_set_source_surface(cr, image, ink.left, ink.top);
        q5::Cairo()->cairo_paint(cr);
    }
    q5::DrawRuns(cr, job->runs);
    q5::Cairo()->cairo_show_page(cr);
    const bool ok = q5::Cairo()->cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    q5::Cairo()->cairo_destroy(cr);
    if (image) q5::Cairo()->cairo_surface_destroy(image);
    job->runs.clear();
    if (!ok) {
        SetLastError(ERROR_WRITE_FAULT);
        return SP_ERROR;
    }
    return 1;
}

int EndDoc(HDC h) {
    if (q5::Recorder* r = q5::RecorderOf(h)) return q5::RecordJobCall(*r, q5::DrawCall::EndDoc);
    q5::PrintJob* job = q5::JobOf(h);
    if (!job || !job->pdf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    if (job->inPage) EndPage(h);
    q5::Cairo()->cairo_surface_finish(job->pdf);
    const bool ok = q5::Cairo()->cairo_surface_status(job->pdf) == CAIRO_STATUS_SUCCESS;
    q5::Cairo()->cairo_surface_destroy(job->pdf);
    job->pdf = nullptr;
    if (!ok) {
        job->Close(true);
        SetLastError(ERROR_WRITE_FAULT);
        return SP_ERROR;
    }
    if (job->tempFile) {
        // The printer may have gone since the context was made.
        const bool printed = q5::IsKnownPrinter(job->printer) &&
                             q5::RunProgram({"lp", "-d", job->printer, job->file}, nullptr) == 0;
        job->Close(true);
        if (!printed) {
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return SP_ERROR;
        }
        return 1;
    }
    job->Close(false);
    return 1;
}

int AbortDoc(HDC h) {
    if (q5::Recorder* r = q5::RecorderOf(h)) {
        r->inDoc = r->inPage = false;
        return 1;
    }
    q5::PrintJob* job = q5::JobOf(h);
    if (!job) {
        SetLastError(ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    job->Close(true);  // a cancelled job leaves no file behind
    return 1;
}

BOOL CDC::CreateDC(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* init) {
    if (!Attach(::CreateDC(driver, device, port, init))) return FALSE;
    m_owned = true;
    return TRUE;
}

int CDC::StartDoc(DOCINFOW* info) { return ::StartDoc(m_hDC, info); }
int CDC::StartDoc(LPCWSTR docName) {
    DOCINFOW info{};
    info.cbSize = int(sizeof info);
    info.lpszDocName = docName;
    return ::StartDoc(m_hDC, &info);
}
int CDC::StartPage() { return ::StartPage(m_hDC); }
int CDC::EndPage() { return ::EndPage(m_hDC); }
int CDC::EndDoc() { return ::EndDoc(m_hDC); }
int CDC::AbortDoc() { return ::AbortDoc(m_hDC); }
