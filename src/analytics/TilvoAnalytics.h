// The analytics entry point: callers report through Current, a composite that forwards every
// call to the engine sink and then to the internal sink (posts to the backend's "/event").
// Analytics never reports failures to its callers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tilvo {

class TilvoAnalytics {
public:
    static TilvoAnalytics& Current();  // the composite, created and Init on first use
    static void ResetForTests();       // drops it; the next Current() makes the sinks again

    virtual ~TilvoAnalytics() = default;
    TilvoAnalytics(const TilvoAnalytics&) = delete;
    TilvoAnalytics& operator=(const TilvoAnalytics&) = delete;

    virtual bool Init() = 0;
    virtual void Deinit() = 0;
    virtual void AppStart() = 0;
    virtual void GameStart(const std::string& boardId, const std::string& themeId, const std::string& mode) = 0;
    virtual void GameResume(const std::string& boardId, const std::string& themeId, const std::string& mode) = 0;
    // elapsed in seconds; matches, moves, score and the best match streak of the game record
    virtual void GameAbort(const std::string& boardId, const std::string& themeId, const std::string& mode,
                           float elapsed, int matches, int moves, std::int64_t score, int matchStreak) = 0;
    virtual void GameEnd(const std::string& boardId, const std::string& themeId, const std::string& mode, float elapsed,
                         int matches, int moves, std::int64_t score, int matchStreak) = 0;
    virtual void Options() = 0;  // the values come from the local save's settings

protected:
    TilvoAnalytics() = default;

private:
    static inline std::unique_ptr<TilvoAnalytics> _current;
};

}  // namespace tilvo
