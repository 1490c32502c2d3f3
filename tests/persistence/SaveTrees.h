// Small record trees with every kind of field set, shared by the file and manager tests.
#pragma once

#include "persistence/LocalData.h"
#include "persistence/RemoteData.h"

#include <memory>
#include <string>

namespace tilvo::testing {

// A 2x2 game in progress (24 pieces, two pairs found), two themes, one label, one kept score.
// Its themes have as many pictures as the shipped ones, and its pairs show pictures from all
// over the list (up to 47), not only the first twelve: a picture is a place in the theme's list.
inline std::unique_ptr<LocalData> GameInProgress() {
    auto local = std::make_unique<LocalData>();
    GameData& game = *local->Game;
    game.boardId = "tilvo.board.cube2x2";
    game.themeId = "tilvo.theme.animals";
    game.elapsedTime = 83.52f;
    game.moves = 7;
    game.matches = 2;
    game.totalMatches = 12;
    game.matchStreak = 1;
    game.bestMatchStreak = 2;
    game.score = 440;
    for (int i = 0; i < 24; ++i) game.AddPieceData("Piece" + std::to_string(i), (i / 2) * 4 + 3, i < 4);
    local->Settings->SpinSpeed = 7.5f;
    local->Settings->PlayMusic = false;
    local->ThemeLabels = {"builtin"};
    ThemeData food;
    food.themeId = "tilvo.theme.food";
    food.name = "Food";
    food.pictureCount = 48;
    food.downloaded = true;
    ThemeData animals;
    animals.themeId = "tilvo.theme.animals";
    animals.thumbnail = "https://cdn/animals.png";
    animals.label = "extra";
    animals.inServerList = true;
    animals.pictureCount = 48;
    local->Themes = {food, animals};
    ScoreData kept;
    kept.localId = "dev-1";
    kept.boardId = "tilvo.board.cube3x3";
    kept.gameMode = "Unlimited";
    kept.themeId = "tilvo.theme.food";
    kept.moves = 30;
    kept.elapsed = 95.5f;
    kept.score = 1830;
    kept.scoreAt = 638'700'123'456'789'012;
    kept.matchStreak = 5;
    kept.mismatchStreak = 2;
    local->Scores.push_back(kept);
    return local;
}

// A signed-in account with one linked identity and two statistics entries.
inline std::unique_ptr<RemoteData> SignedInAccount() {
    auto remote = std::make_unique<RemoteData>();
    UserData& user = *remote->User;
    user.Name = "Ada";
    user.LocalId = "dev-1";
    user.RemoteId = "acc-9";
    user.Password = "hunter2";
    user.AuthToken = "tok-abc";
    user.logged = true;
    user.lastBoard = "tilvo.board.cube3x3";
    // The key is the board, the mode and the theme joined by underscores, and it has to agree with
    // the three arguments after it.
    GameStats first("tilvo.board.cube2x2_Unlimited_tilvo.theme.food", "tilvo.board.cube2x2", "Unlimited", "tilvo.theme.food");
    first.BestScore = 1830;
    first.BestTime = 95.5f;
    first.BestAt = 638'700'000'000'000'001;
    first.GamesStarted = 3;
    first.GamesCompleted = 2;
    // Only BestMoves is set, so this entry also carries untouched defaults through a save.
    GameStats second("tilvo.board.cube3x3_Unlimited_tilvo.theme.food", "tilvo.board.cube3x3", "Unlimited", "tilvo.theme.food");
    second.BestMoves = 40;
    user.gameStats->Add(first.Key, first);
    user.gameStats->Add(second.Key, second);
    remote->Social->GLinked = true;
    remote->Social->GUserId = "g-1";
    remote->Social->GToken = "g-token";
    remote->Social->GFullName = "Ada L";
    return remote;
}

}  // namespace tilvo::testing
