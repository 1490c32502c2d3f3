// The backend's wire format: every request body the client sends, every reply it reads and the
// records nested in them, as JSON through the engine's record mapping (keys exactly as below, in
// this order; a derived record writes its base's fields first). Also the GET query strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tilvo {

// Groups plain records that describe themselves to a JSON mapper. Each has a ClassName and a
// static Fields template that hands every key with its member to a visitor, so one listing can
// serve both reading and writing. Requests build on GenericRequest and replies on GenericResponse,
// whose Fields the derived records call before listing their own. Nothing here is shared or
// virtual, so the record type named at the call decides which fields are visited.
class ApiData {
public:
    // ---- Requests -------------------------------------------------------------------------
    struct GenericRequest {
        // Each derived record declares its own ClassName, which hides this one; without it the
        // record would go by its base's name.
        static constexpr std::string_view ClassName = "GenericRequest";
        GenericRequest();  // version and platform of this run
        std::string localId;
        std::string version;
        std::string platform;
        std::string authToken;  // "" for sign-up and sign-in
        // Self is deduced, so it can be a const record when writing and a mutable one when
        // reading, without a second listing.
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            // The quoted key is the wire name and is independent of the member's name: renaming
            // the member is harmless to the format, changing the text is not.
            field("localId", self.localId);
            field("version", self.version);
            field("platform", self.platform);
            field("authToken", self.authToken);
        }
    };

    // Adds one key after the four common ones, so environment is the fifth.
    struct SignupRequest : GenericRequest {
        static constexpr std::string_view ClassName = "SignupRequest";
        std::string environment;  // JSON text of the device environment
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            // This Fields hides the base's one, so without the explicit call the four common keys
            // would silently drop out. The visitor is passed on by name, as an lvalue, and stays
            // usable for the lines after it.
            GenericRequest::Fields(self, field);
            field("environment", self.environment);
        }
    };

    struct SigninRequest : GenericRequest {
        static constexpr std::string_view ClassName = "SigninRequest";
        std::string password;
        std::string environment;
        // JSON carried inside a JSON string: its quotes are escaped on the way out, and the
        // receiver has to parse it a second time to reach the save itself.
        std::string saveData;  // JSON text of the whole account save
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            GenericRequest::Fields(self, field);
            field("password", self.password);
            field("environment", self.environment);
            field("saveData", self.saveData);
        }
    };

    // Unlike sign-in, carries neither password nor environment: the common fields identify the
    // account and the save is the only addition.
    struct SaveRequest : GenericRequest {
        static constexpr std::string_view ClassName = "SaveRequest";
        std::string saveData;
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            GenericRequest::Fields(self, field);
            field("saveData", self.saveData);
        }
    };

    // Also the base of DailyScoreRequest, so a key added here appears in daily results too, ahead
    // of dailyDate.
    struct ScoreRequest : GenericRequest {
        static constexpr std::string_view ClassName = "ScoreRequest";
        std::string boardId;
        std::string gameMode;  // "gamemode" in Score and the leaderboard query
        std::string themeId;
        // The numbers start at 0, so a member the caller forgets to set is sent as a real-looking
        // 0 rather than left out.
        std::int32_t moves = 0;
        float elapsed = 0;  // seconds
        std::int32_t score = 0;
        // Ticks are 100 ns, 10,000,000 to the second, so 32 bits would overflow after about 214
        // seconds; the 64-bit type is needed.
        std::int64_t scoreAt = 0;  // ticks when sent
        std::int32_t matchStreak = 0;
        std::int32_t mismatchStreak = 0;
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            GenericRequest::Fields(self, field);
            field("boardId", self.boardId);
            // The capital M matters: JSON keys are case-sensitive, and Score uses another spelling
            // for its own field.
            field("gameMode", self.gameMode);
            field("themeId", self.themeId);
            field("moves", self.moves);
            field("elapsed", self.elapsed);
            field("score", self.score);
            field("scoreAt", self.scoreAt);
            field("matchStreak", self.matchStreak);
            field("mismatchStreak", self.mismatchStreak);
        }
    };

    // A daily game's result: the score request naming the day it was dealt for.
    struct DailyScoreRequest : ScoreRequest {
        static constexpr std::string_view ClassName = "DailyScoreRequest";
        std::string dailyDate;  // "YYYY-MM-DD", UTC
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            // Calls the direct base, which calls GenericRequest in turn: four common keys, then
            // nine of the score, then dailyDate as the fourteenth.
            ScoreRequest::Fields(self, field);
            field("dailyDate", self.dailyDate);
        }
    };

    // The three link requests are separate records because their credentials differ: an access
    // token here, an ID token for Google, and an ID token with an authorization code for Apple.
    struct FBLinkRequest : GenericRequest {
        static constexpr std::string_view ClassName = "FBLinkRequest";
        std::string userId;
        std::string tokenString;  // the Facebook access token
        std::string fullName;
        std::string pictureUrl;
        // Off unless the caller sets it, so a merge has to be asked for explicitly.
        bool merge = false;
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            GenericRequest::Fields(self, field);
            field("userId", self.userId);
            field("tokenString", self.tokenString);
            field("fullName", self.fullName);
            field("pictureUrl", self.pictureUrl);
            field("merge", self.merge);
        }
    };

    // Differs from the Facebook record only in the credential's key, idToken in place of
    // tokenString; the key tells the two shapes apart.
    struct GoogleLinkRequest : GenericRequest {
        static constexpr std::string_view ClassName = "GoogleLinkRequest";
        std::string userId;
        std::string idToken;
        std::string fullName;
        std::string pictureUrl;
        bool merge = false;
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            GenericRequest::Fields(self, field);
            field("userId", self.userId);
            field("idToken", self.idToken);
            field("fullName", self.fullName);
            field("pictureUrl", self.pictureUrl);
            field("merge", self.merge);
        }
    };

    // Has no pictureUrl, unlike the other two link requests, so code that fills all three can't
    // treat them alike.
    struct AppleLinkRequest : GenericRequest {
        static constexpr std::string_view ClassName = "AppleLinkRequest";
        std::string userId;
        std::string idToken;
        std::string authCode;
        std::string fullName;
        bool merge = false;
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            GenericRequest::Fields(self, field);
            field("userId", self.userId);
            field("idToken", self.idToken);
            field("authCode", self.authCode);
            field("fullName", self.fullName);
            field("merge", self.merge);
        }
    };

    // ---- Nested records -------------------------------------------------------------------
    struct Score {
        // A nested record has no common base and no error fields; it is reached through the vector
        // or member of the reply that holds it.
        static constexpr std::string_view ClassName = "Score";
        std::string boardId;
        std::string gamemode;
        std::string themeId;
        std::int32_t score = 0;
        std::int32_t moves = 0;
        // The underscore is part of the key. Requests call the same kind of value elapsed, so
        // copying between the two has to be done member by member.
        float score_time = 0;  // seconds
        std::int32_t match_streak = 0;
        std::int32_t games = 0;  // completed games for the key
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            field("boardId", self.boardId);
            field("gamemode", self.gamemode);
            field("themeId", self.themeId);
            field("score", self.score);
            field("moves", self.moves);
            field("score_time", self.score_time);
            field("match_streak", self.match_streak);
            field("games", self.games);
        }
    };

    // Describes a theme only; the pictures themselves are not in the reply, just their count and
    // the group to find them in.
    struct ThemeItem {
        static constexpr std::string_view ClassName = "ThemeItem";
        std::string themeId;
        std::string name;
        std::string description;
        std::string thumbnail;  // picture URL
        std::string label;      // asset group holding the pictures
        std::int32_t pictureCount = 0;
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            field("themeId", self.themeId);
            field("name", self.name);
            field("description", self.description);
            field("thumbnail", self.thumbnail);
            field("label", self.label);
            field("pictureCount", self.pictureCount);
        }
    };

    struct LeaderboardEntry {
        static constexpr std::string_view ClassName = "LeaderboardEntry";
        std::string player;
        std::string localId;
        std::string pictureUrl;  // empty for players without one
        std::int32_t rank = 0;
        // One type serves all boards. A float holds whole numbers exactly only up to 16,777,216,
        // so larger scores may be rounded.
        float value = 0;  // score, seconds or moves by the board's type
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            field("player", self.player);
            field("localId", self.localId);
            field("pictureUrl", self.pictureUrl);
            field("rank", self.rank);
            field("value", self.value);
        }
    };

    // Names its own type through lbType, so the meaning and unit of each entry's value can be told
    // from the board alone.
    struct Leaderboard {
        static constexpr std::string_view ClassName = "Leaderboard";
        std::string boardId;
        // A third spelling next to gameMode and gamemode; here the key is plain mode.
        std::string mode;
        std::string themeId;
        std::int32_t lbType = 0;  // 0 score, 1 time, 2 moves, 3 the day's daily board by score
        // Each entry carries its own rank, so a place should be read from there and not worked out
        // from the index.
        std::vector<LeaderboardEntry> entries;  // in the order received
        std::string GetTypeName() const;  // "Score", "Time", "Moves", "Today", else "UNKNOWN"
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            field("boardId", self.boardId);
            field("mode", self.mode);
            field("themeId", self.themeId);
            field("lbType", self.lbType);
            // The mapper has to descend into LeaderboardEntry for this one, using that record's
            // own Fields.
            field("entries", self.entries);
        }
    };

    // ---- Replies --------------------------------------------------------------------------
    struct GenericResponse {
        static constexpr std::string_view ClassName = "GenericResponse";
        // 0 is success and any other value, negative ones included, is a failure. The default
        // means that a record nobody filled in reads as success.
        std::int32_t error = 0;
        std::string message;  // free text, never shown to the player
        std::string code;     // short failure name, e.g. "FBLINK-EEXISTS"
        bool IsError() const { return error != 0; }
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            field("error", self.error);
            field("message", self.message);
            field("code", self.code);
        }
    };

    // The password and token arrive together here, whereas SigninResponse brings only a token.
    struct SignupResponse : GenericResponse {
        static constexpr std::string_view ClassName = "SignupResponse";
        std::string password;
        std::string token;
        std::string name;
        // False by default, so a reply that leaves the flag unset is treated as a new account.
        bool existing = false;  // the backend already knew the local id
        std::string saveData;   // not read
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            GenericResponse::Fields(self, field);
            field("password", self.password);
            field("token", self.token);
            field("name", self.name);
            field("existing", self.existing);
            field("saveData", self.saveData);
        }
    };

    // Has no password or save data: the client already sent both in the sign-in request.
    struct SigninResponse : GenericResponse {
        static constexpr std::string_view ClassName = "SigninResponse";
        std::string token;
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            GenericResponse::Fields(self, field);
            field("token", self.token);
        }
    };

    // Shared by the link replies whatever the provider, since nothing in it depends on one. It can
    // name an account by localId and password and carry that account's save as text.
    struct AccountLinkResponse : GenericResponse {
        static constexpr std::string_view ClassName = "AccountLinkResponse";
        bool merged = false;  // not read
        std::string localId;
        std::string password;
        std::string saveData;
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            GenericResponse::Fields(self, field);
            field("merged", self.merged);
            field("localId", self.localId);
            field("password", self.password);
            field("saveData", self.saveData);
        }
    };

    struct MyDataResponse : GenericResponse {
        static constexpr std::string_view ClassName = "MyDataResponse";
        // One element per board, mode and theme, as each Score carries that key itself. No scores
        // gives an empty vector, which is not an error.
        std::vector<Score> scores;
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            GenericResponse::Fields(self, field);
            field("scores", self.scores);
        }
    };

    // Same shape as MyDataResponse but a type of its own, so each reply can change without the
    // other.
    struct BestScoresResponse : GenericResponse {
        static constexpr std::string_view ClassName = "BestScoresResponse";
        std::vector<Score> scores;
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            GenericResponse::Fields(self, field);
            field("scores", self.scores);
        }
    };

    // Three fixed boards under separate keys rather than one list, so a fourth kind would need a
    // new member and a new line in Fields.
    struct LeaderboardResponse : GenericResponse {
        static constexpr std::string_view ClassName = "LeaderboardResponse";
        Leaderboard scoreLB;  // each starts empty, so a reply without one gives an empty board
        Leaderboard timeLB;
        Leaderboard moveLB;
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            GenericResponse::Fields(self, field);
            field("scoreLB", self.scoreLB);
            field("timeLB", self.timeLB);
            field("moveLB", self.moveLB);
        }
    };

    // An empty list is a valid reply; failure is told by the inherited error field and not by the
    // absence of themes.
    struct ThemeListResponse : GenericResponse {
        static constexpr std::string_view ClassName = "ThemeListResponse";
        std::vector<ThemeItem> themes;
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            GenericResponse::Fields(self, field);
            field("themes", self.themes);
        }
    };

    // One board of the day: its theme and the seed (decimal text of a 64-bit number) its pieces are dealt from.
    struct DailyBoard {
        static constexpr std::string_view ClassName = "DailyBoard";
        std::string boardId;
        std::string themeId;
        // Text keeps all 64 bits: many JSON readers hold numbers as doubles, exact only up to
        // 2^53, and one wrong bit would deal different pieces. DailyChallenge parses it and
        // refuses the whole reply when it isn't a plain number.
        std::string seed;
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            field("boardId", self.boardId);
            field("themeId", self.themeId);
            field("seed", self.seed);
        }
    };

    // DailyChallenge checks the date, rule, boards and theme count before keeping any of it, so a
    // partly filled reply changes nothing.
    struct DailyResponse : GenericResponse {
        static constexpr std::string_view ClassName = "DailyResponse";
        std::string date;  // "YYYY-MM-DD", UTC
        std::string rule;  // the fixed text the seeds are derived with
        // The order is part of the data: a theme is picked from this list by the seed, so sorting
        // it could change the pick. An empty pool is accepted, but then only the reply's own date
        // can be dealt.
        std::vector<std::string> themes;  // the pool the day's themes are chosen from, in order
        std::vector<DailyBoard> boards;
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            GenericResponse::Fields(self, field);
            field("date", self.date);
            field("rule", self.rule);
            field("themes", self.themes);
            field("boards", self.boards);
        }
    };

    // The reply to a daily result: whether it became the day's entry and the entry's rank that day.
    struct DailyScoreResponse : GenericResponse {
        static constexpr std::string_view ClassName = "DailyScoreResponse";
        bool entered = false;
        // The 0 agrees with DailyChallenge::RecordRank, which ignores anything below 1.
        std::int32_t rank = 0;  // 1-based, by score; 0 when not known
        template <class Self, class Visit>
        static void Fields(Self& self, Visit&& field) {
            GenericResponse::Fields(self, field);
            field("entered", self.entered);
            field("rank", self.rank);
        }
    };

    // ---- Query strings (plain concatenation: tokens and ids need no escaping) ---------------
    static std::string MyDataQuery(const std::string& localId, const std::string& version, const std::string& authToken);
    // All six parameters are strings, so two swapped arguments compile without a warning and only
    // show up as a wrong query.
    static std::string LeaderboardQuery(const std::string& localId, const std::string& version,
                                        const std::string& authToken, const std::string& boardId,
                                        const std::string& gamemode, const std::string& themeId);
    static std::string BestScoresQuery(const std::string& localId, const std::string& authToken);  // no version
    static std::string ThemesQuery() { return {}; }
    // Takes no account or version, so the request for the deal is the same for every player.
    static std::string DailyQuery() { return {}; }
    // Selects by board and date, with no game mode or theme as in LeaderboardQuery.
    static std::string DailyLeaderboardQuery(const std::string& localId, const std::string& version, const std::string& authToken,
                                             const std::string& boardId, const std::string& date);
};

}  // namespace tilvo
