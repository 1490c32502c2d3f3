// A text label: multi-line ("\n"), aligned in its rectangle, sized in interface units.
#pragma once

#include "engine/ui/Graphic.h"

#include "engine/scene/MathTypes.h"

#include <functional>
#include <optional>
#include <string>

namespace tilvo::engine {

enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

class TextLabel : public Graphic {
public:
    TextLabel() { raycastTarget = false; }

    const std::string& Text() const { return _text; }
    void SetText(std::string text) {
        if (text != _text) {
            _text = std::move(text);
            ++_revision;
        }
    }
    std::uint64_t Revision() const { return _revision; }

    float fontSize = 32.0f;  // as laid out; drawn at DrawnSize()

    // Larger text: every label is drawn this many times its size (1 normally).
    static float SizeFactor() { return _sizeFactor; }
    static void SetSizeFactor(float factor) { _sizeFactor = factor > 0 ? factor : 1.0f; }
    float DrawnSize() const { return fontSize * _sizeFactor; }

    // The drawn size of a text in pixels at a pixel size; set by the window app (none headless).
    using Measure = std::function<std::optional<Vector2>(const std::string& text, int pixels, bool bold)>;
    static void SetMeasure(Measure measure) { _measure = std::move(measure); }
    // The size to draw at in a rectangle of `box` pixels at `pixelsPerUnit`: DrawnSize(), less
    // where the larger text would spill out of the rectangle (or, for a caption, out of the
    // control it sits in), never below fontSize.
    float FittedSize(Vector2 box, float pixelsPerUnit) const;

    bool bold = false;
    TextAlignment alignment = TextAlignment::Center;

private:
    std::string _text;
    std::uint64_t _revision = 0;
    static inline float _sizeFactor = 1.0f;
    static inline Measure _measure;
    struct Fit {
        std::uint64_t revision = ~0ull;
        std::uint64_t siblings = 0;  // the other labels of the same control, by their revisions
        float factor = 0, pixelsPerUnit = 0;
        Vector2 box{0, 0};
        float size = 0;
    };
    mutable Fit _fit;  // the last fitted size, while text, factor and box stay the same
};

}  // namespace tilvo::engine
