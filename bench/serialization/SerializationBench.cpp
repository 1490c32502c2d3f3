// The engine side of saving: an encrypted MS-NRBF write and read of trees the size of the game's
// (a 10 x 10 game in progress with 600 pieces, 30 theme-like and 50 score records; an account tree
// with 200 statistics entries), and the JSON text of the latter. A save follows every turn, so
// each must stay far below a frame.
#include "TestRecords.h"

#include "engine/serialization/Aes.h"
#include "engine/serialization/Json.h"
#include "engine/serialization/NrbfRecordReader.h"
#include "engine/serialization/NrbfRecordWriter.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tilvo::engine;
using namespace tilvo::test;

// Fields is a template on Self, so this one list serves a const record being written and a mutable
// one being filled. The names passed to field are string literals separate from the members, so
// renaming a member alone leaves the stored name as it was. MakeLocal fills the members by
// position: swapping two of the strings would still compile and put the values under the wrong
// names.
struct BenchTheme {
    static constexpr std::string_view ClassName = "BenchTheme";
    std::string themeId, name, description, thumbnail, label;
    std::int32_t pictureCount = 0;
    bool downloaded = false, inServerList = false;
    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("themeId", self.themeId);
        field("name", self.name);
        field("description", self.description);
        field("thumbnail", self.thumbnail);
        field("label", self.label);
        field("pictureCount", self.pictureCount);
        field("downloaded", self.downloaded);
        field("inServerList", self.inServerList);
    }
};

// Thirteen members that MakeRemote sets by position, so their declaration order has to stay in
// step with the braces there.
struct BenchStats {
    static constexpr std::string_view ClassName = "BenchStats";
    std::string Key, BoardId, Mode, ThemeId;
    std::int64_t BestScore = 0;
    float BestTime = 0;
    std::int64_t BestAt = 0;
    std::int32_t BestMoves = 0, BestStreak = 0;
    std::int64_t GamesStarted = 0, GamesCompleted = 0, GamesAbandoned = 0, LastPlayedAt = 0;
    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("Key", self.Key);
        field("BoardId", self.BoardId);
        field("Mode", self.Mode);
        field("ThemeId", self.ThemeId);
        field("BestScore", self.BestScore);
        field("BestTime", self.BestTime);
        field("BestAt", self.BestAt);
        field("BestMoves", self.BestMoves);
        field("BestStreak", self.BestStreak);
        field("GamesStarted", self.GamesStarted);
        field("GamesCompleted", self.GamesCompleted);
        field("GamesAbandoned", self.GamesAbandoned);
        field("LastPlayedAt", self.LastPlayedAt);
    }
};

struct BenchLocal {
    static constexpr std::string_view ClassName = "BenchLocal";
    // The unique_ptr makes BenchLocal move-only, which is why the benchmarks pass it by const
    // reference.
    std::unique_ptr<TestRoot> Tree;  // game with pieces, labels and scores
    std::vector<BenchTheme> Themes;
    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("Tree", self.Tree);
        field("Themes", self.Themes);
    }
};

struct BenchRemote {
    static constexpr std::string_view ClassName = "BenchRemote";
    std::string Name = "guest", LocalId = "3f2a9c4e-8b1d-4f6a-9e2c-7d5b1a0c3e4f";
    std::vector<BenchStats> Stats;
    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("Name", self.Name);
        field("LocalId", self.LocalId);
        field("Stats", self.Stats);
    }
};

BenchLocal MakeLocal() {
    BenchLocal local;
    local.Tree = MakeTestTree(600, 50);
    for (int i = 0; i < 30; ++i) {
        // Four label groups repeat and every second theme counts as downloaded: i = 5 gives
        // "tilvo.theme.t5" in "group1", not downloaded.
        local.Themes.push_back({"tilvo.theme.t" + std::to_string(i), "Theme " + std::to_string(i), "Pictures of things, number " + std::to_string(i),
                                "https://downloads.example/thumbs/t" + std::to_string(i) + ".png", "group" + std::to_string(i % 4), 48, i % 2 == 0, true});
    }
    return local;
}

BenchRemote MakeRemote() {
    BenchRemote remote;
    // The remainder picks one of nine board sizes, 2x2 to 10x10, and the quotient picks the theme,
    // so no two entries share a Key. For i = 100 that is 100 % 9 + 2 = 3, a 3x3 board, with theme
    // t11.
    for (int i = 0; i < 200; ++i) {
        const std::string board = "tilvo.board.cube" + std::to_string(i % 9 + 2) + "x" + std::to_string(i % 9 + 2);
        const std::string theme = "tilvo.theme.t" + std::to_string(i / 9);
        // The two large integers lie far above 2^53, so a codec that passed them through a double
        // would lose their low digits.
        remote.Stats.push_back({board + "_Unlimited_" + theme, board, "Unlimited", theme, 1000 + i, 83.52f + static_cast<float>(i), 638400000000000000 + i,
                                40 + i % 20, i % 12, i, i / 2, i / 3, 638400000000000000 + 7 * i});
    }
    return remote;
}

const AesKey Key = AesKey::FromHex("7d9e47326747fbb27c8bb4e79fd4364f").Value();

template <class R>
void EncryptedWrite(benchmark::State& state, const R& tree) {
    // Serialising and encrypting are timed together, as one save. DoNotOptimize keeps the compiler
    // from dropping a result that nobody reads.
    for (auto _ : state) {
        auto sealed = Aes::Encrypt(NrbfRecordWriter::Write(tree), Key);
        benchmark::DoNotOptimize(sealed);
    }
}

template <class R>
void EncryptedRead(benchmark::State& state, const R& tree) {
    // Sealed once before the loop, so the timing covers decrypting and parsing but not the write.
    // The counter reports the encrypted size, not that of the plain payload.
    const auto sealed = Aes::Encrypt(NrbfRecordWriter::Write(tree), Key).TakeValue();
    state.counters["bytes"] = static_cast<double>(sealed.size());
    for (auto _ : state) {
        auto plain = Aes::Decrypt(sealed, Key);
        auto read = NrbfRecordReader::Read<R>(plain.Value());
        // A failed read marks the run as an error, so its time is not reported as a valid result.
        // The call does not leave the loop body by itself.
        if (!read) state.SkipWithError(read.Error().c_str());
        benchmark::DoNotOptimize(read);
    }
}

// Both trees are built during static initialisation, before main, so their construction is never
// timed. They are const because all the benchmarks share them.
const BenchLocal Local = MakeLocal();
const BenchRemote Remote = MakeRemote();

void NrbfWriteLocal(benchmark::State& state) { EncryptedWrite(state, Local); }
void NrbfReadLocal(benchmark::State& state) { EncryptedRead(state, Local); }
void NrbfWriteRemote(benchmark::State& state) { EncryptedWrite(state, Remote); }
void NrbfReadRemote(benchmark::State& state) { EncryptedRead(state, Remote); }
void JsonWriteRemote(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ToJson(Remote));
}
void JsonReadRemote(benchmark::State& state) {
    // The text is made before the loop, so only parsing is timed.
    const std::string text = ToJson(Remote);
    for (auto _ : state) benchmark::DoNotOptimize(FromJson<BenchRemote>(text));
}

// The number in each name is the size of its tree: 600 pieces for Local, 200 statistics entries
// for Remote.
BENCHMARK(NrbfWriteLocal)->Name("NrbfWrite/600");
BENCHMARK(NrbfReadLocal)->Name("NrbfRead/600");
BENCHMARK(NrbfWriteRemote)->Name("NrbfWrite/200");
BENCHMARK(NrbfReadRemote)->Name("NrbfRead/200");
BENCHMARK(JsonWriteRemote)->Name("JsonWrite/200");
BENCHMARK(JsonReadRemote)->Name("JsonRead/200");

}  // namespace

BENCHMARK_MAIN();
