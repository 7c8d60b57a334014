// The installed faces' glyphs come out the same whatever was drawn before
// them: in a text's order, in the reverse order, each in a font of its own,
// and with another size of the same face drawn in between. A face sets its
// size once, not before every glyph, so that this rests on the font engine
// keeping one face per size.
#include <platform/gdi.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kGlyphOrderCell = 24;
constexpr int kGlyphOrderColumns = 16;

// Printable ASCII and the Cyrillic capitals and small letters.
std::u16string GlyphOrderCharacters() {
    std::u16string chars;
    for (char16_t c = 0x21; c < 0x7F; ++c)
        chars += c;
    for (char16_t c = 0x410; c < 0x450; ++c)
        chars += c;
    return chars;
}

// The font engine keeps one font per face, size, style and pitch: another
// pitch (which the named faces ignore) gives a font of its own.
HFONT GlyphOrderFont(const char16_t* face, int height, int weight, int pitch) {
    return CreateFont(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, DWORD(pitch), face);
}

// Each character in its own cell, drawn in the order given with the font
// `fontFor` names for it; `between` runs before each.
q5::Raster DrawGlyphCells(const std::u16string& chars, const std::vector<std::size_t>& order,
                          const std::function<HFONT(std::size_t)>& fontFor,
                          const std::function<void(std::size_t)>& between = nullptr) {
    const int rows = int((chars.size() + kGlyphOrderColumns - 1) / kGlyphOrderColumns);
    auto raster =
        std::make_shared<q5::Raster>(kGlyphOrderColumns * kGlyphOrderCell, rows * kGlyphOrderCell, 0xFFFFFF);
    HDC dc = q5::CreateRasterDC(raster);
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i : order) {
        if (between) between(i);
        HGDIOBJ old = SelectObject(dc, fontFor(i));
        TextOut(dc, int(i % kGlyphOrderColumns) * kGlyphOrderCell,
                int(i / kGlyphOrderColumns) * kGlyphOrderCell, &chars[i], 1);
        SelectObject(dc, old);
    }
    DeleteDC(dc);
    return *raster;
}

// The first character whose cell differs, or an empty text.
std::u16string FirstGlyphDifference(const std::u16string& chars, const q5::Raster& a, const q5::Raster& b) {
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Get(x, y) != b.Get(x, y)) {
                const std::size_t i =
                    std::size_t(y / kGlyphOrderCell) * kGlyphOrderColumns + std::size_t(x / kGlyphOrderCell);
                return std::u16string(1, i < chars.size() ? chars[i] : u'?');
            }
    return {};
}

TEST(GlyphOrder, GlyphsDoNotDependOnWhatWasDrawnBefore) {
    const std::u16string chars = GlyphOrderCharacters();
    std::vector<std::size_t> forward(chars.size()), backward(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        forward[i] = i;
        backward[i] = chars.size() - 1 - i;
    }
    // Every tenth character, each in a font of its own.
    std::vector<std::size_t> sample;
    for (std::size_t i = 0; i < chars.size(); i += 10)
        sample.push_back(i);
    for (const char16_t* face : {u"Arial", u"Courier New", u"Times New Roman"})
        for (int weight : {FW_NORMAL, FW_BOLD})
            for (int height : {-11, -16}) {
                SCOPED_TRACE(testing::Message()
                             << "face " << int(face[0]) << ", weight " << weight << ", height " << height);
                int pitch = 0x40; // pitches no other test asks for, one font each
                std::vector<HFONT> fonts;
                auto font = [&](int h, int p) {
                    fonts.push_back(GlyphOrderFont(face, h, weight, p));
                    return fonts.back();
                };
                HFONT inOrder = font(height, pitch++), reversed = font(height, pitch++);
                HFONT interleaved = font(height, pitch++), otherSize = font(height - 5, 0x3F);
                const q5::Raster first = DrawGlyphCells(chars, forward, [&](std::size_t) { return inOrder; });
                EXPECT_EQ(
                    FirstGlyphDifference(
                        chars, first, DrawGlyphCells(chars, backward, [&](std::size_t) { return reversed; })),
                    u"");
                // Another size of the same face between the glyphs.
                auto scratch = std::make_shared<q5::Raster>(64, 64);
                HDC scratchDc = q5::CreateRasterDC(scratch);
                SelectObject(scratchDc, otherSize);
                EXPECT_EQ(
                    FirstGlyphDifference(chars, first,
                                         DrawGlyphCells(
                                             chars, forward, [&](std::size_t) { return interleaved; },
                                             [&](std::size_t i) { TextOut(scratchDc, 0, 0, &chars[i], 1); })),
                    u"");
                DeleteDC(scratchDc);
                // Each sampled glyph the first its font draws.
                std::vector<HFONT> own(chars.size());
                for (std::size_t i : sample)
                    own[i] = font(height, pitch++);
                const q5::Raster alone = DrawGlyphCells(chars, sample, [&](std::size_t i) { return own[i]; });
                const q5::Raster firstSampled =
                    DrawGlyphCells(chars, sample, [&](std::size_t) { return inOrder; });
                EXPECT_EQ(FirstGlyphDifference(chars, firstSampled, alone), u"");
                for (HFONT f : fonts)
                    DeleteObject(f);
            }
}

} // namespace
