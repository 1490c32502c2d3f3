// Checks regions of screenshots for the smoke test; regions are fractions of the image
// (x y w h from the top left), so the test does not depend on exact pixels.
//   board IMG                       the centre shows something other than the background
//   changed A B x y w h MIN         mean colour difference in the region is at least MIN (0..255)
//   pale-gain A B x y w h MIN       B has at least MIN (fraction) more pale, warm pixels than A
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
struct Picture {
    int w = 0, h = 0;
    std::string rgba;
    const unsigned char* At(int x, int y) const { return reinterpret_cast<const unsigned char*>(rgba.data()) + (static_cast<std::size_t>(y) * w + x) * 4; }
};

bool Load(const char* path, Picture& out) {
    SDL_Surface* loaded = IMG_Load(path);
    if (!loaded) {
        std::fprintf(stderr, "check: cannot load %s: %s\n", path, IMG_GetError());
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return false;
    out.w = rgba->w;
    out.h = rgba->h;
    out.rgba.resize(static_cast<std::size_t>(out.w) * out.h * 4);
    for (int y = 0; y < out.h; ++y)
        std::memcpy(&out.rgba[static_cast<std::size_t>(y) * out.w * 4], static_cast<const char*>(rgba->pixels) + y * rgba->pitch, static_cast<std::size_t>(out.w) * 4);
    SDL_FreeSurface(rgba);
    return true;
}

struct Region {
    int x0, y0, x1, y1;
};
Region Frac(const Picture& p, char** v) {
    const double x = std::atof(v[0]), y = std::atof(v[1]), w = std::atof(v[2]), h = std::atof(v[3]);
    return {static_cast<int>(x * p.w), static_cast<int>(y * p.h), static_cast<int>((x + w) * p.w), static_cast<int>((y + h) * p.h)};
}

bool Pale(const unsigned char* c) {  // the revealed piece's cream frame and the pictures' light grounds
    const int mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
    return mn > 150 && mx - mn < 90 && c[0] >= c[2];
}

double MeanDistance(const unsigned char* a, const unsigned char* b) {
    return (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2])) / 3.0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string what = argv[1];
    Picture a, b;
    if (!Load(argv[2], a)) return 2;
    if (what == "board") {
        // Corners are background; the centre must differ from them clearly and vary (a lit board).
        double corner[3] = {0, 0, 0};
        for (const auto& [x, y] : {std::pair{2, a.h - 3}, std::pair{a.w - 3, a.h - 3}}) {
            for (int c = 0; c < 3; ++c) corner[c] += a.At(x, y)[c] / 2.0;
        }
        int differing = 0, total = 0;
        for (int y = a.h * 2 / 5; y < a.h * 3 / 5; ++y)
            for (int x = a.w * 2 / 5; x < a.w * 3 / 5; ++x, ++total) {
                const unsigned char* c = a.At(x, y);
                if ((std::abs(c[0] - corner[0]) + std::abs(c[1] - corner[1]) + std::abs(c[2] - corner[2])) / 3.0 > 30) ++differing;
            }
        std::printf("check board: %d of %d centre pixels differ from the background\n", differing, total);
        return differing * 2 > total ? 0 : 1;
    }
    if (argc < 8 || !Load(argv[3], b) || a.w != b.w || a.h != b.h) return 2;
    const Region r = Frac(a, argv + 4);
    const double min = argc > 8 ? std::atof(argv[8]) : 4.0;
    double sum = 0;
    int paleA = 0, paleB = 0, n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++n) {
            sum += MeanDistance(a.At(x, y), b.At(x, y));
            paleA += Pale(a.At(x, y));
            paleB += Pale(b.At(x, y));
        }
    if (n == 0) return 2;
    if (what == "changed") {
        std::printf("check changed: mean difference %.2f (need %.2f)\n", sum / n, min);
        return sum / n >= min ? 0 : 1;
    }
    if (what == "pale-gain") {
        const double gain = static_cast<double>(paleB - paleA) / n;
        std::printf("check pale-gain: %.4f of the region turned pale (need %.4f)\n", gain, min);
        return gain >= min ? 0 : 1;
    }
    return 2;
}
