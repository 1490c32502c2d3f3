// The game's one visual language, shared by the in-game display, every screen and every dialog:
// palette, type scale, rounded panels and buttons. Interface units: the canvas's shorter side
// is 1080 units (a phone's width in portrait, its height in landscape).
#pragma once

#include "engine/scene/MathTypes.h"

#include <string>

namespace tilvo {

namespace engine {
class Button;
class GameObject;
class Scene;
class Slider;
class TextLabel;
class Toggle;
class Transform;
class UiImage;
}  // namespace engine

namespace style {

// Deep navy panels over the board's night blue, warm gold titles.
inline const engine::Color PanelColor = engine::Color::Rgba8(24, 30, 58, 245);
inline const engine::Color PanelEdge = engine::Color::Rgba8(255, 214, 102, 255);
inline const engine::Color TitleColor = engine::Color::Rgba8(255, 214, 102);
inline const engine::Color TextColor = engine::Color::Rgba8(232, 236, 248);
inline const engine::Color MutedText = engine::Color::Rgba8(160, 170, 200);
inline const engine::Color Confirm = engine::Color::Rgba8(64, 182, 132);
inline const engine::Color Decline = engine::Color::Rgba8(214, 88, 96);
inline const engine::Color Action = engine::Color::Rgba8(74, 112, 214);     // neutral command buttons
inline const engine::Color Backdrop = engine::Color{0.0f, 0.0f, 0.04f, 0.6f};  // dims what lies under a panel

// Every canvas of the game: the screen's shorter side is this many units.
inline constexpr float ReferenceShortSide = 1080;

// Type scale, in interface units.
inline constexpr float TitleSize = 72;
inline constexpr float HeadingSize = 56;
inline constexpr float BodySize = 42;
inline constexpr float CaptionSize = 34;

// Touch targets: 44 points on a 360-point-wide phone is 132 units.
inline constexpr float MinTouch = 132;
inline constexpr float ButtonHeight = 140;
inline constexpr float PanelRadius = 44;
// Text inside a filled box keeps this far from the box's edges.
inline constexpr float BoxPadding = 24;

// An element with a rectangle centred on `position` from the parent's centre.
engine::GameObject& Element(engine::Scene& scene, engine::Transform& parent, const std::string& name, engine::Vector2 position,
                            engine::Vector2 size);
engine::UiImage& Fill(engine::GameObject& o, engine::Color color, float cornerRadius, bool raycastTarget);
engine::TextLabel& Text(engine::GameObject& o, float fontSize, engine::Color color, bool bold);

// A label element of its own.
engine::TextLabel& MakeLabel(engine::Scene& scene, engine::Transform& parent, const std::string& name, const std::string& text,
                             float fontSize, engine::Color color, bool bold, engine::Vector2 position, engine::Vector2 size);
// A gold-edged rounded panel; returns its face, the parent for the panel's content.
engine::GameObject& MakePanel(engine::Scene& scene, engine::Transform& parent, const std::string& name, engine::Vector2 position,
                              engine::Vector2 size);
// A rounded button with a bold caption (child "Text"), `size` in interface units.
engine::Button& MakeButton(engine::Scene& scene, engine::Transform& parent, const std::string& name, const std::string& caption,
                           engine::Color color, engine::Vector2 position, engine::Vector2 size);
// A slider: the whole rectangle takes presses and drags; a rounded track across it, filled in
// gold up to the value, with a round knob at the value.
engine::Slider& MakeSlider(engine::Scene& scene, engine::Transform& parent, const std::string& name, float minValue, float maxValue,
                           engine::Vector2 position, engine::Vector2 size);
// A switch row: the caption at the left (child "Label"), a box at the right that shows a gold
// check while on; the whole row takes the tap.
engine::Toggle& MakeToggle(engine::Scene& scene, engine::Transform& parent, const std::string& name, const std::string& caption,
                           engine::Vector2 position, engine::Vector2 size);

}  // namespace style
}  // namespace tilvo
