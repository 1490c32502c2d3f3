// Builds the theme asset groups from content/themes/themes.json: one folder per theme with its
// pictures (an emoji from the colour emoji font on a soft tile), a thumbnail and a manifest,
// and one index per group label. The game's asset loader reads what this writes.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {
constexpr int PictureSize = 160;
constexpr int EmojiPointSize = 109;  // the colour font's only bitmap size

struct Rgb {
    Uint8 r, g, b;
};

Rgb ParseColor(const std::string& hex) {
    const auto value = std::stoul(hex.substr(1), nullptr, 16);
    return {static_cast<Uint8>(value >> 16), static_cast<Uint8>(value >> 8), static_cast<Uint8>(value)};
}

SDL_Surface* NewCanvas(int size) { return SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32); }

// A soft tile: the palette colour, lighter towards the top left, so a face-up piece reads as a card.
void PaintTile(SDL_Surface* canvas, Rgb base) {
    auto* pixels = static_cast<Uint8*>(canvas->pixels);
    for (int y = 0; y < canvas->h; ++y) {
        for (int x = 0; x < canvas->w; ++x) {
            const float t = (static_cast<float>(x) + static_cast<float>(y)) / static_cast<float>(canvas->w + canvas->h);
            const float light = 1.06f - 0.12f * t;
            Uint8* p = pixels + y * canvas->pitch + x * 4;
            p[0] = static_cast<Uint8>(std::min(255.0f, base.r * light));
            p[1] = static_cast<Uint8>(std::min(255.0f, base.g * light));
            p[2] = static_cast<Uint8>(std::min(255.0f, base.b * light));
            p[3] = 255;
        }
    }
}

bool SavePng(SDL_Surface* surface, const fs::path& path) {
    if (IMG_SavePNG(surface, path.string().c_str()) != 0) {
        std::fprintf(stderr, "tilvo-themes: cannot write %s: %s\n", path.string().c_str(), IMG_GetError());
        return false;
    }
    return true;
}

// Half-size box filter, for the thumbnail's quarters.
void DrawHalf(SDL_Surface* from, SDL_Surface* to, int ox, int oy) {
    const auto* src = static_cast<const Uint8*>(from->pixels);
    auto* dst = static_cast<Uint8*>(to->pixels);
    for (int y = 0; y < from->h / 2; ++y)
        for (int x = 0; x < from->w / 2; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) sum += src[(2 * y + dy) * from->pitch + (2 * x + dx) * 4 + c];
                dst[(oy + y) * to->pitch + (ox + x) * 4 + c] = static_cast<Uint8>(sum / 4);
            }
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "tilvo-themes: %s\n", why.c_str());
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
    if (!args.contains("--definitions") || !args.contains("--font") || !args.contains("--out"))
        return Fail("usage: tilvo-themes --definitions themes.json --font NotoColorEmoji.ttf --out DIR");

    std::ifstream file(args["--definitions"]);
    const auto definitions = ordered_json::parse(file, nullptr, false);
    if (definitions.is_discarded() || !definitions.contains("themes")) return Fail("unreadable definitions " + args["--definitions"]);

    if (SDL_Init(0) != 0 || TTF_Init() != 0) return Fail(std::string("SDL: ") + SDL_GetError());
    TTF_Font* font = TTF_OpenFont(args["--font"].c_str(), EmojiPointSize);
    if (!font) return Fail("cannot open the emoji font " + args["--font"] + ": " + TTF_GetError());

    const fs::path out = args["--out"];
    std::map<std::string, ordered_json> groups;
    for (const auto& theme : definitions["themes"]) {
        const std::string label = theme.at("label");
        const std::string asset = theme.at("asset");
        const fs::path folder = out / label / asset;
        fs::create_directories(folder);
        std::vector<std::string> palette;
        for (const auto& color : theme.at("palette")) palette.push_back(color);

        ordered_json manifest;
        manifest["themeId"] = theme.at("themeId");
        manifest["name"] = asset;
        manifest["description"] = theme.at("description");
        manifest["pictures"] = ordered_json::array();
        std::vector<SDL_Surface*> firstFour;
        int index = 0;
        for (const auto& emoji : theme.at("pictures")) {
            SDL_Surface* glyph = TTF_RenderUTF8_Blended(font, emoji.get<std::string>().c_str(), SDL_Color{255, 255, 255, 255});
            if (!glyph) return Fail("cannot render " + emoji.get<std::string>() + ": " + TTF_GetError());
            SDL_Surface* canvas = NewCanvas(PictureSize);
            PaintTile(canvas, ParseColor(palette[static_cast<std::size_t>(index) % palette.size()]));
            SDL_SetSurfaceBlendMode(glyph, SDL_BLENDMODE_BLEND);
            SDL_Rect at{(PictureSize - glyph->w) / 2, (PictureSize - glyph->h) / 2, glyph->w, glyph->h};
            SDL_BlitSurface(glyph, nullptr, canvas, &at);
            SDL_FreeSurface(glyph);
            char name[32];
            std::snprintf(name, sizeof name, "%02d.png", index);
            if (!SavePng(canvas, folder / name)) return 1;
            manifest["pictures"].push_back(name);
            if (firstFour.size() < 4) {
                firstFour.push_back(canvas);
            } else {
                SDL_FreeSurface(canvas);
            }
            ++index;
        }
        SDL_Surface* thumbnail = NewCanvas(PictureSize);
        for (std::size_t i = 0; i < firstFour.size(); ++i) {
            DrawHalf(firstFour[i], thumbnail, static_cast<int>(i % 2) * PictureSize / 2, static_cast<int>(i / 2) * PictureSize / 2);
            SDL_FreeSurface(firstFour[i]);
        }
        if (!SavePng(thumbnail, folder / "thumbnail.png")) return 1;
        SDL_FreeSurface(thumbnail);
        manifest["thumbnail"] = "thumbnail.png";
        std::ofstream(folder / "theme.json") << manifest.dump(2) << "\n";
        groups[label].push_back(asset);
        std::printf("tilvo-themes: %s/%s, %d pictures\n", label.c_str(), asset.c_str(), index);
    }
    for (const auto& [label, assets] : groups) {
        ordered_json index;
        index["label"] = label;
        index["assets"] = assets;
        std::ofstream(out / label / "index.json") << index.dump(2) << "\n";
    }
    TTF_CloseFont(font);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
