// The project's own help set: every part lays out cleanly.
#include "JpegEncode.h"
#include "HelpTestFiles.h"
#include "PageLayout.h"
#include "PartDocument.h"

#include <platform/dc.h>
#include <platform/gdi.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/raster.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Copies the help set to a temporary drive, reads its index, then loads and lays out each part
// with one shared document, state and picture store. Problems that the program would report in a
// message box are collected and turned into failures at the end.
TEST(HelpSet, EveryPartLaysOutCleanly) {
    q5::test::TempRoots roots;
    std::filesystem::copy(kHelpContent, q5::MapPath(u"C:\\Lumetra"),
                          std::filesystem::copy_options::recursive);
    // The index, read the way the window reads it: Part00 .. PartFF.
    CStringArray parts;
    std::istringstream index(ReadBytes(kHelpContent / "Index.txt"));
    std::string line;
    int expectedKey = 0;
    while (std::getline(index, line)) {
        ASSERT_FALSE(line.empty());
        // getline removes just the LF, so a correct line still ends in CR here; it is checked and
        // then cut off.
        ASSERT_EQ(line.back(), '\r') << "CR LF line ends";
        line.pop_back();
        if (line.rfind("Part", 0) != 0)
            continue;
        char key[8];
        // Keys must run without gaps in two-digit upper-case hex: the eleventh part is Part0A, the
        // seventeenth Part10. The name starts at position 7, after the six characters of the key
        // and the separator.
        std::snprintf(key, sizeof key, "Part%.2X", expectedKey++);
        ASSERT_EQ(line.substr(0, 6), key);
        parts.Add(CString(q5::FromCp1251(line.substr(7)).c_str()));
    }
    ASSERT_GE(parts.GetSize(), 55);
    EXPECT_EQ(parts[parts.GetSize() - 1], CString(u"Help"));

    // Must exist before the first part is loaded, so that no message box goes unrecorded.
    q5::test::MessageBoxRecorder boxes;
    CPartDocument doc;
    doc.SetPartNames(&parts);
    doc.SetPartCount(int(parts.GetSize()));
    CPartStates states;
    states.SetPartCount(int(parts.GetSize()));
    CPictureStore pictures;
    pictures.m_strImageFolder = u"C:\\Lumetra\\Image\\";
    pictures.m_bEditor = true; // a missing picture shows a message
    // Fixed text metrics keep the layout independent of the fonts installed on the machine.
    CFixedPageMetrics metrics(7, 13);
    CPageLayout page;
    int pictureCount = 0;
    for (int i = 0; i < parts.GetSize(); ++i) {
        SCOPED_TRACE(q5::ToUtf8(parts[i].GetString()));
        ASSERT_TRUE(doc.LoadPart(u"C:\\Lumetra\\", i));
        int lineEntries = 0;
        int links = 0;
        // Index into m_anLink, which has one slot per P or L entry and not per entry. It therefore
        // advances even when the entry has no link: for the entries P, A, I, L the slots used are
        // 0 and 1.
        int k = 0;
        for (int e = 0; e < doc.m_nEntries; ++e) {
            const char kind = doc.Kind(e);
            lineEntries += kind == 'A';
            if (kind == 'P' || kind == 'L') {
                // Skips the kind and style characters. A P tag then starts with the link; an L tag
                // has the picture first, so " pic;Link;35" is cut to "Link;35" and then to "Link".
                // An L tag without a semicolon has no link.
                std::string_view tag = doc.m_apszTag[e] + 2;
                if (kind == 'L')
                    tag = tag.find(';') == std::string_view::npos ? std::string_view() : tag.substr(tag.find(';') + 1);
                tag = tag.substr(0, tag.find(';'));
                if (!CleanPartName(tag).IsEmpty()) {
                    EXPECT_GE(doc.m_anLink[k], 0) << "link " << tag;
                    ++links;
                }
                ++k;
            }
        }
        EXPECT_GT(links, 0) << "every part links somewhere";
        // Folds are opened before each of the two passes, and the counts below are taken after the
        // second, so that entries inside folds are included.
        states.UnfoldAll(i);
        CPageLayout::Context ctx{&doc, &states, i, parts[i], &pictures, &metrics, 620, 16};
        page.LayoutPart(ctx);
        states.UnfoldAll(i);
        page.LayoutPart(ctx);
        int placedLines = 0;
        for (int n = 0; n < pictures.m_nPictures; ++n)
            placedLines += int(pictures.m_aPicLines[n].size());
        // The lines attached to all placed pictures must add up to the number of A entries; an A
        // entry that ended up with no picture would make the sum too small.
        EXPECT_EQ(placedLines, lineEntries) << "every picture line has its picture";
        pictureCount += pictures.m_nPictures;
        EXPECT_GT(page.m_nTexts, 2);
        EXPECT_EQ(page.m_apText[0]->cStyle, '5') << "a heading first";
    }
    EXPECT_GE(pictureCount, 4);
    // Each recorded message becomes a failure of its own, showing its text.
    for (const auto& text : boxes.Texts())
        ADD_FAILURE() << q5::ToUtf8(text);
}

// Draws the set's pictures through the layer and writes them as JPEG into
// the source tree. Run on purpose only:
//   lumetra_tests --gtest_also_run_disabled_tests --gtest_filter=*DrawHelpSetPictures*
TEST(HelpSet, DISABLED_DrawHelpSetPictures) {
    // Draws on a white raster of the given size, converts the pixels to one grey byte or three
    // colour bytes, and overwrites the JPEG of that name in the help content. The raster is
    // shared, so it can still be read after the DC is deleted.
    auto picture = [](const char* name, int w, int h, bool grey, auto draw) {
        auto raster = std::make_shared<q5::Raster>(w, h, 0xFFFFFF);
        CDC dc;
        dc.Attach(q5::CreateRasterDC(raster));
        CFont font;
        font.CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg");
        CFont* old = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        draw(dc);
        // The font must be out of the DC before either is destroyed.
        dc.SelectObject(old);
        dc.DeleteDC();
        std::vector<unsigned char> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = raster->Get(x, y);
                const unsigned char r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // The weights add up to 100, so white stays 255; pure red becomes 255 * 30 / 100 =
                // 76.
                if (grey)
                    px.push_back(static_cast<unsigned char>((r * 30 + g * 59 + b * 11) / 100));
                else
                    px.insert(px.end(), {r, g, b});
            }
        ASSERT_TRUE(WriteBytesFile((kHelpContent / "Image" / (std::string(name) + ".jpg")).string(),
                                   EncodeJpeg(px.data(), w, h, grey ? 1 : 3, 85)));
    };
    // The instrument's main screen.
    picture("screen", 320, 240, false, [](CDC& dc) {
        dc.FillSolidRect(0, 0, 320, 240, RGB(0, 0, 96));
        dc.FillSolidRect(0, 0, 320, 22, RGB(0, 128, 128));
        dc.SetTextColor(RGB(255, 255, 255));
        dc.TextOut(6, 4, u"Зентор Q-5    E1    12:30", 25);
        const char16_t* labels[] = {u"Анализ", u"Канал ТЧ", u"Кабель", u"Архив"};
        // Buttons are 70 wide at a step of 76, leaving gaps of 6. The last starts at 10 + 3 * 76 =
        // 238 and ends at 308, inside the 320 pixels.
        for (int i = 0; i < 4; ++i) {
            dc.FillSolidRect(10 + i * 76, 200, 70, 30, RGB(192, 192, 192));
            dc.SetTextColor(RGB(0, 0, 0));
            dc.TextOut(16 + i * 76, 208, labels[i], int(std::char_traits<char16_t>::length(labels[i])));
        }
        dc.SetTextColor(RGB(255, 255, 0));
        dc.TextOut(20, 60, u"G.821   ES 0   SES 0", 20);
    });
    // The configuration window.
    picture("config", 200, 150, false, [](CDC& dc) {
        dc.FillSolidRect(0, 0, 200, 150, RGB(212, 208, 200));
        dc.FillSolidRect(0, 0, 200, 18, RGB(10, 36, 106));
        dc.SetTextColor(RGB(255, 255, 255));
        dc.TextOut(4, 2, u"Конфигурация", 12);
        dc.SetTextColor(RGB(0, 0, 0));
        const char16_t* rows[] = {u"Интерфейс A: HDB3", u"Интерфейс B: HDB3", u"Цикл: CRC-4", u"ПСП: 2^15-1"};
        for (int i = 0; i < 4; ++i)
            dc.TextOut(8, 28 + i * 26, rows[i], int(std::char_traits<char16_t>::length(rows[i])));
    });
    // The pulse and its mask, in grey.
    picture("pulse", 240, 120, true, [](CDC& dc) {
        // Both pens live on the stack, so the old pen is selected back before they go out of
        // scope.
        CPen mask(PS_SOLID, 1, RGB(0, 0, 0));
        CPen pulse(PS_SOLID, 3, RGB(0, 0, 0));
        CPen* old = dc.SelectObject(&mask);
        const POINT upper[] = {{10, 100}, {60, 100}, {70, 20}, {170, 20}, {180, 100}, {230, 100}};
        dc.Polyline(upper, 6);
        dc.SelectObject(&pulse);
        const POINT shape[] = {{10, 104}, {66, 104}, {76, 28}, {164, 28}, {174, 104}, {230, 104}};
        dc.Polyline(shape, 6);
        dc.SelectObject(old);
    });
    // A small book for the help part.
    picture("book", 64, 64, false, [](CDC& dc) {
        dc.FillSolidRect(8, 6, 48, 52, RGB(0, 0, 200));
        // Inset by 4 on all sides, which leaves a blue border as the cover.
        dc.FillSolidRect(12, 10, 40, 44, RGB(240, 240, 255));
        dc.SetTextColor(RGB(0, 0, 200));
        dc.TextOut(26, 22, u"?", 1);
    });
}

} // namespace

namespace {

// The help set beside the programs, which the instrument folder and the
// delivery copy, holds the set's own files and no hidden file of the source
// tree (".gitattributes" reached the instrument so).
TEST(HelpSet, BesideTheProgramsOnlyItsOwnFiles) {
    namespace fs = std::filesystem;
    const fs::path beside = fs::path(Q5_BIN_DIR) / "Lumetra";
    std::vector<std::string> copied, own;
    // Nothing is filtered here: a hidden file that was copied along shows up as a difference from
    // the filtered list.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(beside))
        copied.push_back(fs::relative(e.path(), beside).generic_string());
    for (auto it = fs::recursive_directory_iterator(kHelpContent); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path().filename().string().front() == '.') {
            // Keeps the walk out of a hidden folder; skipping just its name would still list the
            // files inside.
            it.disable_recursion_pending();
            continue;
        }
        own.push_back(fs::relative(it->path(), kHelpContent).generic_string());
    }
    // Directory iteration has no defined order, so both lists are sorted before they are compared.
    std::sort(copied.begin(), copied.end());
    std::sort(own.begin(), own.end());
    // Guards against two empty lists comparing equal. Folders count as entries too.
    ASSERT_GT(own.size(), 50u);
    EXPECT_EQ(copied, own);
}

} // namespace
