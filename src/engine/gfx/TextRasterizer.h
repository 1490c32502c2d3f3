// Text to textures with SDL2_ttf: white glyphs with coverage in alpha (the interface shader
// tints them), one texture per (text, pixel size, weight, alignment), cached while in use and
// within a byte budget (the least recently drawn go first).
#pragma once

#include "engine/render/Texture.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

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
    void EndFrame();  // forgets texts not drawn for a while, and the oldest beyond the budget
    static constexpr std::size_t CacheBudgetBytes = 8u << 20;

private:
    void* Font(int pixels, bool bold);  // TTF_Font*

    struct Entry {
        TexturePtr texture;
        std::int64_t lastUsed = 0;
    };
    struct Key {
        std::string text;
        int pixels = 0;
        bool bold = false;
        int justify = 0;
    };
    struct KeyView {  // a lookup that copies no text
        std::string_view text;
        int pixels = 0;
        bool bold = false;
        int justify = 0;
    };
    struct KeyLess {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return std::tuple(std::string_view(a.text), a.pixels, a.bold, a.justify) < std::tuple(std::string_view(b.text), b.pixels, b.bold, b.justify);
        }
    };
    FontSettings _fonts;
    bool _ready = false;
    bool _initialised = false;
    std::map<std::pair<int, bool>, void*> _openFonts;
    using Cache = std::map<Key, Entry, KeyLess>;
    Cache _cache;
    std::size_t _cachedBytes = 0;
    // Forgotten entries kept for the next new text: their map node, key and pixel buffers are
    // refilled, so a label that changes every second (the clock) allocates nothing.
    std::vector<Cache::node_type> _spare;
    std::string _name;  // scratch for a refilled texture's name
    std::int64_t _frame = 0;
};

}  // namespace tilvo::engine
