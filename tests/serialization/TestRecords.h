// Small records with every field kind the save formats carry, shaped like the game's trees
// (a settings record, a game with a piece dictionary, lists of strings and of records).
// Shared by the serialization tests, the fuzz target and the benchmarks.
#pragma once

#include "engine/core/Record.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tilvo::test {

// Builds sample record trees for tests from structs that each carry a class name and a static
// Fields template, which hands every field's name and a reference to it to a visitor. Self is
// deduced, so one field list serves const and mutable objects alike. The root owns its settings
// and game through unique_ptr and holds labels and scores by value; the game owns its map of
// pieces. MakeTestTree fills such a tree from the two sizes given, and its values depend only on
// those and the loop index, so equal arguments give equal content.
struct TestPiece {
    static constexpr std::string_view ClassName = "TestPiece";
    std::int32_t pictureIndex = -1;
    bool matched = false;
    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("pictureIndex", self.pictureIndex);
        field("matched", self.matched);
    }
};

struct TestSettings {
    static constexpr std::string_view ClassName = "TestSettings";
    bool PlayMusic = true;
    float MusicVolume = 0.25f;
    float SpinSpeed = 5;
    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("PlayMusic", self.PlayMusic);
        field("MusicVolume", self.MusicVolume);
        field("SpinSpeed", self.SpinSpeed);
    }
};

struct TestGame {
    static constexpr std::string_view ClassName = "TestGame";
    std::string boardId = "tilvo.board.cube2x2";
    float elapsedTime = 0;
    std::int32_t moves = 0;
    // Starts as an empty map, not null, so MakeTestTree can add pieces without creating it first.
    std::unique_ptr<engine::RecordMap<TestPiece>> pieces = std::make_unique<engine::RecordMap<TestPiece>>();
    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("boardId", self.boardId);
        field("elapsedTime", self.elapsedTime);
        field("moves", self.moves);
        field("pieces", self.pieces);
    }
};

struct TestScore {
    static constexpr std::string_view ClassName = "TestScore";
    std::string boardId;
    std::int32_t score = 0;
    float elapsed = 0;
    // Needs 64 bits: the values MakeTestTree stores, around 638400000000000000, are far beyond the
    // 32-bit range.
    std::int64_t scoreAt = 0;
    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("boardId", self.boardId);
        field("score", self.score);
        field("elapsed", self.elapsed);
        field("scoreAt", self.scoreAt);
    }
};

// The unique_ptr members make the root movable but not copyable, and a default one already has
// both children.
struct TestRoot {
    static constexpr std::string_view ClassName = "TestRoot";
    std::int64_t Version = 6;
    std::unique_ptr<TestSettings> Settings = std::make_unique<TestSettings>();
    std::unique_ptr<TestGame> Game = std::make_unique<TestGame>();
    std::vector<std::string> Labels;
    std::vector<TestScore> Scores;
    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("Version", self.Version);
        field("Settings", self.Settings);
        field("Game", self.Game);
        field("Labels", self.Labels);
        field("Scores", self.Scores);
    }
};

// A game in progress of `pieces` pieces with `scores` kept scores and a few labels.
inline std::unique_ptr<TestRoot> MakeTestTree(int pieces, int scores) {
    auto root = std::make_unique<TestRoot>();
    root->Settings->MusicVolume = 0.75f;
    root->Game->boardId = "tilvo.board.cube10x10";
    // 83.52 has no exact binary form, unlike the 0.75 above, so the tree also holds a float that
    // is rounded when stored.
    root->Game->elapsedTime = 83.52f;
    root->Game->moves = 17;
    for (int i = 0; i < pieces; ++i) {
        // Neighbours share a picture and every third piece is matched: pieces 0 to 3 get pictures
        // 0, 0, 1, 1, and of these 0 and 3 are matched. An odd count leaves the last piece without
        // a partner.
        root->Game->pieces->Add("Piece_" + std::to_string(i), TestPiece{i / 2, i % 3 == 0});
    }
    root->Labels = {"builtin", "animals", "food"};
    for (int i = 0; i < scores; ++i) {
        // Board names cycle with period 7, from cube2x2 to cube8x2, so score 7 is on the same
        // board as score 0.
        root->Scores.push_back(TestScore{"tilvo.board.cube" + std::to_string(i % 7 + 2) + "x2", 100 * i, 30.5f + static_cast<float>(i),
                                         638400000000000000 + i});
    }
    return root;
}

}  // namespace tilvo::test
