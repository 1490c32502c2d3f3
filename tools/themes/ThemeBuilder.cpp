// Builds the theme asset groups from content/themes/themes.json: one folder per theme with its
// pictures (an emoji from the colour emoji font on a soft tile of the theme's palette), a
// thumbnail and a manifest, and per group label an index, a manifest of every file with its
// size and SHA-256 digest, and the font's licence notice. The game's asset loader reads what
// this writes, and the download host serves each group's manifest.json unchanged
// (docs/content-groups.md). With --server it also writes the server's theme list and thumbnails.
// With --icon it draws the game's desktop icon instead, at --size pixels (256 unless given): a
// card table of four pieces, a matched pair face up.
#include "engine/groups/GroupFormat.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {
// The renderer's picture layers are 256 px for boards of up to 64 pictures: drawn at that size,
// a face-up piece stays sharp on a high-density screen.
constexpr int PictureSize = 256;
constexpr int EmojiSize = 188;       // the emoji's height on the tile
constexpr int EmojiPointSize = 109;  // the colour font's only bitmap size (128 px high)
constexpr const char* NoticeName = "emoji-font-copyright.txt";

struct Rgb {
    Uint8 r, g, b;
};

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

struct FontClose {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using Font = std::unique_ptr<TTF_Font, FontClose>;

Rgb ParseColor(const std::string& hex) {
    const auto value = std::stoul(hex.substr(1), nullptr, 16);
    return {static_cast<Uint8>(value >> 16), static_cast<Uint8>(value >> 8), static_cast<Uint8>(value)};
}

Surface NewCanvas(int width, int height) {
    return Surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
}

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

// Straight-alpha "over" of `top` onto the opaque `canvas` at (ox, oy).
void Composite(const SDL_Surface* top, SDL_Surface* canvas, int ox, int oy) {
    const auto* src = static_cast<const Uint8*>(top->pixels);
    auto* dst = static_cast<Uint8*>(canvas->pixels);
    for (int y = 0; y < top->h; ++y) {
        for (int x = 0; x < top->w; ++x) {
            const int cx = ox + x, cy = oy + y;
            if (cx < 0 || cy < 0 || cx >= canvas->w || cy >= canvas->h) continue;
            const Uint8* s = src + y * top->pitch + x * 4;
            Uint8* d = dst + cy * canvas->pitch + cx * 4;
            const int a = s[3];
            for (int c = 0; c < 3; ++c) d[c] = static_cast<Uint8>((s[c] * a + d[c] * (255 - a) + 127) / 255);
        }
    }
}

// Half-size box filter, for the thumbnail's quarters.
void DrawHalf(const SDL_Surface* from, SDL_Surface* to, int ox, int oy) {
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

std::vector<char32_t> CodePoints(const std::string& utf8) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = length == 1 ? b : b & (0xFF >> (length + 1));
        for (int k = 1; k < length && i + static_cast<size_t>(k) < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + static_cast<size_t>(k)] & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(length);
    }
    return out;
}

struct Job {
    ordered_json Theme;
    fs::path Folder;
    std::string Error;
    int Pictures = 0;
};

// Draws one theme's pictures and thumbnail into its folder; each worker has its own font.
void DrawTheme(TTF_Font* font, Job& job) {
    std::vector<Rgb> palette;
    for (const auto& color : job.Theme.at("palette")) palette.push_back(ParseColor(color.get<std::string>()));
    fs::create_directories(job.Folder);
    std::vector<Surface> firstFour;
    std::set<std::string> seen;
    for (const auto& item : job.Theme.at("pictures")) {
        const std::string emoji = item.get<std::string>();
        if (!seen.insert(emoji).second) {
            job.Error = "picture " + emoji + " is there twice";
            return;
        }
        // A code point the font lacks would draw as an empty box; a sequence it cannot join
        // (flags, joined emoji) would draw as several pictures side by side.
        for (char32_t cp : CodePoints(emoji)) {
            const bool joiner = cp == 0x200D || cp == 0xFE0F || cp == 0xFE0E || (cp >= 0xE0020 && cp <= 0xE007F);
            if (!joiner && !TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp))) {
                job.Error = "the font has no picture for " + emoji;
                return;
            }
        }
        Surface rendered(TTF_RenderUTF8_Blended(font, emoji.c_str(), SDL_Color{255, 255, 255, 255}));
        if (!rendered) {
            job.Error = "cannot render " + emoji + ": " + TTF_GetError();
            return;
        }
        if (rendered->w > rendered->h * 3 / 2) {
            job.Error = "the font draws " + emoji + " as more than one picture";
            return;
        }
        Surface glyph(SDL_ConvertSurfaceFormat(rendered.get(), SDL_PIXELFORMAT_RGBA32, 0));
        const int width = glyph->w * EmojiSize / glyph->h;
        Surface scaled = NewCanvas(width, EmojiSize);
        SDL_Rect from{0, 0, glyph->w, glyph->h};
        SDL_Rect to{0, 0, width, EmojiSize};
        if (SDL_SoftStretchLinear(glyph.get(), &from, scaled.get(), &to) != 0) {
            job.Error = std::string("cannot scale ") + emoji + ": " + SDL_GetError();
            return;
        }
        Surface canvas = NewCanvas(PictureSize, PictureSize);
        PaintTile(canvas.get(), palette[static_cast<size_t>(job.Pictures) % palette.size()]);
        Composite(scaled.get(), canvas.get(), (PictureSize - width) / 2, (PictureSize - EmojiSize) / 2);
        char name[32];
        std::snprintf(name, sizeof name, "%02d.png", job.Pictures);
        if (IMG_SavePNG(canvas.get(), (job.Folder / name).string().c_str()) != 0) {
            job.Error = std::string("cannot write ") + name + ": " + IMG_GetError();
            return;
        }
        if (firstFour.size() < 4) firstFour.push_back(std::move(canvas));
        ++job.Pictures;
    }
    Surface thumbnail = NewCanvas(PictureSize, PictureSize);
    for (size_t i = 0; i < firstFour.size(); ++i) {
        DrawHalf(firstFour[i].get(), thumbnail.get(), static_cast<int>(i % 2) * PictureSize / 2, static_cast<int>(i / 2) * PictureSize / 2);
    }
    if (IMG_SavePNG(thumbnail.get(), (job.Folder / "thumbnail.png").string().c_str()) != 0) job.Error = std::string("cannot write the thumbnail: ") + IMG_GetError();
}

std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* Hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += Hex[digest[i] >> 4];
        out += Hex[digest[i] & 15];
    }
    return out;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ordered_json FileEntry(const fs::path& group, const std::string& relative) {
    const std::string bytes = ReadFile(group / relative);
    return ordered_json{{"path", relative}, {"size", bytes.size()}, {"sha256", Sha256Hex(bytes)}};
}

// The id's last part names the theme's files on the server ("tilvo.theme.food" -> "food").
std::string ShortName(const std::string& themeId) { return themeId.substr(themeId.rfind('.') + 1); }

int Fail(const std::string& why) {
    std::fprintf(stderr, "tilvo-themes: %s\n", why.c_str());
    return 1;
}

// "Over" of one colour at coverage `alpha` onto a pixel that may itself be see-through.
void Blend(Uint8* pixel, Rgb color, float alpha) {
    const float below = static_cast<float>(pixel[3]) / 255.0f;
    const float out = alpha + below * (1.0f - alpha);
    if (out <= 0.0f) return;
    const Uint8 channels[3] = {color.r, color.g, color.b};
    for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<Uint8>((channels[c] * alpha + pixel[c] * below * (1.0f - alpha)) / out + 0.5f);
    pixel[3] = static_cast<Uint8>(out * 255.0f + 0.5f);
}

// A rounded rectangle with smooth edges (coverage from the distance to its outline); `shade`
// darkens it towards the bottom so the shapes read as raised.
void FillRounded(SDL_Surface* canvas, int left, int top, int width, int height, float radius, Rgb color, float shade) {
    auto* pixels = static_cast<Uint8*>(canvas->pixels);
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            const float px = static_cast<float>(x - left) + 0.5f, py = static_cast<float>(y - top) + 0.5f;
            const float dx = std::max({radius - px, px - (static_cast<float>(width) - radius), 0.0f});
            const float dy = std::max({radius - py, py - (static_cast<float>(height) - radius), 0.0f});
            const float coverage = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
            if (coverage <= 0.0f) continue;
            const float light = 1.0f - shade * py / static_cast<float>(height);
            const Rgb lit{static_cast<Uint8>(color.r * light), static_cast<Uint8>(color.g * light), static_cast<Uint8>(color.b * light)};
            Blend(pixels + y * canvas->pitch + x * 4, lit, coverage);
        }
    }
}

// Straight-alpha "over" of `top` onto a canvas that may be see-through.
void CompositeOver(const SDL_Surface* top, SDL_Surface* canvas, int ox, int oy) {
    const auto* src = static_cast<const Uint8*>(top->pixels);
    auto* dst = static_cast<Uint8*>(canvas->pixels);
    for (int y = 0; y < top->h; ++y)
        for (int x = 0; x < top->w; ++x) {
            const Uint8* s = src + y * top->pitch + x * 4;
            Blend(dst + (oy + y) * canvas->pitch + (ox + x) * 4, Rgb{s[0], s[1], s[2]}, static_cast<float>(s[3]) / 255.0f);
        }
}

// Drawn at its own size (not scaled from one picture), so the small sizes stay sharp; the
// measures are those of the 256-pixel icon, scaled.
int DrawIcon(const std::string& fontFile, const fs::path& out, int IconSize) {
    const auto at = [IconSize](int measure) { return std::max(1, static_cast<int>(std::lround(measure * IconSize / 256.0))); };
    const int Tile = at(92), Gap = at(16), Margin = (IconSize - 2 * Tile - Gap) / 2, Picture = at(64);
    if (SDL_Init(0) != 0 || TTF_Init() != 0) return Fail(std::string("SDL: ") + SDL_GetError());
    const Font font(TTF_OpenFont(fontFile.c_str(), EmojiPointSize));
    if (!font) return Fail("cannot open the emoji font " + fontFile + ": " + TTF_GetError());
    Surface rendered(TTF_RenderUTF8_Blended(font.get(), "\xF0\x9F\x8D\x92", SDL_Color{255, 255, 255, 255}));  // cherries
    if (!rendered) return Fail(std::string("cannot render the icon's picture: ") + TTF_GetError());
    Surface glyph(SDL_ConvertSurfaceFormat(rendered.get(), SDL_PIXELFORMAT_RGBA32, 0));
    const int pictureWidth = glyph->w * Picture / glyph->h;
    Surface picture = NewCanvas(pictureWidth, Picture);
    SDL_Rect from{0, 0, glyph->w, glyph->h}, to{0, 0, pictureWidth, Picture};
    if (SDL_SoftStretchLinear(glyph.get(), &from, picture.get(), &to) != 0) return Fail(std::string("cannot scale the picture: ") + SDL_GetError());

    Surface icon = NewCanvas(IconSize, IconSize);  // starts see-through
    FillRounded(icon.get(), at(8), at(8), IconSize - 2 * at(8), IconSize - 2 * at(8), at(44), Rgb{0x3B, 0x4B, 0xA8}, 0.25f);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            const int x = Margin + column * (Tile + Gap), y = Margin + row * (Tile + Gap);
            const bool faceUp = row == column;  // the matched pair, corner to corner
            FillRounded(icon.get(), x, y, Tile, Tile, at(14), faceUp ? Rgb{0xFF, 0xF4, 0xD6} : Rgb{0x8F, 0x9C, 0xF0}, 0.12f);
            if (faceUp) {
                CompositeOver(picture.get(), icon.get(), x + (Tile - pictureWidth) / 2, y + (Tile - Picture) / 2);
            } else {
                FillRounded(icon.get(), x + at(22), y + at(22), Tile - 2 * at(22), Tile - 2 * at(22), at(8), Rgb{0xB8, 0xC1, 0xF7}, 0.0f);  // the back's mark
            }
        }
    std::error_code ec;
    if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
    if (IMG_SavePNG(icon.get(), out.string().c_str()) != 0) return Fail("cannot write " + out.string() + ": " + IMG_GetError());
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
    if (args.contains("--icon")) {
        if (!args.contains("--font")) return Fail("usage: tilvo-themes --icon OUT.png --font NotoColorEmoji.ttf [--size PIXELS]");
        const int size = args.contains("--size") ? std::atoi(args["--size"].c_str()) : 256;
        if (size < 16 || size > 1024) return Fail("--size takes 16 to 1024 pixels");
        return DrawIcon(args["--font"], args["--icon"], size);
    }
    if (!args.contains("--definitions") || !args.contains("--font") || !args.contains("--out") || !args.contains("--notice"))
        return Fail("usage: tilvo-themes --definitions themes.json --font NotoColorEmoji.ttf --notice COPYRIGHT --out DIR [--server DIR]");

    std::ifstream file(args["--definitions"]);
    const auto definitions = ordered_json::parse(file, nullptr, false);
    if (definitions.is_discarded() || !definitions.contains("themes")) return Fail("unreadable definitions " + args["--definitions"]);
    const std::string notice = ReadFile(args["--notice"]);
    if (notice.empty()) return Fail("cannot read the font's licence notice " + args["--notice"]);

    if (SDL_Init(0) != 0 || TTF_Init() != 0) return Fail(std::string("SDL: ") + SDL_GetError());
    const fs::path out = args["--out"];
    std::vector<Job> jobs;
    for (const auto& theme : definitions["themes"]) {
        jobs.push_back(Job{theme, out / theme.at("label").get<std::string>() / theme.at("asset").get<std::string>(), {}, 0});
    }

    // The themes are drawn side by side, a few at a time: most of the time goes into PNG encoding.
    // FreeType shares one library between the fonts: they are opened and closed here, one thread.
    const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<Font> fonts;
    for (size_t w = 0; w < workers; ++w) {
        fonts.emplace_back(TTF_OpenFont(args["--font"].c_str(), EmojiPointSize));
        if (!fonts.back()) return Fail("cannot open the emoji font " + args["--font"] + ": " + TTF_GetError());
    }
    std::vector<std::thread> threads;
    for (size_t w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            for (size_t j = w; j < jobs.size(); j += workers) DrawTheme(fonts[w].get(), jobs[j]);
        });
    }
    for (auto& t : threads) t.join();
    fonts.clear();

    std::map<std::string, std::vector<const Job*>> groups;
    for (const Job& job : jobs) {
        const std::string asset = job.Theme.at("asset");
        if (!job.Error.empty()) return Fail(asset + ": " + job.Error);
        ordered_json manifest;
        manifest["themeId"] = job.Theme.at("themeId");
        manifest["name"] = asset;
        manifest["description"] = job.Theme.at("description");
        manifest["pictures"] = ordered_json::array();
        for (int i = 0; i < job.Pictures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%02d.png", i);
            manifest["pictures"].push_back(name);
        }
        manifest["thumbnail"] = "thumbnail.png";
        std::ofstream(job.Folder / "theme.json") << manifest.dump(2) << "\n";
        groups[job.Theme.at("label")].push_back(&job);
        std::printf("tilvo-themes: %s/%s, %d pictures\n", job.Theme.at("label").get<std::string>().c_str(), asset.c_str(), job.Pictures);
    }

    for (const auto& [label, members] : groups) {
        const fs::path group = out / label;
        ordered_json index;
        index["label"] = label;
        index["assets"] = ordered_json::array();
        for (const Job* job : members) index["assets"].push_back(job->Theme.at("asset"));
        std::ofstream(group / "index.json") << index.dump(2) << "\n";
        std::ofstream(group / NoticeName, std::ios::binary) << notice;

        // What a download of the group must bring, file by file, so a copy can be checked whole.
        ordered_json manifest;
        manifest["label"] = label;
        manifest["themes"] = ordered_json::array();
        manifest["files"] = ordered_json::array();
        manifest["files"].push_back(FileEntry(group, "index.json"));
        manifest["files"].push_back(FileEntry(group, NoticeName));
        for (const Job* job : members) {
            const std::string asset = job->Theme.at("asset");
            ordered_json theme;
            theme["themeId"] = job->Theme.at("themeId");
            theme["asset"] = asset;
            theme["pictureCount"] = job->Pictures;
            theme["files"] = ordered_json::array();
            theme["files"].push_back(asset + "/theme.json");
            theme["files"].push_back(asset + "/thumbnail.png");
            manifest["files"].push_back(FileEntry(group, asset + "/theme.json"));
            manifest["files"].push_back(FileEntry(group, asset + "/thumbnail.png"));
            for (int i = 0; i < job->Pictures; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "/%02d.png", i);
                theme["files"].push_back(asset + name);
                manifest["files"].push_back(FileEntry(group, asset + name));
            }
            manifest["themes"].push_back(std::move(theme));
        }
        const std::string manifestText = manifest.dump(2) + "\n";
        std::ofstream(group / "manifest.json") << manifestText;

        // Read back as the game reads a download of it: a group the game would refuse is no content.
        const tilvo::engine::GroupLimits limits;
        tilvo::engine::GroupManifest written;
        std::string why = tilvo::engine::GroupFormat::IsValidLabel(label) ? tilvo::engine::GroupFormat::ParseManifest(manifestText, label, limits, written)
                                                                          : "no group label";
        if (why.empty()) {
            why = tilvo::engine::GroupFormat::CheckGroup(written, limits, [&](const std::string& path, std::string& bytes) {
                std::error_code ec;
                if (!fs::is_regular_file(group / path, ec)) return false;
                bytes = ReadFile(group / path);
                return true;
            });
        }
        if (!why.empty()) return Fail("group " + label + " would be refused by the game: " + why);
    }
    std::ofstream(out / NoticeName, std::ios::binary) << notice;

    if (args.contains("--server")) {
        // The server's content folder: the theme list for "/themes", the thumbnails it points at,
        // and one small file per theme in its group's folder.
        const fs::path server = args["--server"];
        fs::create_directories(server / "thumbnails");
        ordered_json list;
        list["themes"] = ordered_json::array();
        for (const Job& job : jobs) {
            const std::string id = job.Theme.at("themeId");
            const std::string label = job.Theme.at("label");
            const std::string shortName = ShortName(id);
            fs::copy_file(job.Folder / "thumbnail.png", server / "thumbnails" / (shortName + ".png"), fs::copy_options::overwrite_existing);
            list["themes"].push_back(ordered_json{{"themeId", id},
                                                  {"name", job.Theme.at("asset")},
                                                  {"description", job.Theme.at("description")},
                                                  {"thumbnail", "thumbnails/" + shortName + ".png"},
                                                  {"label", label},
                                                  {"pictureCount", job.Pictures}});
            fs::create_directories(server / "groups" / label);
            std::ofstream(server / "groups" / label / (shortName + ".json"))
                << ordered_json{{"themeId", id}, {"label", label}, {"pictureCount", job.Pictures}}.dump(2) << "\n";
        }
        std::ofstream(server / "themes.json") << list.dump(2) << "\n";
        std::ofstream(server / NoticeName, std::ios::binary) << notice;
    }
    TTF_Quit();
    SDL_Quit();
    return 0;
}
