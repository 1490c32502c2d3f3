// A text label: multi-line ("\n"), aligned in its rectangle, sized in interface units.
#pragma once

#include "engine/ui/Graphic.h"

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

    bool bold = false;
    TextAlignment alignment = TextAlignment::Center;

private:
    std::string _text;
    std::uint64_t _revision = 0;
    static inline float _sizeFactor = 1.0f;
};

}  // namespace tilvo::engine
