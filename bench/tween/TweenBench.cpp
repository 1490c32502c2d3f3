// One tween update with 600 tweens running at once (a 10 x 10 board's pieces each scaling,
// shaking or in a sequence), as at a busy frame. The whole game frame must stay under 1 ms,
// so this part has to be a small fraction of it.
#include "engine/core/Log.h"
#include "engine/scene/HeadlessPlayer.h"
#include "engine/tween/Tweens.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace tilvo::engine;

constexpr int PieceCount = 600;

enum class Kind { Scale, Shake, Sequence };

void RunUpdates(benchmark::State& state, Kind kind) {
    Log::SetStderrEnabled(false);
    HeadlessPlayer player(1.0f / 60.0f);
    Scene& scene = player.GetScene();
    TweenManager tweens(scene);
    std::vector<Transform*> pieces;
    for (int i = 0; i < PieceCount; ++i) pieces.push_back(&scene.CreateObject("piece").GetTransform());
    for (Transform* piece : pieces) {
        switch (kind) {
            case Kind::Scale: Tweens::Scale(*piece, 1.5f, 1.0f)->SetLoops(-1, LoopType::Yoyo); break;
            case Kind::Shake: Tweens::ShakeRotation(*piece, 1.5f, 90.0f)->SetLoops(-1); break;
            case Kind::Sequence: {
                auto sequence = Tweens::NewSequence();
                sequence->Append(Tweens::Scale(*piece, 1.5f, 0.25f)).AppendInterval(0.5f).Append(Tweens::Scale(*piece, 1.0f, 0.25f));
                sequence->SetLoops(-1);
                break;
            }
        }
    }
    for (auto _ : state) tweens.Update(1.0f / 60.0f);
    state.counters["tweens"] = static_cast<double>(tweens.ActiveCount());
}

void TweenUpdate_Scale(benchmark::State& state) { RunUpdates(state, Kind::Scale); }
void TweenUpdate_Shake(benchmark::State& state) { RunUpdates(state, Kind::Shake); }
void TweenUpdate_Sequence(benchmark::State& state) { RunUpdates(state, Kind::Sequence); }

}  // namespace

BENCHMARK(TweenUpdate_Scale)->Name("TweenUpdate/600/Scale");
BENCHMARK(TweenUpdate_Shake)->Name("TweenUpdate/600/Shake");
BENCHMARK(TweenUpdate_Sequence)->Name("TweenUpdate/600/Sequence");
BENCHMARK_MAIN();
