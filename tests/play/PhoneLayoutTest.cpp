// The game on phone-shaped screens, held upright and sideways, with and without a notch: the
// in-game display keeps to the safe area and nothing of it overlaps even with its longest texts,
// a pop-up message at its largest stays on screen, and the whole cube is in view at the start.
#include "PlayFixture.h"

#include "app/InterfaceDump.h"
#include "camera/GesturePanOrbit.h"
#include "engine/core/Screen.h"
#include "engine/gfx/TextRasterizer.h"
#include "engine/ui/InterfaceRect.h"
#include "engine/physics/BoxCollider.h"
#include "rules/Boards.h"
#include "camera/OrbitFraming.h"
#include "engine/scene/GameObject.h"

#include <glm/geometric.hpp>

#include <algorithm>

using namespace tilvo;
using namespace tilvo::testing;
using engine::Rect;
using engine::Screen;
using engine::ScreenInsets;
using engine::Vector2;
using engine::Vector3;

namespace {
struct Phone {
    const char* what;
    int width, height;
    ScreenInsets insets;
};
// Insets left out are zero. The upright notched phone keeps 2340 - 63 - 132 = 2145 pixels of safe
// height, and the sideways one 2340 - 2 * 132 = 2076 of safe width.
const Phone Phones[] = {
    {"portrait 9:16", 1080, 1920, {}},
    {"portrait 9:19.5 with a notch and a home bar", 1080, 2340, {.bottom = 63, .top = 132}},
    {"landscape 16:9", 1920, 1080, {}},
    {"landscape 19.5:9 with the notch at the side", 2340, 1080, {.left = 132, .bottom = 63, .right = 132}},
};

bool Inside(const Rect& inner, const Rect& outer) {
    // Half a pixel of tolerance on every side, so rounding in the layout does not count as leaving
    // the area.
    constexpr float slack = 0.5f;
    return inner.Min.x >= outer.Min.x - slack && inner.Min.y >= outer.Min.y - slack && inner.Max().x <= outer.Max().x + slack &&
           inner.Max().y <= outer.Max().y + slack;
}
bool Overlap(const Rect& a, const Rect& b) {
    // The nearer right edge minus the farther left edge is the shared width, and likewise for the
    // height. Both have to exceed half a pixel: spans 0 to 100 and 100 to 200 share 0 and merely
    // touch, while 0 to 100 and 90 to 200 share 10.
    return std::min(a.Max().x, b.Max().x) - std::max(a.Min.x, b.Min.x) > 0.5f && std::min(a.Max().y, b.Max().y) - std::max(a.Min.y, b.Min.y) > 0.5f;
}
std::string Show(const Rect& r) {
    return "[" + std::to_string(r.Min.x) + "," + std::to_string(r.Min.y) + " " + std::to_string(r.Size.x) + "x" + std::to_string(r.Size.y) + "]";
}
}  // namespace

class PhoneLayout : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        Manager().StartGame();
        player->RunFor(1.0f);  // the board grows in
    }
    void TearDown() override {
        Screen::Set(1280, 720, 96.0f);
        Screen::SetSafeAreaInsets({});
        PlayFixture::TearDown();
    }
    void Hold(const Phone& phone) {
        Screen::Set(phone.width, phone.height, 420.0f);
        Screen::SetSafeAreaInsets(phone.insets);
    }
    InterfaceSnapshot Shown() {
        const auto measure = [this](const std::string& text, int pixels, bool bold, engine::TextAlignment) -> std::optional<Vector2> {
            const engine::TexturePtr drawn = fonts.Render(text, pixels, bold, engine::TextJustify::Left);
            if (!drawn) return std::nullopt;
            return Vector2(static_cast<float>(drawn->Width()), static_cast<float>(drawn->Height()));
        };
        return InterfaceDump::Take(player->GetScene(), game.screenManager,
                                   {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())}, measure);
    }
    static Rect SafeArea() {
        const engine::ScreenArea safe = Screen::SafeArea();
        return Rect{{static_cast<float>(safe.x), static_cast<float>(safe.y)}, {static_cast<float>(safe.width), static_cast<float>(safe.height)}};
    }
    engine::TextRasterizer fonts;
};

TEST_F(PhoneLayout, TheInGameDisplayKeepsToTheSafeAreaAndNothingOfItOverlaps) {
    // Without fonts no text can be measured, so the test stops here. The labels are then filled in
    // directly, and since no frame runs afterwards the game cannot overwrite them.
    ASSERT_TRUE(fonts.Ready());
    // The longest texts a game shows: a 4x4 board's pairs, two hours of play, a six-digit score.
    game.movesText->SetText("Moves: 999");
    game.matchesText->SetText("Matches: 48/48");
    game.timeText->SetText("Time: 120:00");
    game.scoreText->SetText("999,999");
    for (const Phone& phone : Phones) {
        SCOPED_TRACE(phone.what);
        Hold(phone);
        const InterfaceSnapshot shown = Shown();
        std::vector<const InterfaceElement*> parts;  // what the player reads or presses
        for (const InterfaceElement& e : shown.elements) {
            // Other screens may be in the snapshot too, but only the in-game display is held to
            // these rules.
            if (!e.path.starts_with("InGameUI/")) continue;
            EXPECT_TRUE(Inside(e.rect, SafeArea())) << e.path << " " << Show(e.rect) << " outside the safe area " << Show(SafeArea());
            if (e.kind == "text" && !e.text.empty()) {
                // Two separate limits: the element has to lie within the safe area, and its drawn
                // text within the element. Together they keep the glyphs clear of the notch.
                ASSERT_TRUE(e.textRect) << e.path;
                EXPECT_TRUE(Inside(*e.textRect, e.rect)) << e.path << ": \"" << e.text << "\" " << Show(*e.textRect) << " overflows " << Show(e.rect);
                // Points into `shown`, which therefore has to outlive `parts`. Elements that are
                // neither text nor button are left out of the overlap check.
                parts.push_back(&e);
            }
            if (e.kind == "button") parts.push_back(&e);
        }
        ASSERT_EQ(parts.size(), 5u) << "four counters and the pause button";
        // Compares each pair once: five parts make ten comparisons.
        for (std::size_t i = 0; i < parts.size(); ++i)
            for (std::size_t k = i + 1; k < parts.size(); ++k)
                EXPECT_FALSE(Overlap(parts[i]->rect, parts[k]->rect)) << parts[i]->path << " " << Show(parts[i]->rect) << " and " << parts[k]->path << " " << Show(parts[k]->rect);
        const InterfaceElement* pause = InterfaceDump::Find(shown, "OnClickOptions");
        ASSERT_TRUE(pause);
        EXPECT_TRUE(pause->interactable);
        const Rect safe = SafeArea();
        // The required size scales with the shorter side of the safe area. At 1080 pixels it is
        // 132; sideways with the notch the safe height is 1017, which asks for about 124.3, less
        // half a pixel of tolerance.
        EXPECT_GE(std::min(pause->rect.Size.x, pause->rect.Size.y), std::min(safe.Size.x, safe.Size.y) * 132.0f / 1080 - 0.5f)
            << "a touch target of 44 points";
    }
}

TEST_F(PhoneLayout, APopUpMessageAtItsLargestStaysOnScreen) {
    ASSERT_TRUE(fonts.Ready());
    engine::GameObject& message = game.messageText->GetGameObject();
    // Shown and enlarged by hand, so the check does not depend on catching the animation at its
    // peak.
    message.SetActive(true);
    message.GetTransform().localScale = {1.5f, 1.5f, 1};  // the peak of its zoom
    // The first text is a long single line and the second has three lines, which tests the width
    // and the height in turn.
    for (const char* text : {"Match Streak Ended!", "New Best Score!\nMatch Streak: 12\nScore Bonus: 240"}) {
        game.messageText->SetText(text);
        for (const Phone& phone : Phones) {
            SCOPED_TRACE(std::string(phone.what) + ": " + text);
            Hold(phone);
            const InterfaceSnapshot shown = Shown();
            const auto it = std::find_if(shown.elements.begin(), shown.elements.end(), [](const InterfaceElement& e) { return e.name == "InGameMessage"; });
            ASSERT_NE(it, shown.elements.end());
            ASSERT_TRUE(it->textRect);
            // Only the drawn text has to fit, not the element's own rectangle, which may be
            // larger.
            EXPECT_TRUE(Inside(*it->textRect, SafeArea())) << Show(*it->textRect) << " outside " << Show(SafeArea());
        }
    }
}

// The pop-up message shows beside the board, never over the pieces being remembered, nor over
// the display, at the peak of its zoom.
TEST_F(PhoneLayout, APopUpMessageKeepsClearOfTheBoardAndTheDisplay) {
    ASSERT_TRUE(fonts.Ready());
    for (const char* text : {"Match Streak Ended!", "New Best Score!\nMatch Streak: 12\nScore Bonus: 240"}) {
        for (const Phone& phone : Phones) {
            SCOPED_TRACE(std::string(phone.what) + ": " + text);
            Hold(phone);
            player->Step(2);  // the camera's rest follows the screen
            Manager().ShowInGameMessage(text);
            player->RunFor(Manager().Hud().IGADuration + 0.1f);  // at its largest
            ASSERT_EQ(game.messageText->GetTransform().localScale.x, 1.5f);
            const auto board = game.framing->BoardOnScreen();
            ASSERT_TRUE(board);
            const InterfaceSnapshot shown = Shown();
            const auto it = std::find_if(shown.elements.begin(), shown.elements.end(), [](const InterfaceElement& e) { return e.name == "InGameMessage"; });
            ASSERT_NE(it, shown.elements.end());
            ASSERT_TRUE(it->textRect);
            EXPECT_TRUE(Inside(*it->textRect, SafeArea())) << Show(*it->textRect) << " outside " << Show(SafeArea());
            EXPECT_FALSE(Overlap(*it->textRect, *board)) << Show(*it->textRect) << " over the board " << Show(*board);
            for (const InterfaceElement& e : shown.elements) {
                const bool part = e.kind == "button" || (e.kind == "text" && !e.text.empty());
                if (e.path.starts_with("InGameUI/") && e.name != "InGameMessage" && part) {
                    EXPECT_FALSE(Overlap(*it->textRect, e.textRect ? *e.textRect : e.rect)) << "over " << e.path;
                }
            }
            player->RunFor(2.0f);  // the message goes
        }
    }
}

TEST_F(PhoneLayout, TheWholeCubeIsInViewAtTheStartAndTheZoomLimitsStillMatter) {
    // The corners of the cube with its pieces on, at the size the game shows it.
    ASSERT_EQ(game.boardParent->GetGameObject().ChildCount(), 1u);
    const engine::Transform& board = game.boardParent->GetGameObject().Child(0).GetTransform();
    const float half = BoardEdge * 0.5f + 0.25f;
    std::vector<Vector3> corners;
    for (const float x : {-half, half})
        for (const float y : {-half, half})
            for (const float z : {-half, half}) corners.push_back(board.TransformPoint({x, y, z}));
    engine::Transform& camera = game.camera->GetTransform();
    const Vector3 target = game.boardParent->Position();
    Vector3 start = camera.Position();
    // The share of the shorter side the cube spans from `distance`.
    const auto span = [&](float distance) {
        camera.SetPosition(target + glm::normalize(start - target) * distance);
        float low = 1e9f, high = -1e9f;
        bool inView = true;
        for (const Vector3& corner : corners) {
            const Vector3 p = game.camera->WorldToScreenPoint(corner);
            inView = inView && p.x >= 0 && p.y >= 0 && p.x <= static_cast<float>(Screen::Width()) && p.y <= static_cast<float>(Screen::Height());
            const float across = Screen::Width() < Screen::Height() ? p.x : p.y;
            low = std::min(low, across);
            high = std::max(high, across);
        }
        return std::pair{inView, (high - low) / static_cast<float>(std::min(Screen::Width(), Screen::Height()))};
    };
    for (const Phone& phone : Phones) {
        SCOPED_TRACE(phone.what);
        Hold(phone);
        player->Step();  // the camera's rest follows the screen's shape
        start = camera.Position();
        const float distance = glm::distance(start, target);
        const auto [inView, share] = span(distance);
        EXPECT_TRUE(inView) << "the cube is cut off";
        EXPECT_GT(share, 0.4f) << "the cube is lost in the screen";
        EXPECT_GT(span(game.orbit->MinimumDistance).second, share * 1.4f) << "zooming in brings it closer";
        EXPECT_LT(span(game.orbit->MaximumDistance).second, share * 0.6f) << "zooming out makes it smaller";
        camera.SetPosition(start);
    }
}

// The board at rest: the camera stands back just far enough for the cube to keep clear of the
// display and fill the shorter side, so a 4x4 board's pieces are touch targets of their own.
class BoardAtRest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        SaveManager::Current().GetRemoteData().User->lastBoard = std::string(rules::Boards::CUBE_4X4.BoardId);
        Manager().StartGame();
        player->RunFor(1.0f);  // the board grows in
    }
    void TearDown() override {
        Screen::Set(1280, 720, 96.0f);
        Screen::SetSafeAreaInsets({});
        PlayFixture::TearDown();
    }
    static Rect SafeArea() {
        const engine::ScreenArea safe = Screen::SafeArea();
        return Rect{{static_cast<float>(safe.x), static_cast<float>(safe.y)}, {static_cast<float>(safe.width), static_cast<float>(safe.height)}};
    }
    // The smallest side, in pixels, of any piece of the face the camera sees best: its outer
    // face's projected width and height between the middles of opposite edges.
    float SmallestPiece() {
        float smallest = 1e9f;
        for (const auto& [name, piece] : Manager().GetBoardHelper()->Pieces()) {
            if (name[0] != '0') continue;  // the front face, the one turned most to the rest view
            const engine::Transform& t = piece->GetTransform();
            const Vector3 size = piece->GetGameObject().GetComponent<engine::BoxCollider>()->size;
            const auto at = [&](float x, float y) { return Vector2(game.camera->WorldToScreenPoint(t.TransformPoint({x, y, size.z * 0.5f}))); };
            smallest = std::min({smallest, glm::length(at(size.x * 0.5f, 0) - at(-size.x * 0.5f, 0)),
                                 glm::length(at(0, size.y * 0.5f) - at(0, -size.y * 0.5f))});
        }
        return smallest;
    }
};

TEST_F(BoardAtRest, AFourByFourPieceIsATouchTargetAndTheCubeFillsThePhoneUnderTheDisplay) {
    struct Case {
        const char* what;
        int width, height;
        ScreenInsets insets;
        float across, down;  // shares of the screen's width and height the cube spans at least
    };
    const Case cases[] = {
        {"390 x 844 held upright", 390, 844, {}, 0.8f, 0},
        {"540 x 960 held upright", 540, 960, {}, 0.8f, 0},
        {"390 x 844 with a notch and a home bar", 390, 844, {.bottom = 34, .top = 47}, 0.8f, 0},
        {"1920 x 1080 sideways", 1920, 1080, {}, 0, 0.7f},
    };
    engine::GameObject& hud = *Manager().Hud().InGameUI;
    std::vector<engine::RectTransform*> display;  // the bar and the pause button
    for (const char* path : {"TopBar", "PauseButton"}) display.push_back(hud.Find(path)->GetComponent<engine::RectTransform>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen::Set(c.width, c.height, 160.0f);
        Screen::SetSafeAreaInsets(c.insets);
        player->Step(2);  // the framing follows the screen
        const auto shown = game.framing->BoardOnScreen();
        ASSERT_TRUE(shown);
        // A window point is a pixel here: 44 points is the touch guidelines' smallest target.
        EXPECT_GE(SmallestPiece(), 44.0f);
        EXPECT_GE(shown->Size.x, c.across * static_cast<float>(c.width));
        EXPECT_GE(shown->Size.y, c.down * static_cast<float>(c.height));
        EXPECT_TRUE(Inside(*shown, SafeArea())) << Show(*shown);
        for (engine::RectTransform* rect : display) {
            const Rect part = engine::InterfaceRect::Of(*rect).screen;
            EXPECT_FALSE(Overlap(*shown, part)) << rect->GetGameObject().Name() << " " << Show(part) << " over the cube " << Show(*shown);
        }
        const float distance = glm::distance(game.camera->GetTransform().Position(), game.boardParent->Position());
        EXPECT_GE(distance, game.orbit->MinimumDistance);
        EXPECT_LE(distance, game.orbit->MaximumDistance);
    }
}
