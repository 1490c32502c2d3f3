// The analytics entry point. The sinks arrive with the analytics work; until then the reports
// are recorded so that the game's calls can be checked.
#pragma once

#include <string>
#include <vector>

namespace tilvo {

class TilvoAnalytics {
public:
    static TilvoAnalytics& Current();

    void AppStart();
    void GameStart(const std::string& boardId, const std::string& themeId, const std::string& mode);
    void GameResume(const std::string& boardId, const std::string& themeId, const std::string& mode);
    void GameEnd(const std::string& boardId, const std::string& themeId, const std::string& mode, float elapsed,
                 int matches, int moves, int score, int bestStreak);
    void GameAbort(const std::string& boardId, const std::string& themeId, const std::string& mode, float elapsed,
                   int matches, int moves, int score, int bestStreak);

    std::vector<std::string> Reports;  // "GameEnd:tilvo.board.cube2x2", ...

private:
    TilvoAnalytics() = default;
};

}  // namespace tilvo
