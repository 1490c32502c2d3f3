// Places rectangles in a square page of texels, shelf by shelf (rows as tall as the tallest
// rectangle that opened them), never overlapping. Space is given back only all at once (Reset).
#pragma once

#include <optional>
#include <vector>

namespace tilvo::engine::internal {

class AtlasPacker {
public:
    struct Spot {
        int x = 0, y = 0;  // texels from the page's first row and column
    };

    explicit AtlasPacker(int size) : _size(size) {}
    int Size() const { return _size; }
    std::optional<Spot> Place(int width, int height);  // none: no room left for it
    void Reset();

private:
    struct Shelf {
        int y = 0, height = 0, used = 0;  // used: texels taken from the left
    };
    int _size;
    int _top = 0;  // below the last shelf
    std::vector<Shelf> _shelves;
};

}  // namespace tilvo::engine::internal
