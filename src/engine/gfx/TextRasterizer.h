// Text to textures with SDL2_ttf: white glyphs with coverage in alpha (the interface shader
// tints them), one texture per (text, pixel size, weight, alignment), cached while in use.
#pragma once

#include "engine/render/Texture.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace tilvo::engine {

struct FontSettings {
    std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

enum class TextJustify { Left, Center, Right };

class TextRasterizer {
public:
    explicit TextRasterizer(FontSettings fonts = {});
    ~TextRasterizer();
    TextRasterizer(const TextRasterizer&) = delete;
    TextRasterizer& operator=(const TextRasterizer&) = delete;

    bool Ready() const { return _ready; }  // false when SDL_ttf or the regular font failed
    // Lines split at "\n" and justified against each other; null for empty text or failure.
    TexturePtr Render(const std::string& text, int pixels, bool bold, TextJustify justify);
    int LineHeight(int pixels, bool bold);
    void EndFrame();  // forgets texts not drawn for a while
    std::size_t CachedCount() const { return _cache.size(); }

private:
    void* Font(int pixels, bool bold);  // TTF_Font*

    struct Entry {
        TexturePtr texture;
        std::int64_t lastUsed = 0;
    };
    FontSettings _fonts;
    bool _ready = false;
    bool _initialised = false;
    std::map<std::pair<int, bool>, void*> _openFonts;
    std::map<std::tuple<std::string, int, bool, int>, Entry> _cache;
    std::int64_t _frame = 0;
};

}  // namespace tilvo::engine
