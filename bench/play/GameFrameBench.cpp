// One frame of a running game (every per-frame update, tween and gesture; no drawing).
#include "app/BoardTemplates.h"
#include "app/GameComposition.h"
#include "app/TestTheme.h"
#include "board/PieceHelper.h"
#include "engine/core/Log.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/scene/HeadlessPlayer.h"
#include "game/GameManager.h"
#include "model/GameMaster.h"
#include "model/GameState.h"
#include "persistence/SaveManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace tilvo;

namespace {
// Google Benchmark may call this several times while it settles on an iteration count, so each
// call rebuilds the global settings, state and saves from scratch. Only the loop over state is
// timed.
void GameFrame(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    engine::Log::SetStderrEnabled(false);
    // The process id keeps the saves of two runs at the same time apart.
    const auto folder = std::filesystem::temp_directory_path() / ("tilvo-bench-" + std::to_string(::getpid()));
    SaveManager::SetDataFolder(folder);
    SaveManager::ResetForTests();
    GameMaster::RestoreBuiltInSettings();
    GameState::Current() = GameState();

    auto board = MakeCubeBoard("tilvo.board.bench", "Bench", "Normal", size, size);
    SaveManager::Current().GetRemoteData().User->lastBoard = board->BoardId;
    auto theme = std::make_shared<ThemeSO>();
    theme->ThemeId = GameSettings::Current().default_theme_id;
    theme->Pictures = GenerateTestTheme(board->MatchCount(), 4);
    {
        // The enclosing block destroys the game, runtime and player before the save manager is
        // reset and the folder deleted.
        engine::HeadlessPlayer player(1.0f / 60.0f);
        engine::EngineRuntime runtime(player.GetScene(), {.Network = false});
        GameScene game = ComposeGameScene(player.GetScene(), {theme}, {board});
        player.Step(2);
        game.gameManager->StartGame();
        // Half a second of game time (30 steps of 1/60 s) passes untimed.
        player.Step(30);
        // Keep turning up two different pictures (a mismatch never ends the game), so reveal
        // steps, the match check and its wait are part of the frames measured.
        BoardHelper& helper = *game.gameManager->GetBoardHelper();
        PieceHelper* first = helper.Pieces().begin()->second;
        PieceHelper* other = nullptr;
        // Without a break the last differing piece wins; the board needs at least two pictures for
        // other to be set.
        for (const auto& [name, piece] : helper.Pieces())
            if (piece->GetPictureIndex() != first->GetPictureIndex()) other = piece;
        int frame = 0;
        for (auto _ : state) {
            // Selects on iterations 60, 120 and so on, once per second of game time, so that cost
            // is averaged over 60 frames.
            if (++frame % 60 == 0) {
                game.gameManager->PieceSelected(first->GetGameObject());
                game.gameManager->PieceSelected(other->GetGameObject());
            }
            player.Step();
        }
        // Asks for the helper again, before Quit, and reports 0 if there is none.
        state.counters["pieces"] = game.gameManager->GetBoardHelper() ? static_cast<double>(game.gameManager->GetBoardHelper()->PieceCount()) : 0.0;
        player.Quit();
    }
    SaveManager::ResetForTests();
    std::filesystem::remove_all(folder);
}
}  // namespace

// Arg reaches GameFrame as state.range(0), used for both board dimensions.
BENCHMARK(GameFrame)->Name("GameFrame/4x4")->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(GameFrame)->Name("GameFrame/10x10")->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
