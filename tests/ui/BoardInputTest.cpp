// Taps and drags on the interface stay on the interface: the board under a button is neither
// selected nor turned.
#include "../play/PlayFixture.h"
#include "UiFixture.h"

#include "app/InterfaceStyle.h"
#include "app/InterfaceTemplates.h"
#include "camera/GesturePanOrbit.h"
#include "engine/gfx/GraphicRaycaster.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiImage.h"

using namespace tilvo;
using namespace tilvo::testing;
using engine::Vector2;

class BoardUnderInterface : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        StartFromMenus();
        player->RunFor(1.0f);  // the board grows in
        engine::GameObject& canvasObject = player->GetScene().CreateObject("OverlayCanvas");
        canvasObject.AddComponent<engine::Canvas>();
        canvasObject.AddComponent<engine::GraphicRaycaster>();
        overlay = &canvasObject.GetTransform();
    }
    // Aims the camera at the piece like TapPiece does and returns its screen point.
    Vector2 PieceOnScreen(const std::string& name) {
        engine::Transform& piece = Piece(name).GetTransform();
        engine::Transform& camera = game.camera->GetTransform();
        camera.SetPosition(piece.Position() + piece.Forward() * 5.0f);
        camera.LookAt(piece.Position(), std::abs(piece.Forward().y) > 0.9f ? engine::VectorForward : engine::VectorUp);
        const engine::Vector3 screen = game.camera->WorldToScreenPoint(piece.Position());
        return {screen.x, screen.y};
    }
    // Places a widget's rectangle centred on a screen point.
    void CentreOn(engine::GameObject& widget, Vector2 screenPoint) {
        auto& rect = *widget.GetComponent<engine::RectTransform>();
        rect.anchoredPosition += (screenPoint - CentreOf(widget)) / engine::InterfaceRect::Of(rect).scale;
    }
    Finger Fingers() { return Finger{*player, *runtime}; }
    engine::Transform* overlay = nullptr;
};

TEST_F(BoardUnderInterface, ATapOnAButtonOverAPieceClicksTheButtonAndLeavesThePieceClosed) {
    const auto [name, unused] = ClosedPair();
    int clicks = 0;
    engine::Button& button = style::MakeButton(player->GetScene(), *overlay, "Over", "Over", {1, 1, 1, 1}, {0, 0}, {200, 200});
    button.onClick.AddListener([&] { ++clicks; });
    const Vector2 at = PieceOnScreen(name);
    CentreOn(button.GetGameObject(), at);
    player->Step();
    ASSERT_TRUE(ScreenRectOf(button.GetGameObject()).Contains(at));

    Fingers().Tap(at);
    player->RunFor(0.5f);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(Piece(name).IsClosed());
    EXPECT_EQ(State().RunState, GameState::RunStates::WaitingFirstSelection);

    // The same tap without the button turns the piece up: the guard, not the aim, kept it closed.
    button.GetGameObject().SetActive(false);
    Fingers().Tap(at);
    player->RunFor(0.5f);
    EXPECT_FALSE(Piece(name).IsClosed());
}

TEST_F(BoardUnderInterface, ADragOnASliderMovesTheSliderAndNotTheCamera) {
    engine::GameObject& o = player->GetScene().CreateObject("Slider", overlay);
    auto& rect = o.AddComponent<engine::RectTransform>();
    rect.sizeDelta = {1200, 120};
    o.AddComponent<engine::UiImage>();
    auto& slider = o.AddComponent<engine::Slider>();
    player->Step();
    const engine::Rect track = ScreenRectOf(o);
    const Vector2 from{track.Min.x + 1, track.Center().y};
    const Vector2 to{track.Max().x - 1, track.Center().y};
    const engine::Vector3 cameraBefore = game.camera->GetTransform().Position();

    Fingers().Drag(from, to, 12);
    player->RunFor(1.0f);  // any coasting would show now
    EXPECT_NEAR(slider.Value(), 1.0f, 0.01f);
    EXPECT_EQ(game.camera->GetTransform().Position(), cameraBefore);

    // The same drag beside the slider turns the board.
    Fingers().Drag(from + Vector2(0, track.Size.y * 2), to + Vector2(0, track.Size.y * 2), 12);
    player->RunFor(1.0f);
    EXPECT_NE(game.camera->GetTransform().Position(), cameraBefore);
}
