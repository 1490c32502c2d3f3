// The game's fixed vocabulary, and the start-up steps that fill its settings (GameSettings) from
// the remote configuration.
#pragma once

#include "BuildSettings.h"
#include "engine/services/ConfigResponse.h"
#include "model/GameSettings.h"
#include "rules/Boards.h"
#include "rules/Difficulties.h"
#include "rules/GameModes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tilvo {

class GameMaster {
public:
    static constexpr std::int64_t METADATA_VERSION = 6;

    // Modes, boards and difficulties are the rules' (rules/), which the server checks results by.
    static constexpr std::string_view MODE_UNLIMITED = rules::GameModes::UNLIMITED.Name;
    static constexpr int MODE_UNLIMITED_ID = rules::GameModes::UNLIMITED.Id;
    static constexpr std::string_view MODE_TIMELIMITED = rules::GameModes::TIME_LIMITED.Name;
    static constexpr int MODE_TIMELIMITED_ID = rules::GameModes::TIME_LIMITED.Id;
    static constexpr std::string_view MODE_RELAXED = rules::GameModes::RELAXED.Name;
    static constexpr int MODE_RELAXED_ID = rules::GameModes::RELAXED.Id;

    static constexpr std::string_view BOARD_TUTORIAL = rules::Boards::TUTORIAL.BoardId;
    static constexpr std::string_view BOARD_NORMAL_DEFAULT = rules::Boards::CUBE_2X2.BoardId;
    static constexpr std::string_view BOARD_EXPERT_DEFAULT = rules::Boards::CUBE_3X3.BoardId;
    static constexpr std::string_view BOARD_HARDCORE_DEFAULT = rules::Boards::CUBE_4X4.BoardId;

    static constexpr std::string_view DIFFICULTY_TUTORIAL = rules::Difficulties::TUTORIAL.Name;
    static constexpr std::string_view DIFFICULTY_NORMAL = rules::Difficulties::NORMAL.Name;
    static constexpr std::string_view DIFFICULTY_EXPERT = rules::Difficulties::EXPERT.Name;
    static constexpr std::string_view DIFFICULTY_HARDCORE = rules::Difficulties::HARDCORE.Name;

    static constexpr std::string_view LEADERBOARD_SCORE = "Score";
    static constexpr int LEADERBOARD_SCORE_ID = 0;
    static constexpr std::string_view LEADERBOARD_TIME = "Time";
    static constexpr int LEADERBOARD_TIME_ID = 1;
    static constexpr std::string_view LEADERBOARD_MOVES = "Moves";
    static constexpr int LEADERBOARD_MOVES_ID = 2;

    static constexpr std::string_view THMES_LABEL_BUILTIN = "builtin";
    static constexpr std::string_view THMES_LABEL_EXTRA = "extra";

    // The settings themselves are one record, GameSettings; these functions fill and read it.

    // Sent with every fetch; no fields.
    struct userAttributes {
        static constexpr std::string_view ClassName = "userAttributes";
        template <class Self, class Visit>
        static void Fields(Self&, Visit&&) {}
    };
    struct appAttributes {
        static constexpr std::string_view ClassName = "appAttributes";
        template <class Self, class Visit>
        static void Fields(Self&, Visit&&) {}
    };

    static void Init();
    static void RefreshConfig();
    static void ApplyRemoteSettings(const engine::ConfigResponse& response);
    static void ReadRemoteSettings();
    // Whether an endpoint the remote configuration names may be used: https only; plain http only
    // to this machine (127.x.x.x, ::1, localhost) and only when `development` (a development build).
    static bool IsAcceptableEndpoint(std::string_view url, bool development = build::DevelopmentBuild);

    static std::string GetStartingBoard() { return std::string(BOARD_NORMAL_DEFAULT); }
    static std::string GetTutorialBoard() { return std::string(BOARD_TUTORIAL); }
    static std::string GetStartingTheme() { return GameSettings::Current().default_theme_id; }
    static std::string GetStartingMode() { return std::string(MODE_UNLIMITED); }
    static bool IsValidTheme(std::string_view theme) { return !theme.empty(); }

    // The built-in values of every setting (the service URLs of this run included); tests and a fresh start.
    static void RestoreBuiltInSettings();
};

}  // namespace tilvo
