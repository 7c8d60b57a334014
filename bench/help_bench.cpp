// The help viewer: showing a part and decoding its pictures, each against a
// bare libjpeg decode of the same files in the same run; the program's first
// page, and a scroll step against a memmove of the scrolled area.
#include "HelpResources.h"
#include "HelpTesting.h"
#include "HelpUtil.h"
#include "JpegEncode.h"
#include "LumetraDlg.h"
#include "PageLayout.h"
#include "PictureFile.h"

#include <platform/dc.h>
#include <platform/gdi.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/raster.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

std::vector<unsigned char> Photo(int w, int h) {
    std::vector<unsigned char> px(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 3];
            p[0] = static_cast<unsigned char>(x * 255 / w);
            p[1] = static_cast<unsigned char>(y * 255 / h);
            p[2] = static_cast<unsigned char>((x ^ y) & 0xFF);
        }
    return px;
}

// libjpeg alone: the file decoded to RGB rows.
void BareDecode(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const size_t row = size_t(cinfo.output_width) * 3;
    std::unique_ptr<unsigned char[]> image(new unsigned char[row * cinfo.output_height]);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW target = image.get() + row * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &target, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    benchmark::DoNotOptimize(image.get());
}

struct HelpFixture {
    HelpFixture() {
        std::filesystem::create_directories(q5::MapPath(u"C:\\Lumetra\\Image"));
        const auto big = Photo(1024, 768);
        WriteBytesFile(q5::MapPath(u"C:\\Lumetra\\Image") + "/big.jpg", EncodeJpeg(big.data(), 1024, 768, 3));
        const auto small = Photo(400, 300);
        for (int i = 0; i < 10; ++i)
            WriteBytesFile(q5::MapPath(u"C:\\Lumetra\\Image") + "/p" + std::to_string(i) + ".jpg",
                           EncodeJpeg(small.data(), 400, 300, 3));
        // 160 entries: 10 pictures with two lines each, the rest paragraphs.
        int entries = 0;
        for (int i = 0; i < 10; ++i) {
            part += "<\\A4 10,10; 0,0; 0,0; 200,150; 255;0;0/>label`second\r\n";
            part += "<\\A2 300,20; 0,0; 0,0; 390,280;/>right\r\n";
            part += "<\\I1 p" + std::to_string(i) + ";;10/> \r\n";
            entries += 3;
        }
        while (entries < 160) {
            part += "<\\P1 />The help text of one paragraph runs over several display lines so that the line "
                    "breaking measures many prefixes of a realistic length before it finds its breaks.\r\n";
            ++entries;
        }
    }
    q5::test::TempRoots roots;
    std::string part;
};

HelpFixture& Fixture() {
    static HelpFixture fixture;
    return fixture;
}

void BM_LoadPictureDib_1024x768(benchmark::State& state) {
    Fixture();
    for (auto _ : state) {
        BITMAPINFOHEADER info{};
        CPixelBuffer bits;
        benchmark::DoNotOptimize(LoadPictureDib(u"C:\\Lumetra\\Image\\big.jpg", info, bits));
    }
}
BENCHMARK(BM_LoadPictureDib_1024x768)->Unit(benchmark::kMillisecond);

void BM_BareLibjpegDecode_1024x768(benchmark::State& state) {
    Fixture();
    const std::string path = q5::MapPath(u"C:\\Lumetra\\Image\\big.jpg");
    for (auto _ : state)
        BareDecode(path);
}
BENCHMARK(BM_BareLibjpegDecode_1024x768)->Unit(benchmark::kMillisecond);

class DCMetrics : public CPageMetrics {
public:
    explicit DCMetrics(CDC* pDC) : m_measure(pDC) {}
    CTextMeasure* StyleMeasure(char c) override { return c == '1' ? &m_measure : nullptr; }
    CTextMeasure& LabelMeasure() override { return m_measure; }
    CDCTextMeasure m_measure;
};

// Reading the part, laying it out with the decoding of its ten pictures, and
// one paint of the whole page (pictures, lines and texts).
void BM_ShowPart_160Entries_10Pictures(benchmark::State& state) {
    HelpFixture& fixture = Fixture();
    q5::test::MessageBoxRecorder quiet;
    auto raster = std::make_shared<q5::Raster>(640, 4000, 0xFFFFFF);
    CDC dc;
    dc.Attach(q5::CreateRasterDC(raster));
    CFont font;
    font.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg");
    CFont* old = dc.SelectObject(&font);
    DCMetrics metrics(&dc);
    CStringArray parts;
    parts.Add(u"Part");
    CPartDocument doc;
    doc.SetPartNames(&parts);
    CPartStates states;
    states.SetPartCount(1);
    CPictureStore pictures;
    pictures.m_strImageFolder = u"C:\\Lumetra\\Image\\";
    CPageLayout page;
    for (auto _ : state) {
        doc.ParseText(fixture.part);
        CPageLayout::Context ctx{&doc, &states, 0, u"Part", &pictures, &metrics, 620, 16};
        page.LayoutPart(ctx);
        pictures.DrawPictures(&dc, &font);
        for (int n = 0; n < page.m_nTexts; ++n) {
            const CTextItem* item = page.m_apText[n].get();
            if (!item)
                continue;
            const std::u16string& text = page.m_apszWide[item->nEntry];
            for (int l = 0; l < item->lines.nLines; ++l)
                dc.TextOut(item->rect.left, item->rect.top + l * item->lines.nLineHeight,
                           text.c_str() + item->lines.anStart[l], item->lines.anLen[l]);
        }
    }
    state.counters["pictures"] = pictures.m_nPictures;
    dc.SelectObject(old);
    dc.DeleteDC();
}
BENCHMARK(BM_ShowPart_160Entries_10Pictures)->Unit(benchmark::kMillisecond);

void BM_BareLibjpegDecode_10x400x300(benchmark::State& state) {
    Fixture();
    for (auto _ : state)
        for (int i = 0; i < 10; ++i)
            BareDecode(q5::MapPath(u"C:\\Lumetra\\Image") + "/p" + std::to_string(i) + ".jpg");
}
BENCHMARK(BM_BareLibjpegDecode_10x400x300)->Unit(benchmark::kMillisecond);

// The shipped help set installed under C:\Apps, with one long page of 150
// paragraphs (as much as a part holds) to scroll through.
struct HelpSetFixture {
    HelpSetFixture() {
        q5::SetScreenSize(1280, 1024);
        RegisterHelpResources(Q5_BIN_DIR);
        const std::string target = q5::MapPath(u"C:\\Apps") + "/Lumetra";
        std::filesystem::create_directories(target);
        std::filesystem::copy(Q5_HELP_CONTENT_DIR, target, std::filesystem::copy_options::recursive);
        // The long page goes in before the help part, which the index must
        // keep as its last part: its number takes the next one.
        std::string index;
        {
            std::ifstream in(target + "/Index.txt", std::ios::binary);
            index.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const size_t help = index.find("=Help\r\n");
        if (help == std::string::npos || help < 6 || index.compare(help - 6, 4, "Part") != 0)
            throw std::runtime_error("the shipped index has no help part");
        const int number = std::stoi(index.substr(help - 2, 2), nullptr, 16);
        char moved[32];
        std::snprintf(moved, sizeof moved, "Long\r\nPart%.2X=Help", number + 1);
        index.replace(help + 1, 4, moved);
        std::ofstream(target + "/Index.txt", std::ios::binary | std::ios::trunc) << index;
        std::ofstream part(target + "/Text/Long.txt", std::ios::binary);
        for (int i = 0; i < 150; ++i)
            part << "<\\P1 />Paragraph " << i << " of the long page, long enough to wrap once or twice.\r\n";
    }
    // Runs the help window on the topic; inside runs once its first page is drawn.
    static void Run(const CString& topic, const std::function<void(CLumetraDlg&)>& inside) {
        CLumetraDlg dlg(u"C:\\Apps", topic, &ReadKey);
        RunHelpWindow(dlg, inside);
    }
    q5::test::TempRoots roots;
};

HelpSetFixture& HelpSet() {
    static HelpSetFixture fixture;
    return fixture;
}

// From the window's construction (the index read) to its first page drawn:
// the start topic, as the program shows it without a command line.
void BM_HelpFirstPage(benchmark::State& state) {
    HelpSet();
    q5::test::MessageBoxRecorder quiet;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        HelpSetFixture::Run(u"", [&](CLumetraDlg&) {
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        });
    }
}
BENCHMARK(BM_HelpFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond);

// One line down (or up at the end) on the long page: the contents move, the
// text windows follow, the bars are set. Repainting is not counted.
void BM_HelpScrollStep(benchmark::State& state) {
    HelpSet();
    q5::test::MessageBoxRecorder quiet;
    HelpSetFixture::Run(u"Long", [&](CLumetraDlg& dlg) {
        CScrollWnd& scroll = dlg.m_wndScroll;
        CRect client;
        scroll.GetClientRect(&client);
        // The page must be long enough to move by a line, or nothing is timed.
        const CPoint before = scroll.GetDeviceScrollPosition();
        if (!scroll.OnScrollBy(CSize(0, scroll.m_lineDev.cy), TRUE) ||
            scroll.GetDeviceScrollPosition().y != before.y + scroll.m_lineDev.cy) {
            state.SkipWithError("the long page does not scroll");
            return;
        }
        int direction = 1;
        for (auto _ : state) {
            if (!scroll.OnScrollBy(CSize(0, direction * scroll.m_lineDev.cy), TRUE)) {
                direction = -direction;
                scroll.OnScrollBy(CSize(0, direction * scroll.m_lineDev.cy), TRUE);
            }
        }
        state.counters["width"] = client.Width();
        state.counters["height"] = client.Height();
        state.counters["line"] = scroll.m_lineDev.cy;
    });
}
BENCHMARK(BM_HelpScrollStep)->Unit(benchmark::kMicrosecond);

// The peer: the same area moved by one line with memmove, row by row on a
// screen-wide raster.
void BM_MemmoveScrolledArea(benchmark::State& state) {
    int width = 0, height = 0, line = 0;
    HelpSet();
    q5::test::MessageBoxRecorder quiet;
    HelpSetFixture::Run(u"Long", [&](CLumetraDlg& dlg) {
        CRect client;
        dlg.m_wndScroll.GetClientRect(&client);
        width = client.Width();
        height = client.Height();
        line = dlg.m_wndScroll.m_lineDev.cy;
    });
    q5::Raster screen(1280, 1024, 0x123456);
    int direction = 1;
    for (auto _ : state) {
        for (int i = 0; i < height - line; ++i) {
            const int y = direction > 0 ? i : height - 1 - i;
            std::memmove(screen.Row(y), screen.Row(y + direction * line), size_t(width) * 4);
        }
        direction = -direction;
        benchmark::ClobberMemory();
    }
    state.counters["width"] = width;
    state.counters["height"] = height;
}
BENCHMARK(BM_MemmoveScrolledArea)->Unit(benchmark::kMicrosecond);

} // namespace
