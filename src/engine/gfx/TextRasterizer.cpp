/*
 * Turns strings into white text textures through SDL_ttf and caches them by text, size, weight and
 * justification. Render stamps each entry it returns with the current frame; EndFrame advances
 * that frame, drops stale entries and trims the cache to its byte budget. Some dropped entries
 * wait in _spare, where Render picks them up to refill. EndFrame has to run once per frame for the
 * ages to count frames.
 */
#include "engine/gfx/TextRasterizer.h"

#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>
#include <iterator>

namespace tilvo::engine {

namespace {
// The test is strictly greater: an entry last drawn in frame 10 goes when _frame reaches 131.
constexpr std::int64_t EvictAfterFrames = 120;
constexpr std::size_t SpareEntries = 4;
}

TextRasterizer::TextRasterizer(FontSettings fonts) : _fonts(std::move(fonts)) {
    _spare.reserve(SpareEntries);
    if (TTF_Init() != 0) {  // reference-counted by SDL_ttf
        Log::ErrorText(std::string("Text: SDL_ttf init failed: ") + TTF_GetError());
        return;
    }
    _initialised = true;
    // Opening one regular font is the probe for usable settings; if it fails, Render returns null
    // from then on.
    _ready = Font(16, false) != nullptr;
    if (!_ready) Log::ErrorText("Text: cannot open font " + _fonts.regular);
}

TextRasterizer::~TextRasterizer() {
    // Fonts have to be closed while SDL_ttf is still running, and TTF_Quit may only balance an
    // init that succeeded.
    for (auto& [key, font] : _openFonts)
        if (font) TTF_CloseFont(static_cast<TTF_Font*>(font));
    _openFonts.clear();
    if (_initialised) TTF_Quit();
}

// Opens each size and weight once and keeps it until destruction. A failed open is stored as null
// too, so a missing file is not tried again on each call.
void* TextRasterizer::Font(int pixels, bool bold) {
    const auto key = std::make_pair(pixels, bold);
    if (const auto it = _openFonts.find(key); it != _openFonts.end()) return it->second;
    TTF_Font* font = TTF_OpenFont((bold ? _fonts.bold : _fonts.regular).c_str(), pixels);
    if (!font && bold) font = TTF_OpenFont(_fonts.regular.c_str(), pixels);  // bold is a nicety
    if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    _openFonts[key] = font;
    return font;
}

int TextRasterizer::LineHeight(int pixels, bool bold) {
    auto* font = static_cast<TTF_Font*>(Font(pixels, bold));
    return font ? TTF_FontLineSkip(font) : pixels;
}

TexturePtr TextRasterizer::Render(const std::string& text, int pixels, bool bold, TextJustify justify) {
    if (!_ready || text.empty() || pixels <= 0) return nullptr;
    if (auto it = _cache.find(KeyView{text, pixels, bold, static_cast<int>(justify)}); it != _cache.end()) {
        it->second.lastUsed = _frame;
        return it->second.texture;
    }
    auto* font = static_cast<TTF_Font*>(Font(pixels, bold));
    if (!font) return nullptr;
    // Alignment is state on the font, which texts of every justification share at this size, so it
    // is set before each rendering.
    TTF_SetFontWrappedAlign(font, justify == TextJustify::Left     ? TTF_WRAPPED_ALIGN_LEFT
                                  : justify == TextJustify::Center ? TTF_WRAPPED_ALIGN_CENTER
                                                                   : TTF_WRAPPED_ALIGN_RIGHT);
    // A wrap length of 0 breaks lines only at newlines in the text.
    SDL_Surface* rendered = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255}, 0);
    if (!rendered) {
        Log::WarningText(std::string("Text: cannot render: ") + TTF_GetError());
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return nullptr;
    Cache::node_type node;
    TexturePtr texture;
    Image image;
    // A spare is a map node taken out whole, so its texture and pixel buffer can be used again.
    if (!_spare.empty()) {
        node = std::move(_spare.back());
        _spare.pop_back();
        texture = node.mapped().texture;
        image = texture->TakePixels();
    }
    image.Width = rgba->w;
    image.Height = rgba->h;
    image.Rgba.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    // Copied row by row because a surface's pitch can be wider than its pixels.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&image.Rgba[static_cast<std::size_t>(y) * rgba->w * 4], static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    static_cast<std::size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    _cachedBytes += image.Rgba.size();
    if (texture) {
        _name.assign("text:").append(text);
        texture->Rename(_name);
        texture->SetPixels(std::move(image));
        // A key may only change while its node is outside the map, so all four parts are set
        // before the insert.
        node.key().text.assign(text);
        node.key().pixels = pixels;
        node.key().bold = bold;
        node.key().justify = static_cast<int>(justify);
        node.mapped().lastUsed = _frame;
        _cache.insert(std::move(node));
    } else {
        texture = Texture::Create("text:" + text, std::move(image));
        _cache[Key{text, pixels, bold, static_cast<int>(justify)}] = Entry{texture, _frame};
    }
    return texture;
}

void TextRasterizer::EndFrame() {
    // Advancing first means that entries drawn in the frame just ended carry _frame - 1, which the
    // budget loop below spares.
    ++_frame;
    const auto forget = [this](Cache::iterator it) {
        // Subtracts what Render added, while the entry is still in the map; spares therefore do
        // not count towards the budget.
        _cachedBytes -= it->second.texture->Pixels().Rgba.size();
        // Taken before the removal, which invalidates the iterator.
        const auto next = std::next(it);
        // Only a texture nobody else holds may be refilled with another text.
        if (_spare.size() < SpareEntries && it->second.texture.use_count() == 1) {
            _spare.push_back(_cache.extract(it));
        } else {
            _cache.erase(it);
        }
        return next;
    };
    for (auto it = _cache.begin(); it != _cache.end();)
        it = _frame - it->second.lastUsed > EvictAfterFrames ? forget(it) : std::next(it);
    // Over budget (a long list scrolled through): the least recently drawn go, never this frame's.
    while (_cachedBytes > CacheBudgetBytes) {
        auto oldest = _cache.end();
        for (auto it = _cache.begin(); it != _cache.end(); ++it)
            if (it->second.lastUsed < _frame - 1 && (oldest == _cache.end() || it->second.lastUsed < oldest->second.lastUsed)) oldest = it;
        // Everything left was drawn in the frame just ended, so the cache stays over budget until
        // a later call.
        if (oldest == _cache.end()) break;
        forget(oldest);
    }
}

}  // namespace tilvo::engine
