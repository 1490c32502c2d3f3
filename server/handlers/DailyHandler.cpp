/*
 * Answers for the daily deal: the deal itself, which needs no account and may be kept by shared
 * caches, and the ranking of one day on one board, which needs a signed-in caller. The ranking
 * goes out in the same three-list record as the ordinary leaderboard, through
 * LeaderboardHandler::WriteList, so a change to that method changes both replies.
 */
#include "server/handlers/DailyHandler.h"

#include "server/IfNoneMatch.h"
#include "server/JsonWriter.h"
#include "server/Query.h"
#include "server/Reply.h"
#include "server/handlers/LeaderboardHandler.h"

#include "rules/DailyDeal.h"

namespace tilvo::server {

namespace {
// Sent as the lbType of "scoreLB" in place of a LeaderboardKind value; the other two lists keep
// theirs.
constexpr int DAILY_LB_TYPE = 3;
}  // namespace

void DailyHandler::Get(const ServiceContext& ctx, const Request& req, Response& res) {
    // One clock reading serves both the date and max-age, so the two cannot fall on different
    // sides of midnight. At 23:59:50 UTC the reply carries that day's deal with max-age=10.
    const int64_t now = ServiceContext::NowSeconds();
    const std::string today = DailySchedule::Today(now);
    const std::string etag = ctx.Daily->ETag(today);
    // Good until the day turns: a device or proxy asks again only then.
    res.set_header("ETag", etag);
    res.set_header("Cache-Control", "public, max-age=" + std::to_string(DailySchedule::SecondsToMidnight(now)));
    // Both headers are set before this test so that a 304 carries them too and a cache can renew
    // the lifetime of its copy.
    if (req.has_header("If-None-Match") && IfNoneMatch::Matches(req.get_header_value("If-None-Match"), etag)) {
        res.status = 304;
        return;
    }
    res.status = 200;
    res.set_content(ctx.Daily->ReplyText(today), "application/json");
}

void DailyHandler::Leaderboard(const ServiceContext& ctx, const Request& req, Response& res) {
    const Query query = Query::Parse(req.target);
    const auto localId = query.Get("localId");
    const auto token = query.Get("authToken");
    const auto boardId = query.Get("boardId");
    const auto date = query.Get("date");
    if (!localId || !token || !boardId || !date) return Reply::Fail(res, "REQ-EMISSING", "localId, authToken, boardId and date are needed");
    const auto account = ctx.Authenticate(*localId, *token, res);
    if (!account) return;
    if (!ctx.Boards.Find(*boardId)) return Reply::Fail(res, "LB-EBOARD", "unknown board");
    // The result is empty for text that is no date and negative for a day to come: on the 10th,
    // the 8th gives 2 and the 11th gives -1. The empty case has to be tested first, before the
    // value is read.
    const auto back = DailySchedule::DaysBack(*date, ServiceContext::NowSeconds());
    if (!back || *back < 0 || *back > DailySchedule::LEADERBOARD_DAYS_BACK) {
        return Reply::Fail(res, "DAILY-EDATE", "a daily leaderboard is kept for today and the 30 days before (UTC)");
    }

    const std::vector<LeaderboardRow> rows = ctx.Store.DailyLeaderboard(*date, *boardId, *account, ctx.Config.LeaderboardSize);
    // The theme comes from the schedule, not from the request. The key only labels the lists; the
    // rows were chosen by date and board.
    const ScoreKey key{*boardId, std::string(rules::DailyDeal::MODE), ctx.Daily->ThemeFor(*date, *boardId)};
    JsonWriter out(512 + rows.size() * LeaderboardHandler::REPLY_BYTES_PER_ROW);
    out.BeginObject().Key("error").Int(0).Key("message").String("").Key("code").String("");
    LeaderboardHandler::WriteList(out, "scoreLB", key, DAILY_LB_TYPE, rows, *account, *localId);
    // A day is ranked by score alone; the other two lists are there, empty, as the record has them.
    LeaderboardHandler::WriteList(out, "timeLB", key, static_cast<int>(LeaderboardKind::Time), {}, *account, *localId);
    LeaderboardHandler::WriteList(out, "moveLB", key, static_cast<int>(LeaderboardKind::Moves), {}, *account, *localId);
    out.EndObject();
    Reply::SendText(res, out.Take());
}

}  // namespace tilvo::server
