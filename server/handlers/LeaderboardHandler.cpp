#include "server/handlers/LeaderboardHandler.h"

#include "server/Query.h"
#include "server/Reply.h"

namespace tilvo::server {

namespace {
Json Board(const ServiceContext& ctx, const ScoreKey& key, LeaderboardKind kind, int64_t caller, const std::string& callerLocalId) {
    Json board;
    board["boardId"] = key.BoardId;
    board["mode"] = key.Mode;
    board["themeId"] = key.ThemeId;
    board["lbType"] = static_cast<int>(kind);
    board["entries"] = Json::array();
    for (const auto& row : ctx.Store.Leaderboard(key, kind, ctx.Config.LeaderboardSize)) {
        Json entry;
        entry["player"] = row.Name;
        // Only the caller's own row names its account: other players' ids stay private.
        entry["localId"] = row.AccountId == caller ? callerLocalId : "";
        entry["pictureUrl"] = "";
        entry["rank"] = row.Rank;
        entry["value"] = row.Value;
        board["entries"].push_back(std::move(entry));
    }
    return board;
}
}  // namespace

void LeaderboardHandler::Get(const ServiceContext& ctx, const httplib::Request& req, httplib::Response& res) {
    const Query query = Query::Parse(req.target);
    const auto localId = query.Get("localId");
    const auto token = query.Get("authToken");
    const auto boardId = query.Get("boardId");
    const auto mode = query.Get("gamemode");
    const auto themeId = query.Get("themeId");
    if (!localId || !token || !boardId || !mode || !themeId) {
        return Reply::Fail(res, "REQ-EMISSING", "localId, authToken, boardId, gamemode and themeId are needed");
    }
    const auto account = ctx.Authenticate(*localId, *token, res);
    if (!account) return;
    if (!ctx.Boards.Find(*boardId)) return Reply::Fail(res, "LB-EBOARD", "unknown board");
    if (!IsKnownMode(*mode)) return Reply::Fail(res, "LB-EMODE", "unknown game mode");
    if (!ctx.Themes.Find(*themeId)) return Reply::Fail(res, "LB-ETHEME", "unknown theme");

    const ScoreKey key{*boardId, *mode, *themeId};
    Json reply = Reply::Success();
    reply["scoreLB"] = Board(ctx, key, LeaderboardKind::Score, *account, *localId);
    reply["timeLB"] = Board(ctx, key, LeaderboardKind::Time, *account, *localId);
    reply["moveLB"] = Board(ctx, key, LeaderboardKind::Moves, *account, *localId);
    Reply::Send(res, reply);
}

}  // namespace tilvo::server
