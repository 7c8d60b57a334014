/*
 * Turns Windows font requests into fonts that give pixel metrics and one-bit glyph bitmaps.
 * GetFontInstance maps the face name to a family, has fontconfig find a file for it and opens that
 * with FreeType at a fixed pixel size. If no file can be opened, a font of plain boxes takes its
 * place. Fonts and file matches stay cached until the program ends, and each font keeps the glyphs
 * it has made. FontEngineMutex guards the font cache, while GetGlyph takes no lock of its own.
 */
#include "font_engine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

namespace q5 {

// Recursive, so that a thread already holding it may call GetFontInstance, which locks it again.
std::recursive_mutex& FontEngineMutex() {
    static std::recursive_mutex m;
    return m;
}

namespace {

// The face that stands in for a Windows face name.
std::string FamilyFor(const LOGFONTW& lf) {
    std::string name;
    // Names are compared in lower case, and a non-ASCII unit becomes '?', which no table entry
    // contains.
    for (int i = 0; i < 32 && lf.lfFaceName[i]; ++i) {
        char16_t c = lf.lfFaceName[i];
        name += c < 128 ? char(std::tolower(int(c))) : '?';
    }
    static const std::pair<const char*, const char*> table[] = {
        {"", "DejaVu Sans"},
        {"system", "DejaVu Sans"},
        {"tahoma", "DejaVu Sans"},
        {"microsoft sans serif", "DejaVu Sans"},
        {"ms sans serif", "DejaVu Sans"},
        {"ms shell dlg", "DejaVu Sans"},
        {"arial", "DejaVu Sans"},
        {"segoe ui", "DejaVu Sans"},
        {"verdana", "DejaVu Sans"},
        {"arial narrow", "DejaVu Sans Condensed"},
        {"courier new", "DejaVu Sans Mono"},
        {"courier", "DejaVu Sans Mono"},
        {"lucida console", "DejaVu Sans Mono"},
        {"times new roman", "DejaVu Serif"},
    };
    for (const auto& [from, to] : table)
        if (name == from) return to;
    // Reached only by names not in the table: the low two bits hold the pitch and the high four
    // the family, and either can ask for fixed width.
    if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN)
        return "DejaVu Sans Mono";
    return "DejaVu Sans";
}

} // namespace

std::string FontFamilyFor(const LOGFONTW& font) { return FamilyFor(font); }

namespace {

bool NamesCacheFolder(FcConfig* config) {
    FcStrList* dirs = FcConfigGetCacheDirs(config);
    const bool any = dirs && FcStrListNext(dirs);
    if (dirs) FcStrListDone(dirs);
    return any;
}

} // namespace

void EnsureFontconfig() {
    // The configuration (FONTCONFIG_FILE or the system's) is loaded here, not
    // by FcInit: FcInit also reads fontconfig's installed templates for a
    // listing that nothing here uses, and fontconfig leaks the path it makes
    // for each of their includes under the user's config folder when that
    // path is long (a home a hundred characters deep). A configuration that
    // does not load, or names no cache folder, is left to FcInit, which has
    // its fallbacks for both. Fontconfig's caches are released when the
    // program ends.
    static const bool ready = [] {
        FcConfig* config = FcConfigCreate();
        // The checks stop at the first failure, so a configuration becomes current only once its
        // fonts are built.
        if (config && FcConfigParseAndLoad(config, nullptr, FcTrue) && NamesCacheFolder(config) &&
            FcConfigBuildFonts(config) && FcConfigSetCurrent(config)) {
#if FC_VERSION >= 21301
            FcConfigDestroy(config); // the current configuration holds its own reference
#endif
        } else {
            if (config) FcConfigDestroy(config);
            FcInit();
        }
        std::atexit(FcFini);
        return true;
    }();
    (void)ready;
}

namespace {

// An empty path means nothing was found; index chooses a face in a file that holds several.
struct FaceFile {
    std::string path;
    int index = 0;
};

// Fontconfig answers with the closest font it has, so the result may lack the family or style
// asked for. Failures are cached too and not tried again. The cache relies on GetFontInstance
// holding FontEngineMutex.
FaceFile Match(const std::string& family, bool bold, bool italic) {
    EnsureFontconfig();
    static std::map<std::tuple<std::string, bool, bool>, FaceFile> cache;
    auto key = std::make_tuple(family, bold, italic);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    FaceFile result;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
    // FcFontMatch expects both substitutions to have been applied to the pattern.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    if (match) {
        // The string belongs to match, so it is copied before that pattern is destroyed.
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            result.path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &result.index);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    cache[key] = result;
    return result;
}

// Null if FreeType did not start, which GetFontInstance checks. The library is never closed, so
// cached fonts can still release their faces at exit.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

int PixelHeight(LONG lfHeight, FT_Face face) {
    if (lfHeight < 0) return -lfHeight;
    if (lfHeight == 0) return 13;
    // A positive height is the cell height: ascent plus descent.
    const int cell = face ? face->ascender - face->descender : 0;
    if (cell <= 0) return lfHeight;
    // Scales cell height to em height: with 1000 units per em, ascender 900 and descender -350,
    // the cell is 1250 and a height of 20 gives 16 pixels.
    return std::max(1, int(std::lround(double(lfHeight) * face->units_per_EM / cell)));
}

class FreeTypeFont : public FontInstance {
public:
    FreeTypeFont(FT_Face face, int ppem) : m_face(face) {
        FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(ppem));
        const auto& m = m_face->size->metrics;
        // FreeType counts in 1/64 pixels; adding 63 rounds up, so 833 becomes 14. The descender is
        // negative, hence the change of sign.
        m_metrics.ascent = int((m.ascender + 63) / 64);
        m_metrics.descent = int((-m.descender + 63) / 64);
        m_metrics.height = m_metrics.ascent + m_metrics.descent;
        m_metrics.internalLeading = std::max(0, m_metrics.height - ppem);
        m_metrics.maxCharWidth = int((m.max_advance + 63) / 64);
        m_metrics.aveCharWidth = GetGlyph(u'x').advance;
    }
    ~FreeTypeFont() override { FT_Done_Face(m_face); }
    const FontMetrics& Metrics() const override { return m_metrics; }
    // The reference stays valid while the font lives, as unordered_map does not move its elements
    // when it grows. A character that fails to load is stored as an empty glyph and not tried
    // again.
    const Glyph& GetGlyph(char16_t ch) override {
        auto it = m_glyphs.find(ch);
        if (it != m_glyphs.end()) return it->second;
        Glyph g;
        // The face is this font's alone, at its size since the start: setting
        // the size again would run the face's hinting program anew for every
        // glyph, most of the text's cost at a program's start.
        if (FT_Load_Char(m_face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
            FT_GlyphSlot slot = m_face->glyph;
            g.advance = int((slot->advance.x + 32) / 64);
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = int(slot->bitmap.width);
            g.height = int(slot->bitmap.rows);
            g.bits.resize(std::size_t(g.width) * std::size_t(g.height));
            for (int y = 0; y < g.height; ++y) {
                const unsigned char* row = slot->bitmap.buffer + y * slot->bitmap.pitch;
                for (int x = 0; x < g.width; ++x) {
                    // Mono bitmaps pack eight pixels to a byte, highest bit first: x = 10 is bit 5
                    // of byte 1. In other bitmaps, values from 128 up count as set.
                    bool on = slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                                                            : row[x] >= 128;
                    g.bits[std::size_t(y) * std::size_t(g.width) + std::size_t(x)] = on;
                }
            }
        }
        return m_glyphs.emplace(ch, std::move(g)).first->second;
    }

private:
    FT_Face m_face;
    FontMetrics m_metrics;
    std::unordered_map<char16_t, Glyph> m_glyphs;
};

// A face of fixed metrics for tests, so that layouts do not depend on the
// installed fonts: every character is a box half as wide as the height.
class FixedTestFont : public FontInstance {
public:
    // A height of 16 gives ascent 12, descent 4 and width 8. Descent is the remainder, so the two
    // add up to the height exactly.
    explicit FixedTestFont(int height) {
        m_metrics.height = height;
        m_metrics.ascent = (height * 3 + 2) / 4;
        m_metrics.descent = height - m_metrics.ascent;
        m_metrics.aveCharWidth = m_metrics.maxCharWidth = std::max(1, (height + 1) / 2);
    }
    const FontMetrics& Metrics() const override { return m_metrics; }
    const Glyph& GetGlyph(char16_t ch) override {
        auto it = m_glyphs.find(ch);
        if (it != m_glyphs.end()) return it->second;
        Glyph g;
        g.advance = m_metrics.aveCharWidth;
        // A space has only an advance. Other boxes leave a one-pixel gap once the advance is 2 or
        // more: at height 16 they are 7 wide and 11 high.
        if (ch != u' ') {
            g.left = 0;
            g.width = std::max(1, g.advance - 1);
            g.top = m_metrics.ascent - 1;
            g.height = std::max(1, m_metrics.ascent - 1);
            g.bits.assign(std::size_t(g.width) * std::size_t(g.height), 1);
        }
        return m_glyphs.emplace(ch, std::move(g)).first->second;
    }

private:
    FontMetrics m_metrics;
    std::unordered_map<char16_t, Glyph> m_glyphs;
};

// An exact match, case included. It ends at the terminator of name at the latest, so nothing is
// read past it.
bool IsTestFace(const LOGFONTW& lf) {
    static const char16_t name[] = u"Q5 Test Fixed";
    for (int i = 0; i < 32; ++i) {
        if (lf.lfFaceName[i] != name[i]) return false;
        if (!name[i]) return true;
    }
    return false;
}

} // namespace

std::shared_ptr<FontInstance> GetFontInstance(const LOGFONTW& lf) {
    std::lock_guard<std::recursive_mutex> lock(FontEngineMutex());
    using Key = std::tuple<std::u16string, LONG, bool, bool, bool, bool, BYTE>;
    static std::map<Key, std::shared_ptr<FontInstance>> cache;
    // A weight of 500 still asks for the regular face, 600 for the bold one.
    const bool bold = lf.lfWeight >= FW_SEMIBOLD;
    const bool italic = lf.lfItalic != 0;
    // Underline and strike-out belong in the key because they are stored on the shared instance
    // below.
    Key key{std::u16string(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + 32, u'\0')),
            lf.lfHeight, bold, italic, lf.lfUnderline != 0, lf.lfStrikeOut != 0, lf.lfPitchAndFamily};
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;

    std::shared_ptr<FontInstance> inst;
    if (IsTestFace(lf)) {
        inst = std::make_shared<FixedTestFont>(lf.lfHeight == 0 ? 16 : std::abs(lf.lfHeight));
    } else {
        FaceFile file = Match(FamilyFor(lf), bold, italic);
        FT_Face face = nullptr;
        // Each font opens a face of its own, so sizing one does not disturb another. If that
        // fails, boxes of the requested height are used, with 13 for zero as in PixelHeight.
        if (file.path.empty() || !Library() ||
            FT_New_Face(Library(), file.path.c_str(), file.index, &face) != 0) {
            inst = std::make_shared<FixedTestFont>(lf.lfHeight == 0 ? 13 : std::abs(lf.lfHeight));
        } else {
            inst = std::make_shared<FreeTypeFont>(face, PixelHeight(lf.lfHeight, face));
        }
    }
    inst->underline = lf.lfUnderline != 0;
    inst->strikeOut = lf.lfStrikeOut != 0;
    inst->weight = lf.lfWeight ? int(lf.lfWeight) : FW_NORMAL;
    inst->italic = italic;
    cache[key] = inst;
    return inst;
}

// The entries of advances are running totals: glyphs 7, 4 and 7 wide give 7, 11 and 18, and 18 is
// returned. The vector may be null; otherwise its old content is dropped, even for empty text.
int MeasureText(FontInstance& font, const char16_t* text, int count, std::vector<int>* advances) {
    int width = 0;
    if (advances) advances->clear();
    ForEachGlyph(font, text, count, [&](const Glyph& g, int) {
        width += g.advance;
        if (advances) advances->push_back(width);
    });
    return width;
}

} // namespace q5
