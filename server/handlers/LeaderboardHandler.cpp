/*
 * Answers a leaderboard request from its query string: the caller is authenticated, board, mode
 * and theme are checked, and one store call brings the rows of all three lists. The reply is
 * written straight to text, list by list, by WriteList, which the daily leaderboard uses as well.
 */
#include "server/handlers/LeaderboardHandler.h"

#include "server/JsonWriter.h"
#include "server/Query.h"
#include "server/Reply.h"

namespace tilvo::server {

namespace {
// Indexed by the enum's value, so the order here has to follow LeaderboardKind; otherwise a list
// would go out under another one's key.
constexpr const char* LIST_KEYS[] = {"scoreLB", "timeLB", "moveLB"};  // by LeaderboardKind
}  // namespace

// Adds one member to an object the caller has already begun and must end itself. With no rows the
// record is still complete, with an empty "entries" array.
void LeaderboardHandler::WriteList(JsonWriter& out, const char* listKey, const ScoreKey& key, int lbType, const std::vector<LeaderboardRow>& rows,
                                   int64_t caller, const std::string& callerLocalId) {
    out.Key(listKey).BeginObject();
    out.Key("boardId").String(key.BoardId).Key("mode").String(key.Mode).Key("themeId").String(key.ThemeId);
    out.Key("lbType").Int(lbType);
    out.Key("entries").BeginArray();
    // Order and rank are taken as the rows bring them; nothing is sorted or counted here.
    for (const auto& row : rows) {
        out.BeginObject().Key("player").String(row.Name);
        // Only the caller's own row names its account: other players' ids stay private.
        out.Key("localId").String(row.AccountId == caller ? std::string_view(callerLocalId) : std::string_view());
        out.Key("pictureUrl").String(row.PictureUrl).Key("rank").Int(row.Rank).Key("value").Double(row.Value).EndObject();
    }
    out.EndArray().EndObject();
}

void LeaderboardHandler::Get(const ServiceContext& ctx, const Request& req, Response& res) {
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
    // Each part of the key is checked against what the server knows before the store is queried,
    // and has its own error code.
    if (!ctx.Boards.Find(*boardId)) return Reply::Fail(res, "LB-EBOARD", "unknown board");
    if (!IsKnownMode(*mode)) return Reply::Fail(res, "LB-EMODE", "unknown game mode");
    if (!ctx.Themes.Find(*themeId)) return Reply::Fail(res, "LB-ETHEME", "unknown theme");

    const ScoreKey key{*boardId, *mode, *themeId};
    const LeaderboardLists lists = ctx.Store.Leaderboards(key, ctx.Config.LeaderboardSize);
    // Counted to size the writer: 512 plus 96 for each row, so three lists of twenty rows ask for
    // 6272 bytes.
    size_t rows = 0;
    for (const auto& list : lists.ByKind) rows += list.size();
    // Written as text directly: a Json tree of the sixty rows cost more than the three queries.
    JsonWriter out(512 + rows * REPLY_BYTES_PER_ROW);
    out.BeginObject().Key("error").Int(0).Key("message").String("").Key("code").String("");
    // The enum value does three jobs: it picks the key, is sent as lbType and indexes ByKind.
    for (const auto kind : {LeaderboardKind::Score, LeaderboardKind::Time, LeaderboardKind::Moves}) {
        WriteList(out, LIST_KEYS[static_cast<int>(kind)], key, static_cast<int>(kind), lists.ByKind[static_cast<size_t>(kind)], *account, *localId);
    }
    out.EndObject();
    Reply::SendText(res, out.Take());
}

}  // namespace tilvo::server
