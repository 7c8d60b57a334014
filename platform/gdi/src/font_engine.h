// Glyphs and metrics of LOGFONTs, rendered with FreeType through fontconfig.
// Text is drawn without anti-aliasing, as the instrument's screen does.
#pragma once

#include <platform/gdi_defs.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace q5 {

struct Glyph {
    int advance = 0;  // pen movement in pixels
    int left = 0;     // bitmap origin relative to the pen position
    int top = 0;      // rows above the baseline
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits;  // width * height, 1 where the glyph is inked
};

struct FontMetrics {
    int height = 0;
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};

class FontInstance {
public:
    virtual ~FontInstance() = default;
    virtual const FontMetrics& Metrics() const = 0;
    // The glyph of a character; the instance keeps it for its lifetime.
    virtual const Glyph& GetGlyph(char16_t ch) = 0;
    bool underline = false;
    bool strikeOut = false;
    int weight = FW_NORMAL;
    bool italic = false;
};

// The instance for a font; all calls are safe from any thread, but one
// instance must be used by one thread at a time (the engine locks for you
// when you go through the functions below).
std::shared_ptr<FontInstance> GetFontInstance(const LOGFONTW& font);

// Width of a text run and glyph-by-glyph access under the engine's lock.
int MeasureText(FontInstance& font, const char16_t* text, int count, std::vector<int>* advances = nullptr);
template <class F>
void ForEachGlyph(FontInstance& font, const char16_t* text, int count, F&& visit);

// The installed family that stands in for a LOGFONT's Windows face name
// ("Arial" is "DejaVu Sans"): the screen's glyphs and a printed page's text
// both come from it, whatever other fonts the machine has.
std::string FontFamilyFor(const LOGFONTW& font);

std::recursive_mutex& FontEngineMutex();
// Starts fontconfig once; its caches are released at exit, after the
// clean-ups registered later (Cairo's).
void EnsureFontconfig();

template <class F>
void ForEachGlyph(FontInstance& font, const char16_t* text, int count, F&& visit) {
    std::lock_guard<std::recursive_mutex> lock(FontEngineMutex());
    int x = 0;
    for (int i = 0; i < count; ++i) {
        const Glyph& g = font.GetGlyph(text[i]);
        visit(g, x);
        x += g.advance;
    }
}

} // namespace q5
