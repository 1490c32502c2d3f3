#include "engine/gfx/internal/AtlasPacker.h"

namespace tilvo::engine::internal {

std::optional<AtlasPacker::Spot> AtlasPacker::Place(int width, int height) {
    if (width <= 0 || height <= 0 || width > _size || height > _size) return std::nullopt;
    // The lowest shelf it fits that wastes no more than half its height; texts of one size share one.
    Shelf* best = nullptr;
    for (Shelf& shelf : _shelves) {
        if (shelf.height < height || shelf.height > height * 2 || shelf.used + width > _size) continue;
        if (!best || shelf.height < best->height) best = &shelf;
    }
    if (!best) {
        if (_top + height > _size) return std::nullopt;
        _shelves.push_back({_top, height, 0});
        _top += height;
        best = &_shelves.back();
    }
    const Spot spot{best->used, best->y};
    best->used += width;
    return spot;
}

void AtlasPacker::Reset() {
    _top = 0;
    _shelves.clear();
}

}  // namespace tilvo::engine::internal
