// A headless game scene as the app composes it, with taps injected at pieces' screen points.
#pragma once

#include "analytics/TilvoAnalytics.h"
#include "app/BoardTemplates.h"
#include "app/GameComposition.h"
#include "app/TestTheme.h"
#include "backend/TilvoUser.h"
#include "board/PieceHelper.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/scene/HeadlessPlayer.h"
#include "model/GameData.h"
#include "game/GameManager.h"
#include "model/GameMaster.h"
#include "model/GameState.h"
#include "persistence/SaveManager.h"
#include "persistence/UserData.h"
#include "screens/SelectionScreen2.h"
#include "ui/DialogManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tilvo::testing {

inline std::shared_ptr<ThemeSO> MakeTheme(const std::string& id, int pictures) {
    auto theme = std::make_shared<ThemeSO>();
    theme->ThemeId = id;
    theme->AssetName = id;
    theme->Pictures = GenerateTestTheme(pictures, 8);
    return theme;
}

inline std::filesystem::path FreshFolder(const std::string& name) {
    const auto folder = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

class PlayFixture : public ::testing::Test {
protected:
    static constexpr float Step = 0.05f;

    void SetUp() override {
        dataFolder = FreshFolder("tilvo-play");
        SaveManager::SetDataFolder(dataFolder);
        SaveManager::ResetForTests();
        GameMaster::RestoreBuiltInSettings();
        GameState::Current() = GameState();
        TilvoUser::ResetForTests();  // the user kind is fixed at first use, once per run
        TilvoAnalytics::ResetForTests();
        engine::Clock::SetUtcNow([] { return engine::Ticks{638'000'000'000'000'000}; });
        StartScene();
    }

    // Offline, the theme list cannot be fetched and the catalogue says so in a message box; the
    // player closes it before playing. True when there was one.
    bool CloseMessageBox() {
        auto* dialogs = player->GetScene().FindObjectOfType<DialogManager>();
        for (int frame = 0; dialogs && dialogs->canvas && frame < 20; ++frame, player->Step()) {
            engine::GameObject& canvas = dialogs->canvas->GetGameObject();
            for (std::size_t i = 0; i < canvas.ChildCount(); ++i) {
                engine::GameObject& dialog = canvas.Child(i);
                engine::GameObject* ok = dialog.ActiveSelf() ? dialog.Find("DialogPanel/Footer/Button - OK") : nullptr;
                if (!ok || !ok->GetComponent<engine::Button>()) continue;
                ok->GetComponent<engine::Button>()->onClick.Invoke();
                player->Step(40);  // the zoom-out, then the screen under it takes input again
                return true;
            }
        }
        return false;
    }

    // The theme assets the scene is composed with.
    // As many pictures as a shipped theme: a board of fewer pairs deals from all over the list.
    virtual std::vector<std::shared_ptr<ThemeSO>> Themes() { return {MakeTheme("tilvo.theme.food", 48)}; }

    void TearDown() override {
        StopScene();
        TilvoUser::ResetForTests();
        TilvoAnalytics::ResetForTests();
        SaveManager::ResetForTests();
        engine::Clock::SetUtcNow(nullptr);
        std::filesystem::remove_all(dataFolder);
    }

    // The boards the scene is composed with.
    virtual std::vector<std::shared_ptr<BoardSO>> SceneBoards() { return GameBoards(); }

    // One run of the app over the saves in memory, through its start-up.
    void StartScene() {
        player = std::make_unique<engine::HeadlessPlayer>(Step);
        runtime = std::make_unique<engine::EngineRuntime>(player->GetScene(), engine::EngineRuntimeOptions{.Network = false});
        BeforeComposition();
        game = ComposeGameScene(player->GetScene(), Themes(), SceneBoards());
        player->Step(2);  // start-up: the configuration is ready at once without a network
        CloseMessageBox();
    }
    void StopScene() {
        player->Quit();
        runtime.reset();
        player.reset();
    }
    // What the platform or the save has in place before the scene is composed.
    virtual void BeforeComposition() {}

    GameManager& Manager() { return *game.gameManager; }
    // A new game the way the player starts one: Play on the main menu, then Start on the selection
    // on the last board and theme (which a player who never played picks, as the selection offers
    // the tutorial first); the menus are gone once the board has grown in.
    void StartFromMenus() {
        Manager().OnClickMainMenuPlay();
        const UserData& user = *SaveManager::Current().GetRemoteData().User;
        if (SelectionScreen2* selection = game.selection; selection && selection->GetBoardName() != user.lastBoard)
            selection->SetCurrent(user.lastBoard, selection->GetThemeId());
        Manager().OnClickSelectionUIStart();
    }
    GameData& Game() { return *Manager().GetGameData(); }
    GameState& State() { return GameState::Current(); }
    PieceHelper& Piece(const std::string& name) { return *Manager().GetBoardHelper()->GetPieceHelper(name); }

    // Two names with the same picture, and one with another picture, among the closed pieces.
    std::pair<std::string, std::string> ClosedPair() {
        for (const auto& [a, pa] : Manager().GetBoardHelper()->Pieces())
            if (pa->IsClosed())
                if (PieceHelper* partner = Manager().GetBoardHelper()->GetMatchingPiece(*pa)) return {a, partner->GetName()};
        return {};
    }
    std::string ClosedOtherThan(const std::string& name) {
        const int picture = Piece(name).GetPictureIndex();
        for (const auto& [n, p] : Manager().GetBoardHelper()->Pieces())
            if (p->IsClosed() && p->GetPictureIndex() != picture) return n;
        return {};
    }

    // Faces the camera to the piece's side, then taps its centre like a finger would.
    void TapPiece(const std::string& name) {
        engine::Transform& piece = Piece(name).GetTransform();
        engine::Transform& camera = game.camera->GetTransform();
        camera.SetPosition(piece.Position() + piece.Forward() * 5.0f);
        camera.LookAt(piece.Position(), std::abs(piece.Forward().y) > 0.9f ? engine::VectorForward : engine::VectorUp);
        const engine::Vector3 screen = game.camera->WorldToScreenPoint(piece.Position());
        runtime->GetInput().InjectTouch(0, engine::TouchPhase::Began, {screen.x, screen.y});
        player->Step();
        runtime->GetInput().InjectTouch(0, engine::TouchPhase::Ended, {screen.x, screen.y});
        player->Step();
    }

    engine::LogCapture startupLog;  // constructed before SetUp: sees the whole start-up
    std::filesystem::path dataFolder;
    std::unique_ptr<engine::HeadlessPlayer> player;
    std::unique_ptr<engine::EngineRuntime> runtime;
    GameScene game;
};

}  // namespace tilvo::testing
