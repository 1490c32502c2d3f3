/*
 * Takes in game results and reports an account's bests. Submit is a chain of checks, each of which
 * answers and returns on failure: fields, token, board, mode and day, theme, plausibility, and
 * last the rate limit. Only a result that passes them all is added to the store, and a Daily one
 * then also goes through SendDaily for its place in the day's ranking. The two read requests share
 * SendBestsFor.
 */
#include "server/handlers/ScoreHandler.h"

#include "server/Query.h"
#include "server/Reply.h"
#include "server/RequestReader.h"

#include "rules/DailyDeal.h"

#include <cstdint>

namespace tilvo::server {

namespace {
constexpr size_t MAX_ID = 128;
constexpr int64_t MAX_MOVES = 1000000;
constexpr double MAX_ELAPSED = 1e7;                       // about 115 days of play
constexpr int64_t MAX_TICKS = 3155378975999999999LL;      // the last tick of the year 9999

void SendBests(const ServiceContext& ctx, int64_t accountId, Response& res) {
    Json reply = Reply::Success();
    // Set before the loop so that an account without results gets an empty array, not a missing
    // field.
    reply["scores"] = Json::array();
    for (const auto& best : ctx.Store.BestScores(accountId)) {
        Json item;
        item["boardId"] = best.Key.BoardId;
        item["gamemode"] = best.Key.Mode;
        item["themeId"] = best.Key.ThemeId;
        item["score"] = best.Score;
        item["moves"] = best.Moves;
        item["score_time"] = best.Time;
        item["match_streak"] = best.MatchStreak;
        item["games"] = best.Games;
        reply["scores"].push_back(std::move(item));
    }
    Reply::Send(res, reply);
}

// A daily result is stored as any other (bests and games of its mode) and, the first of its
// account, day and board, is also that day's entry; a later one is practice, answered as such.
void SendDaily(const ServiceContext& ctx, int64_t accountId, const ScoreEntry& entry, const std::string& date, Response& res) {
    // The receipt time is read from the clock here and not taken from `entry`, whose ReceivedAt is
    // still unset when Submit comes here from its over-limit path.
    const DailyOutcome outcome = ctx.Store.AddDailyEntry(
        accountId, DailyEntry{date, entry.Key.BoardId, entry.Key.ThemeId, entry.Score, entry.Moves, entry.Elapsed, entry.MatchStreak, entry.ScoreAt,
                              ServiceContext::NowSeconds()});
    Json reply = Reply::Success();
    // Practice is still a success: only the message and code differ, and "entered" and "rank" are
    // sent either way.
    if (!outcome.Entered) {
        reply["message"] = "the day's entry is recorded already; this game is practice";
        reply["code"] = "DAILY-PRACTICE";
    }
    reply["entered"] = outcome.Entered;
    reply["rank"] = outcome.Rank;
    Reply::Send(res, reply);
}

void SendBestsFor(const ServiceContext& ctx, const Request& req, Response& res) {
    const Query query = Query::Parse(req.target);
    const auto localId = query.Get("localId");
    const auto token = query.Get("authToken");
    if (!localId || !token) return Reply::Fail(res, "REQ-EMISSING", "localId and authToken are needed");
    if (const auto account = ctx.Authenticate(*localId, *token, res)) SendBests(ctx, *account, res);
}
}  // namespace

void ScoreHandler::Submit(const ServiceContext& ctx, const Request& req, Response& res) {
    RequestReader body(req.body);
    const std::string localId = body.String("localId", MAX_ID);
    body.String("version", MAX_ID, false);
    body.String("platform", MAX_ID, false);
    const std::string token = body.String("authToken", MAX_ID);
    ScoreEntry entry;
    entry.Key.BoardId = body.String("boardId", MAX_ID);
    entry.Key.Mode = body.String("gameMode", MAX_ID);
    entry.Key.ThemeId = body.String("themeId", MAX_ID);
    // The ranges are what make the casts to int exact: both MAX_MOVES and INT32_MAX fit.
    entry.Moves = static_cast<int>(body.Integer("moves", 0, MAX_MOVES));
    entry.Elapsed = body.Number("elapsed", 0, MAX_ELAPSED);
    entry.Score = static_cast<int>(body.Integer("score", 0, INT32_MAX));
    entry.ScoreAt = body.Integer("scoreAt", 1, MAX_TICKS);
    entry.MatchStreak = static_cast<int>(body.Integer("matchStreak", 0, MAX_MOVES));
    entry.MismatchStreak = static_cast<int>(body.Integer("mismatchStreak", 0, MAX_MOVES));
    const std::string dailyDate = body.String("dailyDate", MAX_ID, false);  // any text: one that is no date is refused below
    if (!body.Ok()) return Reply::Fail(res, body.Code(), body.Message());
    const auto account = ctx.Authenticate(localId, token, res);
    if (!account) return;

    const BoardRule* board = ctx.Boards.Find(entry.Key.BoardId);
    if (!board) return Reply::Fail(res, "SCORE-EBOARD", "unknown board");
    if (!IsKnownMode(entry.Key.Mode)) return Reply::Fail(res, "SCORE-EMODE", "unknown game mode");
    const bool daily = entry.Key.Mode == rules::DailyDeal::MODE;
    // Mode and date have to agree. A Daily result goes on to CheckEntry, even with an empty date;
    // any other passes only without one.
    if (!daily && !dailyDate.empty()) return Reply::Fail(res, "SCORE-EMODE", "only a Daily result names a dailyDate");
    if (daily) {
        if (const auto refusal = ctx.Daily->CheckEntry(dailyDate, entry.Key.BoardId, entry.Key.ThemeId, ServiceContext::NowSeconds())) {
            return Reply::Fail(res, refusal->Code, refusal->Message);
        }
    }
    const ThemeEntry* theme = ctx.Themes.Find(entry.Key.ThemeId);
    if (!theme) return Reply::Fail(res, "SCORE-ETHEME", "unknown theme");
    // Every pair needs a picture of its own: a board of 10 pairs is refused with a theme of 9
    // pictures and accepted with one of 10.
    if (theme->PictureCount < board->Pairs()) return Reply::Fail(res, "SCORE-ETHEME", "the theme has too few pictures for the board");
    // Exactly the minimum is accepted; only a shorter time is refused.
    if (entry.Elapsed < BoardRules::MinimumElapsed(*board)) return Reply::Fail(res, "SCORE-EIMPOSSIBLE", "elapsed is shorter than the board's pairs take");
    // An empty text means the numbers are consistent; otherwise the text is the reason and goes
    // out as the message.
    const std::string problem = ctx.Boards.CheckResult(*board, GameResult{entry.Score, entry.Moves, entry.MatchStreak, entry.MismatchStreak});
    if (!problem.empty()) return Reply::Fail(res, "SCORE-EIMPOSSIBLE", problem);

    // Counted per account, not per address as sign-ups are, and only after the checks above, so a
    // refused result uses up none of the allowance.
    const std::string limitKey = std::to_string(*account);
    if (!ctx.ScoreLimiter->Allow(limitKey)) {
        // A device resending what it kept offline: a result stored already is answered as stored.
        if (ctx.Store.HasScore(*account, entry)) return daily ? SendDaily(ctx, *account, entry, dailyDate, res) : Reply::Ok(res);
        return Reply::Fail(res, "RATE-ELIMIT", "too many results; try again later");
    }
    // Stamped just before storing; HasScore above is asked without it.
    entry.ReceivedAt = ServiceContext::NowSeconds();
    // A result sent again changes nothing, so it does not count against the limit.
    if (!ctx.Store.AddScore(*account, entry)) ctx.ScoreLimiter->Refund(limitKey);
    // Also reached by a repeated result. Score and daily entry are two separate store calls, so if
    // an earlier attempt ended between them, sending the result again can still make the entry.
    if (daily) return SendDaily(ctx, *account, entry, dailyDate, res);
    Reply::Ok(res);
}

// Gives the same reply as BestScores; a change in SendBestsFor reaches both.
void ScoreHandler::MyData(const ServiceContext& ctx, const Request& req, Response& res) { SendBestsFor(ctx, req, res); }

void ScoreHandler::BestScores(const ServiceContext& ctx, const Request& req, Response& res) { SendBestsFor(ctx, req, res); }

}  // namespace tilvo::server
