/*
 * Puts a message's label into the roomiest band around the board and shrinks its text where
 * needed. Place reads the board, screen and canvas, Estimate gives the text's size in pixels at
 * the peak of the zoom, Choose rates the bands against that size, and Place turns the winner back
 * into canvas units. Screen coordinates grow upwards, so a rectangle's Min.y is its lower edge.
 */
#include "game/MessagePlacement.h"

#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>

namespace tilvo {

using engine::Rect;
using engine::Vector2;

namespace {
// The game's bold face sets a letter about two thirds of its size wide, a line 1.2 times tall.
constexpr float LetterWidth = 0.66f;
constexpr float LineHeight = 1.2f;

// An inverted span, as where the board reaches past the safe area, gets size 0 rather than a
// negative one and so rates 0 in Choose.
Rect Span(float x0, float y0, float x1, float y1) { return Rect{{x0, y0}, {std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)}}; }
}  // namespace

// Two lines of 2 and 3 letters at 100 pixels come to 198 by 240. Empty text still counts as one
// line, of width 0.
Vector2 MessagePlacement::Estimate(const std::string& text, float pixels) {
    std::size_t widest = 0, lines = 1, letters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++lines;
            letters = 0;
            continue;
        }
        if ((c & 0xC0) != 0x80) widest = std::max(widest, ++letters);  // one letter per UTF-8 sequence
    }
    return {static_cast<float>(widest) * LetterWidth * pixels, static_cast<float>(lines) * LineHeight * pixels};
}

MessagePlacement::Band MessagePlacement::Choose(Rect board, Rect safeArea, const std::vector<Rect>& keepout, Vector2 textSize, float margin,
                                                float smallestShare) {
    const Rect s = safeArea;
    const float m = margin;
    // The lowest edge of what the display puts over a column, else the top of the safe area.
    const auto ceiling = [&](float x0, float x1) {
        float top = s.Max().y;
        for (const Rect& k : keepout)
            if (std::min(x1, k.Max().x) > std::max(x0, k.Min.x)) top = std::min(top, k.Min.y);
        return top;
    };
    const float left = s.Min.x + m, right = s.Max().x - m;
    const Rect bands[] = {
        Span(left, s.Min.y + m, right, board.Min.y - m),                                                          // below
        Span(left, board.Max().y + m, right, ceiling(left, right) - m),                                           // above
        Span(left, s.Min.y + m, board.Min.x - m, ceiling(left, board.Min.x - m) - m),                            // beside, left
        Span(board.Max().x + m, s.Min.y + m, right, ceiling(board.Max().x + m, right) - m),                      // beside, right
    };
    // The rating to beat is 0, so the band below stays chosen when none has room; on a tie the
    // earlier band wins.
    Band best{bands[0], 0};
    for (const Rect& band : bands) {
        // The scale at which the text just fits: a band of 800 by 300 for a text of 1000 by 200
        // gives min(0.8, 1.5) = 0.8. The floor of 1 avoids dividing by zero for empty text.
        const float fit = std::min(band.Size.x / std::max(1.0f, textSize.x), band.Size.y / std::max(1.0f, textSize.y));
        if (fit > best.fontScale) best = {band, fit};
    }
    // Clamped only after the choice, so that ratings above 1 still rank the bands. With a smallest
    // share of 0.6, 1.5 becomes 1 and 0.4 becomes 0.6, at which the text outgrows the band.
    best.fontScale = std::clamp(best.fontScale, smallestShare, 1.0f);
    return best;
}

void MessagePlacement::Place() {
    auto* label = GetGameObject().GetComponent<engine::TextLabel>();
    auto* rect = GetGameObject().GetComponent<engine::RectTransform>();
    const auto board = Board ? Board() : std::nullopt;
    if (!label || !rect || !board) return;
    // Taken once, because fontSize is overwritten below: reading it at each placement would shrink
    // text that is already shrunk.
    if (_authoredSize <= 0) _authoredSize = label->fontSize;
    const engine::Canvas* canvas = nullptr;
    for (const engine::GameObject* o = GetGameObject().Parent(); o && !canvas; o = o->Parent()) canvas = o->GetComponent<engine::Canvas>();
    if (!canvas) return;
    const Vector2 screen{static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height())};
    const Rect area = canvas->PixelRect(screen);
    const float scale = std::max(1e-4f, canvas->ScaleFactor());
    const engine::ScreenArea safe = engine::Screen::SafeArea();
    const Rect safeArea{{static_cast<float>(safe.x), static_cast<float>(safe.y)}, {static_cast<float>(safe.width), static_cast<float>(safe.height)}};

    const Vector2 peak = Estimate(label->Text(), _authoredSize * engine::TextLabel::SizeFactor() * scale * PeakScale);
    const Band band = Choose(*board, safeArea, Keepout ? Keepout() : std::vector<Rect>{}, peak, Margin * std::min(screen.x, screen.y), SmallestShare);
    label->fontSize = _authoredSize * band.fontScale;
    // Anchored to the parent's lower-left corner with the pivot in the middle, so the band's
    // centre, less the canvas corner, serves as the position.
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->pivot = {0.5f, 0.5f};
    rect->anchoredPosition = (band.rect.Center() - area.Min) / scale;
    // The rectangle holds the text at rest; the zoom takes it out to the band's edges.
    rect->sizeDelta = peak * band.fontScale / (PeakScale * scale);
}

}  // namespace tilvo
