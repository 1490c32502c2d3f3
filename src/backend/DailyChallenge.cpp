/*
 * Keeps the day's deal and the player's daily results inside the local save. Retrieve asks the
 * backend, TakeAnswer checks the reply and replaces the kept deal only as a whole, and Deals turns
 * that deal into seeds and themes for a date, working them out by rule when the date isn't the
 * kept one. RecordFinish has to come before RecordRank, which only updates a play that exists.
 * Changes raise a revision number.
 */
#include "backend/DailyChallenge.h"

#include "backend/ApiData.h"
#include "backend/TilvoApi.h"
#include "backend/TilvoUtilities.h"
#include "backend/WebHelper.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/serialization/Json.h"
#include "persistence/LocalData.h"
#include "persistence/SaveManager.h"
#include "rules/DailyDeal.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace tilvo {

using engine::Log;
using rules::DailyDeal;

namespace {
// Accepts only a whole unsigned decimal number. "12x" stops before the end and fails, as do "-1",
// a leading space and 18446744073709551616, one past the largest value.
std::optional<std::uint64_t> ParseSeed(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || at != end) return std::nullopt;
    return value;
}

void SaveLocal() { SaveManager::Current().SaveLocalData(SaveManager::SAVE_NAME); }
}  // namespace

DailyChallenge& DailyChallenge::Current() {
    static DailyChallenge instance;
    return instance;
}

// Fetched through SaveManager on each call and created on first use, so callers never meet a null
// Daily.
DailyData& DailyChallenge::Data() {
    LocalData& local = SaveManager::Current().GetLocalData();
    if (!local.Daily) local.Daily = std::make_unique<DailyData>();
    return *local.Daily;
}

// Lets a reader that remembers the last number notice newer data.
void DailyChallenge::Changed() { ++_revision; }

std::string DailyChallenge::Today() {
    const engine::Ticks since = engine::Clock::UtcNowTicks() - engine::UnixEpochTicks;
    const auto time = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(since / 10)));
    return DailyDeal::Date(time);
}

// A null helper means looking one up in the scene.
void DailyChallenge::Retrieve(WebHelper* helper) {
    if (!helper) helper = WebHelper::Find();
    if (!helper) {
        Log::Warning("DAILY No WebHelper in the scene; the kept deal stays in use");
        return;
    }
    Log::Info("DAILY Retrieving the day's deal...");
    helper->Get(TilvoApi::Current().Endpoint() + "/daily", ApiData::DailyQuery(),
                [](bool error, const std::string& text) { Current().TakeAnswer(error, text); });
}

bool DailyChallenge::TakeAnswer(bool error, const std::string& text) {
    // Stops before parsing, so a failed request leaves the kept deal untouched.
    if (TilvoUtilities::CheckError(error, text, "Daily deal retrieved", "Failed to retrieve the daily deal")) return false;
    const auto reply = engine::FromJson<ApiData::DailyResponse>(text);
    if (!reply) {
        Log::Warning("DAILY The daily deal could not be read; the kept one stays");
        return false;
    }
    const ApiData::DailyResponse& answer = *reply.Value();
    // Returns the reason for refusal, or an empty text when all checks pass. It runs before Data()
    // is written, so a bad last board can't leave half a deal.
    const auto usable = [&]() -> std::string {
        if (!DailyDeal::ParseDate(answer.date)) return "no date";
        if (answer.rule.empty()) return "no rule";
        if (answer.boards.empty() || answer.boards.size() > MAX_BOARDS) return "the number of boards";
        if (answer.themes.size() > MAX_THEMES) return "the number of themes";
        for (const ApiData::DailyBoard& board : answer.boards)
            if (board.boardId.empty() || board.themeId.empty() || !ParseSeed(board.seed)) return "the board " + board.boardId;
        return "";
    }();
    if (!usable.empty()) {
        Log::WarningText("DAILY The daily deal was refused (" + usable + "); the kept one stays");
        return false;
    }
    DailyData& data = Data();
    data.date = answer.date;
    data.rule = answer.rule;
    data.themes = answer.themes;
    data.boards.clear();
    for (const ApiData::DailyBoard& board : answer.boards) data.boards.push_back({board.boardId, board.themeId, board.seed});
    Log::Info("DAILY The deal of {0}: {1} boards from {2} themes", data.date, data.boards.size(), data.themes.size());
    Changed();
    SaveLocal();
    return true;
}

// Returns an empty list when nothing is kept, the date is malformed, or another day can't be
// derived.
std::vector<DailyChallenge::Deal> DailyChallenge::Deals(const std::string& date) const {
    const DailyData& data = Data();
    std::vector<Deal> deals;
    if (data.boards.empty() || !DailyDeal::ParseDate(date)) return deals;
    const bool ownDay = data.date == date;
    // Another day is dealt by the rule alone, which only the rule this game knows can do.
    if (!ownDay && (data.rule != DailyDeal::kRule || data.themes.empty())) return deals;
    for (const DailyBoardData& board : data.boards) {
        Deal deal{date, board.boardId, board.themeId, 0};
        const std::optional<std::uint64_t> seed = ParseSeed(board.seed);
        // On the kept date the backend's own seed and theme win over the rule.
        if (ownDay && seed) {
            deal.seed = *seed;
        } else {
            // The seed comes first because the theme is chosen from it.
            deal.seed = DailyDeal::Seed(date, board.boardId);
            deal.themeId = DailyDeal::Theme(deal.seed, data.themes);
        }
        deals.push_back(std::move(deal));
    }
    return deals;
}

std::optional<DailyChallenge::Deal> DailyChallenge::DealFor(const std::string& date, const std::string& boardId) const {
    // Deals returns a temporary list, so the match can be moved out.
    for (Deal& deal : Deals(date))
        if (deal.boardId == boardId) return std::move(deal);
    return std::nullopt;
}

// Points into the plays vector: don't hold it across RecordFinish, which can erase or add plays.
const DailyPlayData* DailyChallenge::Played(const std::string& date, const std::string& boardId) const {
    for (const DailyPlayData& play : Data().plays)
        if (play.date == date && play.boardId == boardId) return &play;
    return nullptr;
}

// Returns true only for the first finish of this board and date. Later ones raise the play count
// but keep the first score.
bool DailyChallenge::RecordFinish(const std::string& date, const std::string& boardId, int score) {
    DailyData& data = Data();
    // Only today and yesterday can still be entered; older plays are of no more use.
    const std::string oldest = DailyDeal::Yesterday(Today());
    // Dates as YYYY-MM-DD sort as text in calendar order. The date being recorded is spared even
    // when old, so a repeat is still recognised as practice.
    std::erase_if(data.plays, [&](const DailyPlayData& play) { return play.date < oldest && play.date != date; });
    bool entry = false;
    auto it = std::find_if(data.plays.begin(), data.plays.end(),
                           [&](const DailyPlayData& play) { return play.date == date && play.boardId == boardId; });
    if (it == data.plays.end()) {
        data.plays.push_back({date, boardId, score, 0, 0});
        // push_back may move the vector's storage, so the iterator is taken again.
        it = data.plays.end() - 1;
        entry = true;
    }
    // A new play was added with 0, so its first finish makes it 1.
    ++it->plays;
    Log::InfoText("DAILY " + boardId + " of " + date + (entry ? " finished: the day's entry" : " finished again: practice"));
    Changed();
    SaveLocal();
    return entry;
}

void DailyChallenge::RecordRank(const std::string& date, const std::string& boardId, int rank) {
    // 0 means the rank isn't known and must not overwrite a known one.
    if (rank <= 0) return;
    for (DailyPlayData& play : Data().plays) {
        if (play.date != date || play.boardId != boardId) continue;
        Log::InfoText("DAILY " + boardId + " of " + date + ": rank " + std::to_string(rank));
        play.rank = rank;
        Changed();
        SaveLocal();
        return;
    }
}

const std::string& DailyChallenge::GameDate() const { return Data().gameDate; }

// Raises the revision but doesn't write the save itself, unlike the Record methods.
void DailyChallenge::SetGameDate(const std::string& date) {
    Data().gameDate = date;
    Changed();
}

}  // namespace tilvo
