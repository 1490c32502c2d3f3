// Black-box tests: the real binary on loopback, for each storage engine.
#include "BuildSettings.h"
#include "PgCluster.h"
#include "ServerProcess.h"
#include "ServerStorageTest.h"
#include "MissingTool.h"
#include "WaitUntil.h"
#include "server/Crypto.h"
#include "server/Migrations.h"
#include "server/PostgresConnection.h"

#include "server/OpenStorage.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

using namespace tilvo::server::test;
using nlohmann::json;

namespace {

// Drives the server binary over HTTP on loopback and checks its replies, its log and the rows it
// stores. The ServerApi tests run once for SQLite and once for PostgreSQL, through a database URL
// in _db; the ServerOps tests and the migration test keep to SQLite files of their own. A typical
// test starts a server, signs up a Player to get a token, posts results built by ScoreBody and
// reads them back through /mydata or /leaderboard. Where replies cannot show an effect, a test
// looks into the database or the log, often after SIGTERM so that queued writes are finished.
const char* const BOARD = "tilvo.board.cube2x2";
// The default theme of ScoreBody and LeaderboardQuery. The served content must contain it with
// enough pictures for BOARD's 12 pairs, or valid results would be refused.
const char* const THEME = "tilvo.theme.food";

// What a signup hands out: the password is for /signin, the token for the other calls. It is a
// plain copy, so after a later sign-in a test has to put the new token in itself.
struct Player {
    std::string LocalId;
    std::string Password;
    std::string Token;
    std::string Name;
};

// Builds a result the server accepts when the numbers describe a possible game: 12 pairs need at
// least 12 moves, and more moves mean at least one miss, so mismatchStreak becomes 1 above 12.
// scoreAt is fixed, so two calls with equal arguments describe the same result, which is counted
// once; a test that needs another game changes that field.
json ScoreBody(const Player& p, int score, int moves, double elapsed, int streak, const char* theme = THEME) {
    return {{"localId", p.LocalId}, {"version", "1.0"},      {"platform", "Android"}, {"authToken", p.Token},
            {"boardId", BOARD},     {"gameMode", "Unlimited"}, {"themeId", theme},     {"moves", moves},
            {"elapsed", elapsed},   {"score", score},          {"scoreAt", 638400000000000000LL}, {"matchStreak", streak},
            {"mismatchStreak", moves > 12 ? 1 : 0}};
}

// A raw loopback connection, for a request sent in parts. Reads give up after a generous pause so
// that a broken server fails the test instead of hanging it.
class RawConnection {
public:
    explicit RawConnection(int port) : _fd(socket(AF_INET, SOCK_STREAM, 0)) {
        // Thirty seconds and no microseconds. After that recv returns -1, which ReadUntil treats
        // like the end of the connection.
        timeval limit{30, 0};
        setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed connect is remembered instead of thrown, so that a test can assert on
        // Connected() with a readable message.
        _connected = connect(_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawConnection() { close(_fd); }
    // The object owns the descriptor; a copy would close it a second time, perhaps after the
    // number had gone to another file.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return _connected; }
    // MSG_NOSIGNAL matters: writing to a connection the server has closed would otherwise raise
    // SIGPIPE and end the whole test program. A partial send counts as a failure and is not
    // continued.
    bool Send(const std::string& text) { return send(_fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()); }
    // Everything received until `marker` has arrived (or, with an empty marker, until the peer closes).
    std::string ReadUntil(const std::string& marker) {
        char buffer[4096];
        // The search covers everything received since the connection opened, so a marker split
        // between two reads is still found. Nothing is consumed: a later call returns the earlier
        // bytes again, followed by the new ones.
        while (marker.empty() || _received.find(marker) == std::string::npos) {
            const ssize_t n = recv(_fd, buffer, sizeof buffer, 0);
            // Zero means the peer closed, a negative value an error or the receive timeout. What
            // has arrived by then is returned, so callers must check the text themselves.
            if (n <= 0) break;
            _received.append(buffer, static_cast<size_t>(n));
        }
        return _received;
    }

private:
    int _fd;
    bool _connected = false;
    std::string _received;
};

// Whether anything listens on the loopback TCP port (from the kernel's socket table).
bool Listening(int port) {
    // Looking at the table leaves the server alone, whereas a trial connect would give it one more
    // connection to handle while it is shutting down. The table holds IPv4 sockets.
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // column names
    char local[64];
    char state[8];
    while (std::getline(table, line)) {
        unsigned address = 0;
        unsigned localPort = 0;
        // A row begins like "0: 0100007F:1F90 00000000:0000 0A": the slot number and the remote
        // address are skipped, the local address and the state are kept. Here the port is
        // hexadecimal 1F90, which is 8080.
        if (std::sscanf(line.c_str(), "%*d: %63s %*s %7s", local, state) != 2) continue;
        if (std::sscanf(local, "%X:%X", &address, &localPort) != 2) continue;
        // 0A is the kernel's code for a listening socket. The state has to be checked because
        // accepted connections have the same local port and may outlive the listener.
        if (static_cast<int>(localPort) == port && std::string(state) == "0A") return true;
    }
    return false;
}


// Adds the HTTP side to a base that provides the database URL and the temp folder. The test
// parameter names the engine, and tests that need one engine compare it and skip.
class ServerApi : public ServerStorageTest {
protected:
    // Each call opens the same database, which is what the restart and two-instance tests build
    // on. The log path is the same for each call too.
    std::unique_ptr<ServerProcess> Start(std::vector<std::string> args = {}) {
        // Zero switches the two limits off. Some tests send hundreds of results from one address
        // and would otherwise be answered with a rate error.
        args.insert(args.end(), {"--db", _db, "--signup-rate", "0", "--score-rate", "0"});
        return std::make_unique<ServerProcess>(args, _dir.Path() / "server.log");
    }

    Player Signup(const ServerProcess& server, const std::string& localId) {
        const json reply = server.PostJson("/signup", {{"localId", localId}, {"version", "1.0"}, {"platform", "Android"}, {"authToken", ""},
                                                       {"environment", R"({"platform":"Android","deviceModel":"Pixel"})"}});
        // The default of -1 makes a reply without an error field fail here. The function returns a
        // value, so it cannot use ASSERT: after a failed signup the Player holds empty strings and
        // the caller's next calls fail as well.
        EXPECT_EQ(reply.value("error", -1), 0) << reply.dump();
        return Player{localId, reply.value("password", ""), reply.value("token", ""), reply.value("name", "")};
    }

    // The values go into the URL as they are, so the ids and tokens used here must not need
    // percent-encoding.
    std::string Creds(const Player& p) const { return "localId=" + p.LocalId + "&version=1.0&authToken=" + p.Token; }
    std::string LeaderboardQuery(const Player& p, const char* theme = THEME) const {
        // The query parameter is spelt gamemode, while the body of /score has gameMode.
        return "/leaderboard?" + Creds(p) + "&boardId=" + BOARD + "&gamemode=Unlimited&themeId=" + theme;
    }
    // Reads the log as it stands now. For the last lines of a run the process must have ended
    // first.
    std::string Log() const {
        std::ifstream in(_dir.Path() / "server.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

};

TEST_P(ServerApi, GuestAccountFlowFromSignupToLeaderboard) {
    auto server = Start();
    const json signup = server->PostJson("/signup", {{"localId", "device-1"}, {"version", "1.0"}, {"platform", "Android"}, {"authToken", ""},
                                                     {"environment", "{\"deviceModel\":\"Pixel\"}"}});
    // The reply has the same eight fields whatever happened, so a client can read them without
    // checking for each.
    for (const char* key : {"error", "message", "code", "password", "token", "name", "existing", "saveData"}) EXPECT_TRUE(signup.contains(key)) << key;
    EXPECT_EQ(signup["error"], 0);
    EXPECT_EQ(signup["existing"], false);
    EXPECT_GE(signup["password"].get<std::string>().size(), 22u);
    Player p{"device-1", signup["password"], signup["token"], signup["name"]};

    const json signin = server->PostJson("/signin", {{"localId", p.LocalId}, {"version", "1.0"}, {"platform", "Android"}, {"authToken", ""},
                                                     {"password", p.Password}, {"environment", "{}"}, {"saveData", R"({"metadata":{"version":6}})"}});
    ASSERT_EQ(signin["error"], 0) << signin.dump();
    // A sign-in must issue a new token; the calls below go on with that one.
    ASSERT_NE(signin["token"], p.Token);
    p.Token = signin["token"];

    EXPECT_EQ(server->PostJson("/save", {{"localId", p.LocalId}, {"version", "1.0"}, {"platform", "Android"}, {"authToken", p.Token},
                                         {"saveData", R"({"user":{"Name":"x"}})"}})["error"], 0);
    // Two games of one board, mode and theme: the first has the better score, moves and streak,
    // the second the shorter time.
    EXPECT_EQ(server->PostJson("/score", ScoreBody(p, 1830, 12, 80.5, 12))["error"], 0);
    EXPECT_EQ(server->PostJson("/score", ScoreBody(p, 810, 20, 70.25, 6))["error"], 0);

    for (const std::string& path : {"/mydata?" + Creds(p), "/bestscores?localId=" + p.LocalId + "&authToken=" + p.Token}) {
        const json mine = server->Get(path);
        ASSERT_EQ(mine["error"], 0) << path << mine.dump();
        ASSERT_EQ(mine["scores"].size(), 1u);
        // The bests are taken field by field over both games: score 1830, 12 moves and streak 12
        // from the first, 70.25 seconds from the second, and 2 games in all. No single game has
        // this combination.
        const json expected = {{"boardId", BOARD}, {"gamemode", "Unlimited"}, {"themeId", THEME}, {"score", 1830},
                               {"moves", 12},      {"score_time", 70.25},     {"match_streak", 12}, {"games", 2}};
        EXPECT_EQ(mine["scores"][0], expected) << path;
    }

    const json lb = server->Get(LeaderboardQuery(p));
    ASSERT_EQ(lb["error"], 0) << lb.dump();
    // The position in this array doubles as the expected lbType: 0 for score, 1 for time, 2 for
    // moves.
    const std::pair<const char*, double> boards[] = {{"scoreLB", 1830}, {"timeLB", 70.25}, {"moveLB", 12}};
    for (int type = 0; type < 3; ++type) {
        const json& board = lb[boards[type].first];
        EXPECT_EQ(board["boardId"], BOARD);
        EXPECT_EQ(board["mode"], "Unlimited");
        EXPECT_EQ(board["themeId"], THEME);
        EXPECT_EQ(board["lbType"], type);
        ASSERT_EQ(board["entries"].size(), 1u);
        // The local id is filled in because the caller asks about its own row; for other players
        // it stays empty.
        const json expected = {{"player", p.Name}, {"localId", p.LocalId}, {"pictureUrl", ""}, {"rank", 1}, {"value", boards[type].second}};
        EXPECT_EQ(board["entries"][0], expected);
    }

    const json themes = server->Get("/themes?");
    ASSERT_EQ(themes["error"], 0);
    ASSERT_FALSE(themes["themes"].empty());
    for (const auto& t : themes["themes"]) {
        for (const char* key : {"themeId", "name", "description", "thumbnail", "label", "pictureCount"}) EXPECT_TRUE(t.contains(key)) << key;
        const std::string prefix = "http://127.0.0.1:" + std::to_string(server->Port()) + "/downloads/";
        // rfind from position 0 finds the prefix at the very start or not at all, so this is a
        // "starts with" check.
        EXPECT_EQ(t["thumbnail"].get<std::string>().rfind(prefix, 0), 0u) << t["thumbnail"];
    }
    const std::string thumb = themes["themes"][0]["thumbnail"].get<std::string>();
    // Raw takes a path, so the scheme, host and port are cut off the thumbnail's URL.
    auto file = server->Raw(thumb.substr(thumb.find("/downloads/")));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    EXPECT_EQ(file->get_header_value("Content-Type"), "image/png");

    EXPECT_EQ(server->PostJson("/event", {{"Time", 638400000000000000LL}, {"Name", "app_start"}, {"User", p.LocalId}, {"Data", ""}})["error"], 0);
}

TEST_P(ServerApi, NewAccountsAreNamedGuestAndEarlierAccountsKeepTheirNames) {
    // An account from before guest names, written as the storage keeps it.
    {
        // The storage is opened directly to write a name that a signup would not give. The block
        // closes it again before the server opens the same database.
        auto store = tilvo::server::OpenStorage(_db, 1);
        ASSERT_TRUE(store);
        bool created = false;
        store->CreateAccount("old-device", "Player042917", "{}", 1700000000, created);
        ASSERT_TRUE(created);
    }
    auto server = Start();
    const Player fresh = Signup(*server, "new-device");
    // regex_match has to cover the whole name: "guest" and exactly five digits, nothing after
    // them.
    EXPECT_TRUE(std::regex_match(fresh.Name, std::regex("guest[0-9]{5}"))) << fresh.Name;
    // This signup meets the account created above and must return its stored name instead of
    // making a new guest name.
    Player old = Signup(*server, "old-device");
    EXPECT_EQ(old.Name, "Player042917");
    ASSERT_EQ(server->PostJson("/score", ScoreBody(old, 1830, 12, 80.5, 12))["error"], 0);
    ASSERT_EQ(server->PostJson("/score", ScoreBody(fresh, 810, 20, 90, 6))["error"], 0);
    const json lb = server->Get(LeaderboardQuery(fresh));
    ASSERT_EQ(lb["scoreLB"]["entries"].size(), 2u) << lb.dump();
    EXPECT_EQ(lb["scoreLB"]["entries"][0]["player"], "Player042917");
    EXPECT_EQ(lb["scoreLB"]["entries"][1]["player"], fresh.Name);
}

TEST_P(ServerApi, SignupOfAKnownLocalIdIssuesAnotherCredentialForTheSameAccount) {
    auto server = Start();
    const Player first = Signup(*server, "shared-device");
    // Only the id and an empty environment are sent: version, platform and authToken may be left
    // out.
    const json again = server->PostJson("/signup", {{"localId", "shared-device"}, {"environment", ""}});
    ASSERT_EQ(again["error"], 0);
    EXPECT_EQ(again["existing"], true);
    EXPECT_EQ(again["name"], first.Name);
    // The password must be new because the first one is stored as a hash and cannot be handed out
    // again. The loop below then shows that the new one did not replace the old.
    EXPECT_NE(again["password"], first.Password);
    EXPECT_EQ(again["saveData"], "");
    // Both devices keep working: each credential signs in.
    for (const std::string& password : {first.Password, again["password"].get<std::string>()}) {
        EXPECT_EQ(server->PostJson("/signin", {{"localId", "shared-device"}, {"password", password}, {"environment", ""}, {"saveData", ""}})["error"], 0);
    }
}

TEST_P(ServerApi, WrongAndExpiredCredentialsAreRefusedOnEveryPath) {
    // The number in this file moves the server's time, so the expiry can be tested without
    // sleeping: 0 now, 4 later, with a token lifetime of 3 seconds.
    const auto clock = _dir.Path() / "clock";
    std::ofstream(clock) << 0;
    // The skip has to come before Start, which would pass an option that other builds do not have.
    if constexpr (!tilvo::build::DeveloperShortcuts) GTEST_SKIP() << "the test clock (--clock-file) exists only in developer builds";
    auto server = Start({"--token-ttl", "3", "--clock-file", clock.string()});
    const Player p = Signup(*server, "tok-device");
    // Accepted (and so remembered) while valid: expiry must still end it.
    EXPECT_EQ(server->Get("/mydata?" + Creds(p))["error"], 0);
    const Player other = Signup(*server, "other-device");
    const json badSignin[] = {
        {{"localId", p.LocalId}, {"password", other.Password}, {"environment", ""}, {"saveData", ""}},
        {{"localId", p.LocalId}, {"password", p.Password + "x"}, {"environment", ""}, {"saveData", ""}},
        {{"localId", "nobody"}, {"password", p.Password}, {"environment", ""}, {"saveData", ""}},
    };
    // A foreign password, a wrong one and an unknown id get the same code, so the answer does not
    // tell whether an account exists.
    for (const auto& body : badSignin) EXPECT_EQ(server->PostJson("/signin", body)["code"], "SIGNIN-EINVALID") << body.dump();

    // Sends one identity to the five calls that need a token. A new call that takes a token
    // belongs in this list.
    auto refusedWith = [&](const Player& as) {
        std::vector<json> replies{
            server->PostJson("/save", {{"localId", as.LocalId}, {"authToken", as.Token}, {"saveData", "{}"}}),
            server->PostJson("/score", ScoreBody(as, 1830, 12, 80, 12)),
            server->Get("/mydata?" + Creds(as)),
            server->Get("/bestscores?localId=" + as.LocalId + "&authToken=" + as.Token),
            server->Get(LeaderboardQuery(as)),
        };
        for (const auto& reply : replies) EXPECT_EQ(reply.value("code", ""), "AUTH-EINVALID") << reply.dump();
    };
    refusedWith(Player{p.LocalId, "", "not-a-token", ""});
    refusedWith(Player{p.LocalId, "", other.Token, ""});  // another account's token
    refusedWith(Player{p.LocalId, "", "", ""});
    // The temporary stream is closed at the end of the statement, so the number is in the file
    // before the next request. The token of p was valid up to here, so the refusals that follow
    // can come from its age alone.
    std::ofstream(clock) << 4;  // past the token's three seconds, remembered or not
    refusedWith(p);  // expired
    EXPECT_EQ(server->Get("/mydata?" + Creds(p))["error"], 1);
}

TEST_P(ServerApi, BadInputGetsAClearCodeAndChangesNothing) {
    // The small limit lets a body of 5002 bytes, 5000 spaces and "{}", stand for one that is too
    // large.
    auto server = Start({"--max-body", "4096"});
    const Player p = Signup(*server, "bad-input");
    // Takes a valid body and changes one field, so the code that comes back can be put down to
    // that field.
    auto with = [&](const char* key, json value) {
        json body = ScoreBody(p, 1830, 12, 80, 12);
        // A discarded JSON value serves as the mark for "leave this field out"; null would not do,
        // as it is a value that could be sent.
        if (value.is_discarded()) body.erase(key);
        else body[key] = value;
        return body.dump();
    };
    const json removed = json::value_t::discarded;
    // The last cases sit right beside what is possible. 1830 is the most that 12 moves can score,
    // so 1831 is refused; 11 moves cannot find 12 pairs; 12 moves at 0.25 seconds take 3.0, so
    // 2.99 is too fast. 5e-324 is the smallest positive double and gets past a plain test for
    // zero. The score 99999999999 does not fit a 32-bit int, whose largest value is 2147483647.
    const std::pair<std::string, const char*> cases[] = {
        {"not json", "REQ-EJSON"},
        {"[1,2]", "REQ-EJSON"},
        {with("score", "1830"), "REQ-ETYPE"},
        {with("moves", 12.5), "REQ-ETYPE"},
        {with("boardId", 7), "REQ-ETYPE"},
        {with("elapsed", removed), "REQ-EMISSING"},
        {with("authToken", removed), "REQ-EMISSING"},
        {with("score", 99999999999LL), "REQ-ERANGE"},
        {with("moves", -1), "REQ-ERANGE"},
        {with("elapsed", -3.0), "REQ-ERANGE"},
        {with("scoreAt", -5), "REQ-ERANGE"},
        {with("boardId", "tilvo.board.cube9x9"), "SCORE-EBOARD"},
        {with("themeId", "tilvo.theme.nope"), "SCORE-ETHEME"},
        {with("gameMode", "Speedrun"), "SCORE-EMODE"},
        {with("score", 1831), "SCORE-EIMPOSSIBLE"},
        {with("moves", 11), "SCORE-EIMPOSSIBLE"},
        {with("elapsed", 0.0), "SCORE-EIMPOSSIBLE"},
        {with("elapsed", 5e-324), "SCORE-EIMPOSSIBLE"},
        {with("elapsed", 2.99), "SCORE-EIMPOSSIBLE"},  // 12 pairs at a quarter second a move take 3 s
        {with("themeId", std::string(THEME) + '\0'), "REQ-EFIELD"},
        {std::string(5000, ' ') + "{}", "REQ-ETOOLARGE"},
    };
    for (const auto& [body, code] : cases) {
        int status = 0;
        const json reply = server->Post("/score", body, &status);
        // Refused input is still HTTP 200: the error and code fields of the body carry the
        // refusal.
        EXPECT_EQ(status, 200) << body.substr(0, 80);
        EXPECT_EQ(reply.value("error", 0), 1) << body.substr(0, 80);
        EXPECT_EQ(reply.value("code", ""), code) << body.substr(0, 80);
    }
    // A theme with 12 pictures cannot be played on a board with 27 pairs (every theme the game
    // ships fills the largest board, so this one comes from a small content folder).
    {
        // It gets its own content, database and log, so it can run beside the first server.
        auto small = std::make_unique<ServerProcess>(std::vector<std::string>{"--content", TILVO_TEST_DATA_DIR "/server-small-theme", "--db",
                                                                              "sqlite:" + (_dir.Path() / "small.db").string()},
                                                     _dir.Path() / "small.log");
        const Player q = Signup(*small, "small-theme");
        json body = ScoreBody(q, 1830, 12, 80, 12, "tilvo.theme.small");
        // The same body is accepted on the small board first, so the refusal below is due to the
        // larger board and not to the theme itself.
        EXPECT_EQ(small->PostJson("/score", body)["error"], 0);
        body["boardId"] = "tilvo.board.cube3x3";
        EXPECT_EQ(small->PostJson("/score", body)["code"], "SCORE-ETHEME");
    }

    // For these it is enough that the call fails and names some code; which one is left open.
    const std::pair<const char*, json> otherPaths[] = {
        {"/signup", {{"localId", 5}, {"environment", ""}}},
        {"/signup", {{"localId", "has space"}, {"environment", ""}}},
        {"/signup", {{"localId", "ok-id"}, {"environment", "{not json"}}},
        {"/signup", {{"environment", ""}}},
        {"/signin", {{"localId", p.LocalId}, {"password", p.Password}, {"environment", ""}, {"saveData", "{broken"}}},
        {"/save", {{"localId", p.LocalId}, {"authToken", p.Token}, {"saveData", ""}}},
        {"/save", {{"localId", p.LocalId}, {"authToken", p.Token}, {"saveData", json::object()}}},
        {"/event", {{"Time", "now"}, {"Name", "x"}, {"User", ""}, {"Data", ""}}},
        {"/event", {{"Time", 1}, {"Name", ""}, {"User", ""}, {"Data", ""}}},
    };
    for (const auto& [path, body] : otherPaths) {
        const json reply = server->PostJson(path, body);
        EXPECT_EQ(reply.value("error", 0), 1) << path << " " << body.dump();
        EXPECT_NE(reply.value("code", ""), "") << path << " " << body.dump();
    }
    const char* badQueries[] = {"/leaderboard?localId=bad-input", "/mydata?authToken=x"};
    for (const char* q : badQueries) EXPECT_EQ(server->Get(q).value("code", ""), "REQ-EMISSING") << q;
    // boardId comes last so that the board can be appended to the string.
    const std::string lb = "/leaderboard?" + Creds(p) + "&gamemode=Unlimited&themeId=" + THEME + "&boardId=";
    EXPECT_EQ(server->Get(lb + "tilvo.board.nope")["code"], "LB-EBOARD");
    EXPECT_EQ(server->Get("/leaderboard?" + Creds(p) + "&boardId=" + BOARD + "&gamemode=Unlimited&themeId=x")["code"], "LB-ETHEME");

    const json mine = server->Get("/mydata?" + Creds(p));
    ASSERT_EQ(mine["error"], 0);
    // None of the refused results may have left a trace in the bests.
    EXPECT_TRUE(mine["scores"].empty()) << mine.dump();
    // "ok-id" was sent above with a broken environment. If that call had created the account
    // before checking the rest, this signup would find it.
    EXPECT_FALSE(server->PostJson("/signup", {{"localId", "ok-id"}, {"environment", ""}})["existing"].get<bool>());
}

TEST_P(ServerApi, LeaderboardsRankTiesTogetherAndHideOtherPlayersIds) {
    // Four players and room for three, so the weakest one, lb-d with 810 points, 30 moves and 200
    // seconds, must be missing from every board.
    auto server = Start({"--leaderboard-size", "3"});
    // lb-c, who asks, signs up between lb-a and lb-b: accounts before and after its own are shown,
    // so only the exact account names the caller's row.
    std::vector<Player> players(4);
    const char* ids[] = {"lb-a", "lb-b", "lb-c", "lb-d"};
    // Index 2 signs up before index 1. Ties are listed in account order, so this shows that the
    // order does not come from the ids or names.
    for (const int i : {0, 2, 1, 3}) players[i] = Signup(*server, ids[i]);
    // score, moves, elapsed, streak per player; lb-a plays twice and keeps its best of each.
    ASSERT_EQ(server->PostJson("/score", ScoreBody(players[0], 810, 20, 90, 6))["error"], 0);
    // The second game is better in score and moves but slower, so lb-a ends with 1830 points, 12
    // moves and the 90 seconds of its first game.
    ASSERT_EQ(server->PostJson("/score", ScoreBody(players[0], 1830, 12, 95, 12))["error"], 0);
    ASSERT_EQ(server->PostJson("/score", ScoreBody(players[1], 1830, 12, 60, 12))["error"], 0);
    ASSERT_EQ(server->PostJson("/score", ScoreBody(players[2], 1110, 13, 60, 6))["error"], 0);
    ASSERT_EQ(server->PostJson("/score", ScoreBody(players[3], 810, 30, 200, 6))["error"], 0);

    const json lb = server->Get(LeaderboardQuery(players[2]));
    ASSERT_EQ(lb["error"], 0) << lb.dump();
    // Flattens a board into tuples, so that one comparison covers name, id, rank, value and order.
    auto rows = [&](const char* name) {
        std::vector<std::tuple<std::string, std::string, int, double>> out;
        for (const auto& e : lb[name]["entries"]) out.emplace_back(e["player"], e["localId"], e["rank"], e["value"]);
        return out;
    };
    using Row = std::tuple<std::string, std::string, int, double>;
    // Equal values share a rank and the next one skips: 1, 1, 3. The id column is filled for the
    // caller alone.
    EXPECT_EQ(rows("scoreLB"), (std::vector<Row>{{players[0].Name, "", 1, 1830}, {players[1].Name, "", 1, 1830}, {players[2].Name, "lb-c", 3, 1110}}));
    // ties in account order: lb-c's account is older than lb-b's
    EXPECT_EQ(rows("timeLB"), (std::vector<Row>{{players[2].Name, "lb-c", 1, 60}, {players[1].Name, "", 1, 60}, {players[0].Name, "", 3, 90}}));
    EXPECT_EQ(rows("moveLB"), (std::vector<Row>{{players[0].Name, "", 1, 12}, {players[1].Name, "", 1, 12}, {players[2].Name, "lb-c", 3, 13}}));
    const std::string text = lb.dump();
    // A search through the whole reply also catches an id or token in a field that the rows above
    // do not look at.
    for (const auto& other : {players[0], players[1], players[3]}) {
        EXPECT_EQ(text.find(other.LocalId), std::string::npos);
        EXPECT_EQ(text.find(other.Token), std::string::npos);
    }
}

TEST_P(ServerApi, KillNineDuringAScoreBurstLosesNoAcknowledgedResult) {
    auto server = Start();
    const Player p = Signup(*server, "burst");
    // These three are shared by the sender threads and the main thread, hence atomic. The client
    // and the body are made inside each thread.
    std::atomic<int> acknowledged{0};
    std::atomic<bool> stop{false};
    std::atomic<int64_t> game{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([&] {
            httplib::Client client("127.0.0.1", server->Port());
            json body = ScoreBody(p, 1830, 12, 80, 12);
            while (!stop) {
                // Without a new moment for each result the server would take them for one game
                // sent again, and the count of games would stay at 1.
                body["scoreAt"] = 638400000000000000LL + ++game;  // each one a game of its own
                auto res = client.Post("/score", body.dump(), "application/json");
                // No answer means the server is gone or the connection broke. The thread ends
                // without counting this result, as nobody was told that it is stored.
                if (!res) break;
                // Counted after the reply has been read, so the number is never above what the
                // server has confirmed.
                if (json::parse(res->body, nullptr, false).value("error", 1) == 0) ++acknowledged;
            }
        });
    }
    // The kill should land in the middle of the traffic, so it waits for 200 confirmed results and
    // leaves the senders running.
    const bool burst = tilvo::engine::test::WaitUntil([&] { return acknowledged >= 200; }, std::chrono::seconds(60));
    server->Signal(SIGKILL);
    stop = true;
    // The joins come before the ASSERT: it returns from the test when it fails, and destroying a
    // thread that was not joined would end the whole program.
    for (auto& t : senders) t.join();
    ASSERT_TRUE(burst) << "only " << acknowledged << " scores were acknowledged before the deadline";

    auto again = Start();
    const json mine = again->Get("/mydata?" + Creds(p));
    ASSERT_EQ(mine["error"], 0) << mine.dump();
    ASSERT_EQ(mine["scores"].size(), 1u);
    // At least, not exactly: a result can be stored and the process killed before its answer is
    // out, so there may be more games than confirmations.
    EXPECT_GE(mine["scores"][0]["games"].get<int>(), acknowledged.load());
}

TEST_P(ServerApi, SigntermFinishesCleanlyAndKeepsQueuedEvents) {
    auto server = Start();
    for (int i = 0; i < 20; ++i) {
        // The reply to an event does not mean that it is written yet; it may still wait in the
        // queue when SIGTERM comes.
        ASSERT_EQ(server->PostJson("/event", {{"Time", 638400000000000000LL + i}, {"Name", "game_start"}, {"User", "u"}, {"Data", "boardId=a&x=1"}})["error"], 0);
    }
    // Signal waits for the end and returns the exit status, so the log and the database can be
    // read right after it.
    EXPECT_EQ(server->Signal(SIGTERM), 0);
    EXPECT_NE(Log().find("SERVER stopped; storage closed"), std::string::npos) << Log();
    if (GetParam() == "sqlite") {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((_dir.Path() / "tilvo.db").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM events", -1, &q, nullptr);
        ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
        // Twenty events were confirmed, so twenty rows must be there: the stop has to empty the
        // queue before storage is closed.
        EXPECT_EQ(sqlite3_column_int(q, 0), 20);
        sqlite3_finalize(q);
        sqlite3_close(db);
    }
}

// A request the server is reading when SIGTERM arrives gets its whole reply before the process ends.
TEST_P(ServerApi, SigtermLetsARequestInFlightFinish) {
    auto server = Start();
    const std::string body = R"({"Time":638400000000000000,"Name":"game_start","User":"u","Data":"boardId=a&x=1"})";
    RawConnection connection(server->Port());
    ASSERT_TRUE(connection.Connected());
    // "100 Continue" comes once the server has read the headers: from then on it is inside the request.
    ASSERT_TRUE(connection.Send("POST /event HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                "Expect: 100-continue\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 10)));
    // The headers promise the whole body but just its first ten bytes have gone out, so after this
    // interim reply the server is left waiting for the rest.
    ASSERT_NE(connection.ReadUntil("\r\n\r\n").find("HTTP/1.1 100 Continue"), std::string::npos);

    // Plain kill, because Signal would wait for the process to end, and it cannot end before the
    // body sent below has arrived.
    ASSERT_EQ(kill(server->Pid(), SIGTERM), 0);
    // The rest of the body goes out only once the server has stopped listening.
    ASSERT_TRUE(tilvo::engine::test::WaitUntil([&] { return !Listening(server->Port()); }, std::chrono::seconds(30)))
        << "the server still listens long after SIGTERM";
    // From here on a new connection would be refused, so the answer below can come only over the
    // connection opened earlier.
    ASSERT_TRUE(connection.Send(body.substr(10)));

    // An empty marker reads to the end of the connection. The text begins with the 100 Continue
    // from before, as ReadUntil returns everything received so far.
    const std::string reply = connection.ReadUntil("");
    // Finds the blank line that ends the interim reply, directly followed by the status line of
    // the real one. Skipping its four characters leaves the final response alone.
    const size_t head = reply.find("\r\n\r\nHTTP/1.1 ");
    ASSERT_NE(head, std::string::npos) << reply;
    const std::string response = reply.substr(head + 4);
    EXPECT_EQ(response.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << response;
    const size_t bodyStart = response.find("\r\n\r\n");
    ASSERT_NE(bodyStart, std::string::npos) << response;
    // Parsing without exceptions turns a cut-off body into a discarded value, which then fails the
    // comparison with the whole response in the message.
    const json parsed = json::parse(response.substr(bodyStart + 4), nullptr, false);
    EXPECT_EQ(parsed, json::parse(R"({"error":0,"message":"","code":""})")) << response;

    EXPECT_EQ(server->WaitForExit(std::chrono::seconds(60)), 0);
    EXPECT_NE(Log().find("SERVER stopped; storage closed"), std::string::npos) << Log();
}

// A device that never saw the answer sends the same result again; it counts once, and a game
// with the same numbers at another moment is a game of its own.
TEST_P(ServerApi, AResultSentAgainIsRecordedOnce) {
    auto server = Start();
    const Player p = Signup(*server, "resender");
    const json first = ScoreBody(p, 1830, 12, 80.5, 12);
    json later = first;
    // One unit later with the same numbers: enough to be another game.
    later["scoreAt"] = first["scoreAt"].get<int64_t>() + 1;
    // Four posts of two games. The copies must also be answered with success, or a device would go
    // on sending them.
    for (const json& body : {first, first, later, first}) EXPECT_EQ(server->PostJson("/score", body)["error"], 0) << body.dump();
    const json mine = server->Get("/mydata?" + Creds(p));
    ASSERT_EQ(mine["scores"].size(), 1u) << mine.dump();
    // The three posts of the first game count as one, the later game as the other.
    EXPECT_EQ(mine["scores"][0]["games"], 2);
}

// A database written before results were recorded once: its copies fold into one and the rest reads as before.
TEST(ServerMigrations, CopiesOfAResultStoredEarlierFoldIntoOne) {
    TempDir dir;
    const auto file = dir.Path() / "tilvo.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // A lambda without a result, so ASSERT can be used inside. A failure leaves the lambda and not
    // the test, which then goes on.
    auto exec = [&](const std::string& sql) { ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; };
    const auto steps = tilvo::server::Migrations::Steps(tilvo::server::Migrations::Dialect::Sqlite);
    // Builds the schema as it was after two steps. Together with the version 2 recorded below this
    // makes the server run the steps that follow, on a database that holds data.
    for (size_t i = 0; i < 2; ++i)
        for (const auto& sql : steps[i]) exec(sql);
    exec("CREATE TABLE schema_version (version BIGINT NOT NULL); INSERT INTO schema_version VALUES (2)");
    exec("INSERT INTO accounts VALUES (1, 'old-device', 'Old Player', '{}', 1, 1)");
    const std::string row = "1, 'tilvo.board.cube2x2', 'Unlimited', 'tilvo.theme.food', 1830, 12, 80.5, 12, 0, ";
    // The three rows differ in score_at and received_at alone: two share the moment 100 and are
    // copies of one result, the one at 200 is another game.
    for (const char* at : {"100, 5)", "100, 6)", "200, 7)"}) exec("INSERT INTO scores (account_id, board_id, mode, theme_id, score, moves, elapsed,"
                                                                   " match_streak, mismatch_streak, score_at, received_at) VALUES (" + row + at);
    exec("INSERT INTO bests VALUES (1, 'tilvo.board.cube2x2', 'Unlimited', 'tilvo.theme.food', 1830, 80.5, 12, 12, 3)");
    // Closed before the server starts, so that no second connection is open while it changes the
    // schema.
    sqlite3_close(db);

    ServerProcess server({"--db", "sqlite:" + file.string(), "--signup-rate", "0"}, dir.Path() / "server.log");
    // The old database has no token, so a signup with the known id is used to get one. "existing"
    // shows that the account came through the migration.
    const json again = server.PostJson("/signup", {{"localId", "old-device"}, {"environment", ""}});
    ASSERT_TRUE(again.value("existing", false)) << again.dump();
    const json mine = server.Get("/mydata?localId=old-device&authToken=" + again["token"].get<std::string>());
    ASSERT_EQ(mine["scores"].size(), 1u) << mine.dump();
    EXPECT_EQ(mine["scores"][0]["score"], 1830);
    // Waits for the server to end, so that its changes are complete when the file is opened again.
    EXPECT_EQ(server.Signal(SIGTERM), 0);

    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT score_at, received_at FROM scores ORDER BY id", -1, &q, nullptr);
    std::vector<std::pair<int, int>> kept;
    while (sqlite3_step(q) == SQLITE_ROW) kept.emplace_back(sqlite3_column_int(q, 0), sqlite3_column_int(q, 1));
    sqlite3_finalize(q);
    sqlite3_close(db);
    // Of the two copies at 100 the one received first, at 5, is kept; the one received at 6 is
    // gone.
    EXPECT_EQ(kept, (std::vector<std::pair<int, int>>{{100, 5}, {200, 7}}));
}

// Two instances behind one database: nothing one of them keeps is needed by the other.
TEST_P(ServerApi, TwoInstancesShareOnePostgresDatabase) {
    if (GetParam() != "postgresql") GTEST_SKIP() << "SQLite is one file for one instance";
    auto first = Start();
    // It runs beside the first server on the same database and writes to the same log file.
    auto second = Start();
    Player p = Signup(*first, "roaming");
    // The password was made by the first instance and is checked by the second. The token it
    // returns is then used on the first, so both directions are covered.
    const json signin = second->PostJson("/signin", {{"localId", p.LocalId}, {"password", p.Password}, {"environment", ""}, {"saveData", "{}"}});
    ASSERT_EQ(signin["error"], 0) << signin.dump();
    p.Token = signin["token"];
    ASSERT_EQ(second->PostJson("/score", ScoreBody(p, 1830, 12, 61.5, 12))["error"], 0);
    // Asked right after the second instance stored the result, so the first one must not answer
    // from an older leaderboard that it kept.
    const json lb = first->Get(LeaderboardQuery(p));
    ASSERT_EQ(lb["error"], 0) << lb.dump();
    ASSERT_EQ(lb["scoreLB"]["entries"].size(), 1u);
    EXPECT_EQ(lb["scoreLB"]["entries"][0]["localId"], "roaming");
    EXPECT_EQ(lb["scoreLB"]["entries"][0]["value"], 1830);
    EXPECT_EQ(lb["timeLB"]["entries"][0]["value"], 61.5);
}

// The database restarting under a running server: while it is away every call that needs it
// answers at once, and the service comes back by itself once the database does.
TEST_P(ServerApi, APostgresRestartAnswersUnavailableAtOnceAndServiceResumes) {
    if (GetParam() != "postgresql") GTEST_SKIP() << "SQLite is a file in the process";
    auto server = Start();
    Player p = Signup(*server, "restart-device");
    ASSERT_EQ(server->PostJson("/score", ScoreBody(p, 1830, 12, 80.5, 12))["error"], 0);

    // A failed call has no reply to read the code of.
    const auto code = [](const json& reply) { return reply.is_object() ? reply.value("code", "") : std::string("(no reply)"); };
    ASSERT_TRUE(_cluster->Stop());
    // The client gives up after 5 s, so a server that waits for the database fails here. Health
    // is what storage's last ping or call found: the next one, a fifth of a second later at most.
    json health;
    int status = 0;
    // WaitUntil gets a condition, a step to run between checks, and a deadline. The step stores
    // the latest status, and the condition looks at that.
    const bool reported = tilvo::engine::test::WaitUntil([&] { return status == 503; },
                                                         [&] {
                                                             health = server->Get("/health", &status);
                                                             // Skipped once the wanted status is there, so the
                                                             // pause costs time only while polling goes on.
                                                             if (status != 503) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                                         },
                                                         std::chrono::seconds(2));
    EXPECT_TRUE(reported) << status;
    EXPECT_EQ(code(health), "HEALTH-ESTORAGE") << Log();
    // A second game, refused while the database is away and sent again afterwards.
    json later = ScoreBody(p, 810, 18, 70, 6);
    later["scoreAt"] = later["scoreAt"].get<int64_t>() + 1;
    const std::pair<std::string, json> calls[] = {{"/score", later}, {"/signup", {{"localId", "restart-other"}, {"environment", ""}}}};
    for (const auto& [path, body] : calls) {
        int status = 0;
        EXPECT_EQ(code(server->PostJson(path, body, &status)), "SERVER-EUNAVAILABLE") << path << Log();
        // Here the HTTP status tells of the failure too, unlike refused input, which is answered
        // with 200.
        EXPECT_EQ(status, 503) << path;
    }
    EXPECT_EQ(code(server->Get("/mydata?" + Creds(p))), "SERVER-EUNAVAILABLE");
    // Events need no storage on the way in: queued, they are written once the database is back.
    EXPECT_EQ(server->PostJson("/event", {{"Time", 1}, {"Name", "app_start"}, {"User", "u"}, {"Data", ""}})["error"], 0);

    ASSERT_TRUE(_cluster->StartAgain());
    json mine;
    // The variable starts as null, for which code() gives "(no reply)", so the condition cannot
    // hold before a first answer has come. An empty code means success.
    const bool resumed = tilvo::engine::test::WaitUntil([&] { return code(mine) == ""; },
                                                        [&] {
                                                            std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                                            mine = server->Get("/mydata?" + Creds(p));
                                                        },
                                                        std::chrono::seconds(20));
    ASSERT_TRUE(resumed) << "no service 20 s after the database came back: " << mine.dump();
    EXPECT_EQ(server->Get("/health")["error"], 0);
    // The same body as during the outage. The count of 2 below shows that the refused attempt had
    // stored nothing and that this one is not taken for a copy.
    EXPECT_EQ(server->PostJson("/score", later)["error"], 0);
    EXPECT_EQ(server->Get("/mydata?" + Creds(p))["scores"][0]["games"], 2);
    // The queued event is written in the background, so its row may appear a little later than the
    // service itself.
    EXPECT_TRUE(tilvo::engine::test::WaitUntil([&] { return CountRows("events") == 1; }, std::chrono::seconds(10))) << CountRows("events");
}

// A NUL cannot be kept by PostgreSQL (it cut "\u0000" to an empty name): no string field takes one.
TEST_P(ServerApi, NulIsRefusedInEveryStringField) {
    auto server = Start();
    const Player p = Signup(*server, "nul-device");
    // Built by length: a literal "\0" would give an empty string and test nothing.
    const std::string nul(1, '\0');
    const std::pair<const char*, json> cases[] = {
        {"/event", {{"Time", 1}, {"Name", nul}, {"User", "u"}, {"Data", ""}}},
        {"/event", {{"Time", 1}, {"Name", "game_start"}, {"User", "u" + nul}, {"Data", ""}}},
        {"/event", {{"Time", 1}, {"Name", "game_start"}, {"User", "u"}, {"Data", "a=1" + nul + "&b=2"}}},
        {"/signup", {{"localId", "nul-2"}, {"version", nul}, {"environment", ""}}},
        {"/signin", {{"localId", p.LocalId}, {"password", p.Password + nul}, {"environment", ""}, {"saveData", ""}}},
        {"/save", {{"localId", p.LocalId}, {"platform", "Android" + nul}, {"authToken", p.Token}, {"saveData", "{}"}}},
    };
    // Each case puts the NUL into one field and leaves the others valid: first, last and in the
    // middle of the text.
    for (const auto& [path, body] : cases) EXPECT_EQ(server->PostJson(path, body).value("code", ""), "REQ-EFIELD") << path << " " << body.dump();
    // Events are written from a queue, so a count of 0 means something only after the server has
    // ended and emptied it.
    EXPECT_EQ(server->Signal(SIGTERM), 0);
    EXPECT_EQ(CountRows("events"), 0);
    EXPECT_EQ(CountRows("saves"), 0);
}

// Events and results beyond each account's bests are dropped once older than their retention;
// the bests stay as they were.
TEST_P(ServerApi, OldEventsAndResultsBeyondTheBestsAreDropped) {
    // Real time, because the server measures the age of a row against its own clock.
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // 100 days is past the 90 given to results below.
    const int64_t old = now - 100 * 24 * 3600;
    {
        auto store = tilvo::server::OpenStorage(_db, 1);
        bool created = false;
        const auto account = store->CreateAccount("retained-device", "Keeper", "{}", old, created);
        struct Row {
            int Score, Moves, Streak, Mismatches;
            double Elapsed;
            int64_t ReceivedAt;
        };
        // Together they give bests of 1830 points, 12 moves, streak 12 and 70 seconds. The first
        // row holds three of them and the second the time, so both outlive their age. The last two
        // rows differ in age, and in the time, so age alone decides between them.
        const Row rows[] = {
            {1830, 12, 12, 0, 80, old},  // best score and moves: kept
            {810, 18, 6, 1, 70, old},    // best time: kept
            {510, 23, 1, 1, 90, old},    // none of the bests, old: dropped
            {510, 23, 1, 1, 95, now},    // recent: kept
        };
        int64_t at = 638400000000000000LL;
        for (const Row& r : rows) {
            // The moment goes up by one for each row, so that none is taken for a copy of another.
            tilvo::server::ScoreEntry e{{BOARD, "Unlimited", THEME}, r.Score, r.Moves, r.Elapsed, r.Streak, r.Mismatches, ++at, r.ReceivedAt};
            ASSERT_TRUE(store->AddScore(account.Id, e));
        }
        // The first event is 40 days old, past the limit of 30, and the second is new, so one of
        // the two must remain.
        store->AddEvents({{1, "app_start", "u", "", now - 40 * 24 * 3600}, {2, "app_start", "u", "", now}});
    }
    // Shows that all four results were stored, so the drop to three later is the server's work.
    ASSERT_EQ(CountRows("scores"), 4);
    auto server = Start({"--event-retention-days", "30", "--score-retention-days", "90"});
    // The clean-up runs in the background, so both counts are polled. They are 1 event and 3
    // results once it has finished.
    const bool dropped = tilvo::engine::test::WaitUntil([&] { return CountRows("events") == 1 && CountRows("scores") == 3; }, std::chrono::seconds(10));
    EXPECT_TRUE(dropped) << CountRows("events") << " events, " << CountRows("scores") << " results";
    const json again = server->PostJson("/signup", {{"localId", "retained-device"}, {"environment", ""}});
    const json mine = server->Get("/mydata?localId=retained-device&authToken=" + again.value("token", ""));
    ASSERT_EQ(mine["scores"].size(), 1u) << mine.dump();
    // The count stays at 4 although one result is gone: bests and counts are kept apart from the
    // single results and are not worked out again from the rows that remain.
    const json expected = {{"boardId", BOARD}, {"gamemode", "Unlimited"}, {"themeId", THEME}, {"score", 1830},
                           {"moves", 12},      {"score_time", 70},        {"match_streak", 12}, {"games", 4}};
    EXPECT_EQ(mine["scores"][0], expected);
}

// The parameter is also the suffix of the test's name, so a filter can pick one engine.
INSTANTIATE_TEST_SUITE_P(Engines, ServerApi, ::testing::Values("sqlite", "postgresql"), [](const auto& info) { return info.param; });

// Behaviour that does not depend on the engine runs on SQLite only.
class ServerOps : public ::testing::Test {
protected:
    std::unique_ptr<ServerProcess> Start(std::vector<std::string> args) {
        // Unlike ServerApi::Start this leaves the limits at their defaults, so a test that signs
        // up a lot has to pass --signup-rate itself.
        args.insert(args.end(), {"--db", "sqlite:" + (_dir.Path() / "tilvo.db").string()});
        return std::make_unique<ServerProcess>(args, _dir.Path() / "server.log");
    }
    TempDir _dir;
};

TEST_F(ServerOps, AMissingOrEmptyContentFolderIsWarnedAboutAtStartUp) {
    struct Case {
        const char* name;
        std::string content;
        std::string warning;  // empty: none
    };
    const std::filesystem::path missing = _dir.Path() / "missing", empty = _dir.Path() / "empty";
    std::filesystem::create_directories(empty);
    // One case for each way of having no themes, and the built content as the counter-check that a
    // good folder gives no warning.
    const std::vector<Case> cases = {
        {"missing", missing.string(), "[warning] SERVER content folder " + missing.string() + " is missing: no themes or asset groups are served"},
        {"empty", empty.string(), "[warning] SERVER content folder " + empty.string() + " lists no themes"},
        {"the built content", ContentDir(), ""},
    };
    for (const Case& c : cases) {
        const auto log = _dir.Path() / (std::string(c.name) + ".log");
        {
            // The server lives in its own block, so it has ended before the log is read and before
            // the next case opens the same database.
            ServerProcess server({"--db", "sqlite:" + (_dir.Path() / "tilvo.db").string(), "--content", c.content}, log);
            EXPECT_EQ(server.Get("/health").value("error", -1), 0) << c.name << ": it serves all the same";
        }
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (c.warning.empty()) {
            EXPECT_EQ(text.find("[warning] SERVER content folder"), std::string::npos) << c.name << "\n" << text;
        } else {
            // The line end is part of the search, so text added after the warning would be
            // noticed.
            EXPECT_NE(text.find(c.warning + "\n"), std::string::npos) << c.name << "\n" << text;
        }
    }
}

TEST_F(ServerOps, SignupsAndEventsAreRateLimitedPerClient) {
    auto server = Start({"--signup-rate", "3", "--event-rate", "5"});
    // Three different ids use up the three signups and a fourth id is refused, so the count
    // belongs to the client and not to the id.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(server->PostJson("/signup", {{"localId", "rl-" + std::to_string(i)}, {"environment", ""}})["error"], 0);
    EXPECT_EQ(server->PostJson("/signup", {{"localId", "rl-x"}, {"environment", ""}})["code"], "RATE-ELIMIT");
    const json event = {{"Time", 1}, {"Name", "app_start"}, {"User", "u"}, {"Data", ""}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(server->PostJson("/event", event)["error"], 0);
    EXPECT_EQ(server->PostJson("/event", event)["code"], "RATE-ELIMIT");
}

// Guessing passwords costs the guesser's address: after a few failures it waits before its next
// check, and sign-ins are limited per address. Nobody else waits for it: failing a player's local
// id from elsewhere never keeps their correct password out, and a correct sign-in clears the
// failures of its address. Players are told apart by X-Forwarded-For from a trusted proxy.
TEST_F(ServerOps, FailedSigninsBackOffTheirAddressAndNeverLockAPlayerOut) {
    {
        // The limit per minute is set far above what the test sends, so a refusal comes from the
        // back-off alone. The test itself connects from loopback, which must be the trusted proxy
        // for X-Forwarded-For to count.
        auto server = Start({"--signup-rate", "0", "--signin-rate", "1000", "--trusted-proxy", "127.0.0.1"});
        const json victim = server->PostJson("/signup", {{"localId", "targeted-device"}, {"environment", ""}});
        // Signs in as if from the given address and returns the code: empty for success, "?" for a
        // reply without a code.
        auto signin = [&](const char* from, const std::string& password) {
            httplib::Client client("127.0.0.1", server->Port());
            const json body = {{"localId", "targeted-device"}, {"password", password}, {"environment", ""}, {"saveData", ""}};
            const auto res = client.Post("/signin", httplib::Headers{{"X-Forwarded-For", from}}, body.dump(), "application/json");
            return res ? json::parse(res->body, nullptr, false).value("code", "?") : std::string("(no reply)");
        };
        // Attackers fail the player's id over and over from a few addresses; the player signs in
        // between, every time.
        for (int round = 0; round < 5; ++round) {
            const std::string attacker = "198.51.100." + std::to_string(round + 1);
            // Six failures from each of five addresses. That is 30 against one account, yet no
            // address has more than ten, so each is still checked.
            for (int i = 0; i < 6; ++i) EXPECT_EQ(signin(attacker.c_str(), "wrong.password"), "SIGNIN-EINVALID") << round << " " << i;
            EXPECT_EQ(signin("203.0.113.5", victim["password"]), "") << "round " << round;
        }
        // The first address has six failures from round 0, so these five bring it to eleven. Its
        // next attempt must wait.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(signin("198.51.100.1", "wrong.password"), "SIGNIN-EINVALID");
        EXPECT_EQ(signin("198.51.100.1", "wrong.password"), "RATE-ELIMIT") << "the attacker's address waits after its eleventh failure";
        // Even the right password is refused while the address waits; otherwise the answer would
        // still tell which guess was right.
        EXPECT_EQ(signin("198.51.100.1", victim["password"]), "RATE-ELIMIT") << "a waiting address is not checked at all";
        EXPECT_EQ(signin("203.0.113.5", victim["password"]), "");
        // A success clears its address's failures: the eleventh failure after it costs no wait.
        for (int i = 0; i < 11; ++i) EXPECT_EQ(signin("192.0.2.8", "wrong.password"), "SIGNIN-EINVALID") << i;
        // A little over a second, by which time the wait after the eleventh failure must be over.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        EXPECT_EQ(signin("192.0.2.8", victim["password"]), "");
        // Without the clearing these would be failures twelve and up, and the address would be
        // waiting again after the first of them.
        for (int i = 0; i < 10; ++i) EXPECT_EQ(signin("192.0.2.8", "wrong.password"), "SIGNIN-EINVALID") << "after the success " << i;
        EXPECT_EQ(signin("192.0.2.8", victim["password"]), "") << "ten failures after a success are free again";
    }
    // The block above has ended the first server, so this one can take over the database. Here no
    // proxy is trusted and all attempts count for one address.
    auto server = Start({"--signup-rate", "0", "--signin-rate", "3"});
    std::map<std::string, std::string> passwords;
    for (const char* id : {"limited-a", "limited-b"}) passwords[id] = server->PostJson("/signup", {{"localId", id}, {"environment", ""}})["password"];
    // The passwords are right in each attempt. Three sign-ins over two accounts use up the
    // address's allowance, so the fourth is refused although its account had signed in just once.
    const std::pair<const char*, const char*> attempts[] = {
        {"limited-a", ""}, {"limited-a", ""}, {"limited-b", ""}, {"limited-b", "RATE-ELIMIT"},  // the address's three a minute
    };
    for (const auto& [id, code] : attempts) {
        EXPECT_EQ(server->PostJson("/signin", {{"localId", id}, {"password", passwords[id]}, {"environment", ""}, {"saveData", ""}}).value("code", ""), code)
            << id;
    }
}

// One account cannot fill storage with results: a few a minute, and one sent again is not counted.
TEST_F(ServerOps, ResultsAreLimitedPerAccountAndAResultSentAgainIsNotCounted) {
    auto server = Start({"--signup-rate", "0", "--score-rate", "3"});
    auto signup = [&](const char* id) {
        const json reply = server->PostJson("/signup", {{"localId", id}, {"environment", ""}});
        return Player{id, reply["password"], reply["token"], reply["name"]};
    };
    const Player p = signup("busy-device");
    // Equal numbers for `game` give the same result again, different ones a new game.
    auto result = [&](const Player& who, int64_t game) {
        json body = ScoreBody(who, 1830, 12, 80.5, 12);
        body["scoreAt"] = body["scoreAt"].get<int64_t>() + game;
        return server->PostJson("/score", body).value("code", "");
    };
    // Once the allowance is used up, a result stored already is still answered as stored.
    const std::pair<int64_t, const char*> sent[] = {{1, ""}, {1, ""}, {1, ""}, {2, ""}, {3, ""}, {4, "RATE-ELIMIT"}, {2, ""}, {5, "RATE-ELIMIT"}};
    // With three a minute, games 1, 2 and 3 use up the allowance and the two repeats of 1 cost
    // nothing. Game 4 is refused, the repeat of 2 is still answered as stored, and 5 is refused
    // again.
    for (const auto& [game, code] : sent) EXPECT_EQ(result(p, game), code) << game;
    // The other account is served at once: the allowance belongs to the account, not to the
    // address both share.
    EXPECT_EQ(result(signup("calm-device"), 1), "");
    // Eight posts, three games: neither copies nor refused results are counted.
    EXPECT_EQ(server->Get("/mydata?localId=busy-device&authToken=" + p.Token)["scores"][0]["games"], 3);
}

TEST_F(ServerOps, LogsMaskLocalIdsAndTheDatabaseAndLogsAreTheOwnersOnly) {
    const auto logFile = _dir.Path() / "access.log";
    auto server = Start({"--access-log", logFile.string()});
    const std::string id = "3f2a9c41-7b1e-4d2a-9f00-5c1d2e3f4a5b";
    const json signup = server->PostJson("/signup", {{"localId", id}, {"environment", ""}});
    ASSERT_EQ(server->Get("/mydata?localId=" + id + "&version=1&authToken=" + signup["token"].get<std::string>())["error"], 0);
    ASSERT_EQ(server->PostJson("/event", {{"Time", 1}, {"Name", "app_start"}, {"User", id}, {"Data", ""}})["error"], 0);
    const auto db = _dir.Path() / "tilvo.db";
    // Checked while the server runs, because SQLite removes the -wal file when the last connection
    // closes.
    for (const std::filesystem::path& file : {logFile, db, std::filesystem::path(db.string() + "-wal")}) {
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        const auto perms = std::filesystem::status(file).permissions();
        // No bit for group or others may be set; what the owner may do is left open.
        EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all), std::filesystem::perms::none) << file;
    }
    EXPECT_EQ(server->Signal(SIGTERM), 0);
    std::ifstream in(logFile);
    std::stringstream text;
    text << in.rdbuf();
    // The first four characters stay, so that lines of one device can be matched, and the
    // parameters that are no secret remain readable.
    EXPECT_NE(text.str().find("localId=3f2a********&version=1"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find(id), std::string::npos) << text.str();
    std::ifstream process(_dir.Path() / "server.log");
    std::stringstream lines;
    lines << process.rdbuf();
    // The event above had the full id as its user, so this also covers what the process log says
    // about events.
    EXPECT_EQ(lines.str().find(id), std::string::npos) << lines.str();
}

TEST_F(ServerOps, ContentPathsCannotLeaveTheContentFolder) {
    // A copy of the content folder with a link that points outside it.
    const auto content = _dir.Path() / "content";
    // Copied because the links and the secret must not be put into the content that other tests
    // use.
    std::filesystem::copy(ContentDir(), content, std::filesystem::copy_options::recursive);
    std::ofstream(_dir.Path() / "secret.txt") << "secret";
    std::filesystem::create_symlink(_dir.Path() / "secret.txt", content / "images" / "link.png");
    // Groups are served by their own route, so a link is placed there as well as among the images.
    std::filesystem::create_symlink(_dir.Path() / "secret.txt", content / "groups" / "extra" / "link.png");
    auto server = Start({"--content", content.string()});
    const char* hostile[] = {
        "/downloads/../secret.txt",        "/downloads/%2e%2e/secret.txt", "/downloads/images/%2e%2e/%2e%2e/secret.txt",
        "/downloads/images/link.png",      "/downloads//etc/passwd",       "/downloads/%2Fetc%2Fpasswd",
        "/downloads/.hidden",              "/downloads/images",            "/groups/..",
        "/groups/%2e%2e",                  "/groups/extra/link.png",       "/groups/extra/%2e%2e/%2e%2e/secret.txt",
        "/groups/%2e%2e/secret.txt",       "/groups/extra//etc/passwd",
    };
    for (const char* path : hostile) {
        auto res = server->Raw(path);
        ASSERT_TRUE(res) << path;
        EXPECT_NE(res->status, 200) << path;
        EXPECT_EQ(res->body.find("secret"), std::string::npos) << path;
    }
    // The counter-check: a server that refused every path would pass the loop above, so an
    // ordinary file and a group have to be served.
    auto ok = server->Raw("/downloads/images/pixel.png");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    const json group = server->Get("/groups/extra");
    ASSERT_EQ(group["label"], "extra");
    EXPECT_FALSE(group["files"].empty());
}

namespace {
// Reads a whole file byte for byte. A file that cannot be opened gives an empty string and no
// error, so a wrong path shows up as a failed comparison.
std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the content tool does after a change: the manifest lists the group's files as they are now,
// and `added` among them.
void Republish(const std::filesystem::path& group, const std::vector<std::string>& added = {},
               const std::function<void(nlohmann::ordered_json&)>& edit = {}) {
    // ordered_json keeps the fields in the order the file has them; plain json would sort them.
    auto manifest = nlohmann::ordered_json::parse(Slurp(group / "manifest.json"));
    // Added before the loop, so that it fills in the size and hash of the new entries too. The
    // files must already be on disk.
    for (const std::string& path : added) manifest["files"].push_back({{"path", path}});
    for (auto& file : manifest["files"]) {
        const std::string bytes = Slurp(group / file["path"].get<std::string>());
        file["size"] = bytes.size();
        file["sha256"] = tilvo::server::Crypto::Sha256Hex(bytes);
    }
    // Runs last, so what it changes is not overwritten by the loop.
    if (edit) edit(manifest);
    std::ofstream(group / "manifest.json", std::ios::binary | std::ios::trunc) << manifest.dump(2) << "\n";
}
}  // namespace

// The content the build ships (`make run` serves it) passes the game's own checks: every group in
// it is served byte for byte as the content tool wrote its manifest, without a warning.
TEST_F(ServerOps, TheShippedContentPassesTheGamesChecksAndEveryGroupIsServed) {
    auto server = Start({});
    int groups = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(ContentDir()) / "groups")) {
        // A folder without a manifest is no group and is not served as one, so there is nothing to
        // compare.
        if (!std::filesystem::exists(entry.path() / "manifest.json")) continue;
        const auto reply = server->Raw("/groups/" + entry.path().filename().string());
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200) << entry.path();
        EXPECT_EQ(reply->body, Slurp(entry.path() / "manifest.json"));  // as written, not made anew
        ++groups;
    }
    // Keeps the test from passing because the loop found few folders or none.
    EXPECT_GE(groups, 3);
    // Warnings about groups start with "CONTENT ", so one that differs from its manifest would
    // show up here although it was served.
    EXPECT_EQ(Slurp(_dir.Path() / "server.log").find("CONTENT "), std::string::npos) << Slurp(_dir.Path() / "server.log");
}

// A file in a group's folder that its manifest does not list never reaches a game, which fetches and
// reads only listed files: the server starts, says so, and does not serve it as part of the group.
TEST_F(ServerOps, AFileTheManifestDoesNotListIsNotServedAndAFolderWithoutOneIsNoGroup) {
    const auto content = _dir.Path() / "content";
    std::filesystem::copy(ContentDir(), content, std::filesystem::copy_options::recursive);
    // Written without Republish, so the manifest does not know the file.
    std::ofstream(content / "groups" / "extra" / "Flags" / "notes.txt") << "left behind";
    std::filesystem::create_directories(content / "groups" / "nature");
    // An index alone does not make a group: this folder has no manifest.json and must answer 404,
    // yet it must not stop the start.
    std::ofstream(content / "groups" / "nature" / "index.json") << R"({"label": "nature", "assets": []})";
    auto server = Start({"--content", content.string()});

    EXPECT_EQ(server->Raw("/groups/extra")->status, 200);
    EXPECT_EQ(server->Raw("/groups/extra/Flags/00.png")->status, 200);
    EXPECT_EQ(server->Raw("/groups/extra/Flags/notes.txt")->status, 404);
    EXPECT_EQ(server->Raw("/groups/nature")->status, 404);
    EXPECT_NE(Slurp(_dir.Path() / "server.log").find("CONTENT Group extra: Flags/notes.txt is not in its manifest; not served"), std::string::npos);
}

// The server reads its groups with the game's own reader and does not start with one the game
// would refuse: one line names the group, the file and the reason, and the exit status is not 0.
TEST_F(ServerOps, AGroupTheGameWouldRefuseKeepsTheServerFromStarting) {
    namespace fs = std::filesystem;
    // The limit concerns the path as a whole. Its two long parts are 150 and 144 characters, short
    // enough for common file systems to create, and the whole is 6 + 150 + 1 + 140 + 4 = 301.
    const std::string longPath = "Flags/" + std::string(150, 'a') + "/" + std::string(140, 'b') + ".png";
    struct Case {
        const char* kind;
        std::function<void(const fs::path& group)> breakIt;
        std::string reason;
    };
    // Each case breaks one thing in a good copy and is expected to be refused for just that
    // reason. Republish brings sizes and hashes up to date where the change should get past the
    // comparison with the manifest; the changed index and the missing picture leave it out, as the
    // mismatch is their point.
    const Case cases[] = {
        {"a path of 300 characters",
         [&](const fs::path& group) {
             fs::create_directories((group / longPath).parent_path());
             fs::copy_file(group / "Flags" / "00.png", group / longPath);
             Republish(group, {longPath});
         },
         "path leaves the group folder or is no picture or manifest: " + longPath},
        {"a program",
         [](const fs::path& group) {
             std::ofstream(group / "Flags" / "setup.exe") << "MZ";
             Republish(group, {"Flags/setup.exe"});
         },
         "path leaves the group folder or is no picture or manifest: Flags/setup.exe"},
        {"a file changed behind its manifest", [](const fs::path& group) { std::ofstream(group / "index.json", std::ios::app) << " "; },
         "size mismatch for index.json"},
        {"a picture missing", [](const fs::path& group) { fs::remove(group / "Flags" / "01.png"); }, "missing Flags/01.png"},
        {"a picture beyond 2048 pixels",
         [](const fs::path& group) {
             std::string png = Slurp(group / "Flags" / "00.png");
             // In a PNG the width and height are two big-endian 32-bit numbers at offset 16, after
             // the signature and the head of the first chunk. 00 00 10 00 is 4096. The rest of the
             // picture is left as it was, so the header's numbers must be enough for the refusal.
             png.replace(16, 8, std::string("\0\0\x10\0\0\0\x10\0", 8));  // the header says 4096 x 4096
             std::ofstream(group / "Flags" / "00.png", std::ios::binary | std::ios::trunc) << png;
             Republish(group);
         },
         "Flags/00.png: picture of 4096x4096 beyond 2048 pixels"},
        {"a theme naming a picture the manifest does not list",
         [](const fs::path& group) {
             auto theme = nlohmann::ordered_json::parse(Slurp(group / "Flags" / "theme.json"));
             theme["pictures"].push_back("99.png");
             std::ofstream(group / "Flags" / "theme.json", std::ios::trunc) << theme.dump(2);
             Republish(group);
         },
         "a file the manifest does not list: Flags/99.png"},
        {"a manifest beyond 256 KiB",
         [](const fs::path& group) { Republish(group, {}, [](nlohmann::ordered_json& m) { m["padding"] = std::string(300000, ' '); }); },
         "manifest larger than 262144 bytes"},
        {"another group's manifest",
         [](const fs::path& group) { Republish(group, {}, [](nlohmann::ordered_json& m) { m["label"] = "world"; }); },
         "manifest of another group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A new folder for each case, since a broken copy would carry its fault into the next one.
        TempDir dir;
        const auto content = dir.Path() / "content";
        fs::copy(ContentDir(), content, fs::copy_options::recursive);
        c.breakIt(content / "groups" / "extra");
        const auto log = dir.Path() / "server.log";
        EXPECT_EQ(ServerProcess::RefusedStart({"--db", "sqlite:" + (dir.Path() / "tilvo.db").string(), "--content", content.string()}, log), 1);
        // The line must name the group as well as the reason, so that whoever runs the server
        // knows what to publish again.
        EXPECT_NE(Slurp(log).find("SERVER cannot start: group extra would be refused by the game: " + c.reason), std::string::npos) << Slurp(log);
    }
}

// Two themes of one id would make results and leaderboards of one theme two: the server does not
// start with such a list, and says which id.
TEST_F(ServerOps, AThemeIdListedTwiceKeepsTheServerFromStarting) {
    namespace fs = std::filesystem;
    const auto content = _dir.Path() / "content";
    fs::copy(ContentDir(), content, fs::copy_options::recursive);
    json themes = json::parse(std::ifstream(content / "themes.json"));
    // Needed before index 1 is used below: indexing past the end of a JSON array is not checked
    // for a const value and would grow a changeable one.
    ASSERT_GE(themes["themes"].size(), 2u);
    const std::string id = themes["themes"][0]["themeId"];
    // The other fields of the second theme stay as they were, so the repeated id is the one thing
    // wrong with the list.
    themes["themes"][1]["themeId"] = id;
    std::ofstream(content / "themes.json", std::ios::trunc) << themes.dump();
    const auto log = _dir.Path() / "refused.log";
    EXPECT_EQ(ServerProcess::RefusedStart({"--db", "sqlite:" + (_dir.Path() / "tilvo.db").string(), "--content", content.string()}, log), 1);
    EXPECT_NE(Slurp(log).find("SERVER cannot start: themes.json: bad or repeated theme " + id), std::string::npos) << Slurp(log);
}

TEST_F(ServerOps, AGroupsManifestAndFilesCarryETagsSoAnUnchangedOneCostsOneSmallAnswer) {
    auto server = Start({});
    httplib::Client http("127.0.0.1", server->Port());
    const auto manifest = http.Get("/groups/extra");
    ASSERT_TRUE(manifest);
    ASSERT_EQ(manifest->status, 200);
    // The tag is 64 hexadecimal digits and two quotation marks, which makes the 66 characters
    // asserted below.
    const std::string etag = manifest->get_header_value("ETag");
    ASSERT_EQ(etag.size(), 66u);  // a quoted SHA-256
    const json files = json::parse(manifest->body)["files"];
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        const auto got = http.Get("/groups/extra/" + file["path"].get<std::string>());
        ASSERT_TRUE(got);
        ASSERT_EQ(got->status, 200) << file["path"];
        EXPECT_EQ(got->body.size(), file["size"].get<size_t>());
        // A file's tag is the hash from the manifest in quotes, so a game that has the manifest
        // can tell the tag without fetching the file first.
        EXPECT_EQ(got->get_header_value("ETag"), "\"" + file["sha256"].get<std::string>() + "\"");
    }
    const auto unchanged = http.Get("/groups/extra", {{"If-None-Match", etag}});
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->status, 304);
    EXPECT_TRUE(unchanged->body.empty());
    const std::string first = files[0]["path"];
    // The condition is built from the manifest alone, as a game would do that has the file
    // already.
    const auto file = http.Get("/groups/extra/" + first, {{"If-None-Match", "\"" + files[0]["sha256"].get<std::string>() + "\""}});
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 304);
    // If-None-Match as RFC 9110 reads it: weak comparison, lists, and "*" for any version.
    const std::pair<std::string, int> conditions[] = {
        {"\"0\"", 200}, {"W/" + etag, 304}, {"\"0\", " + etag, 304}, {"\"0\",W/" + etag + " ", 304}, {"*", 304}, {"\"0\", \"1\"", 200}};
    // The first and last conditions hold only foreign tags and get the full answer. The others
    // contain the current tag, plain or weak, with or without a space after the comma, or are "*".
    for (const auto& [condition, status] : conditions) {
        const auto answer = http.Get("/groups/extra", {{"If-None-Match", condition}});
        ASSERT_TRUE(answer) << condition;
        EXPECT_EQ(answer->status, status) << condition;
    }
    EXPECT_EQ(http.Get("/groups/nowhere")->status, 404);

    // The theme list is the groups' own: every theme with its name, description, thumbnail and label.
    const json themes = server->Get("/themes?")["themes"];
    ASSERT_FALSE(themes.empty());
    // The order counts here: a theme of the built-in group comes first.
    EXPECT_EQ(themes[0]["label"], "builtin");
    bool extra = false;
    for (const auto& t : themes) {
        EXPECT_FALSE(t["name"].get<std::string>().empty());
        EXPECT_FALSE(t["description"].get<std::string>().empty());
        EXPECT_GT(t["pictureCount"].get<int>(), 0);
        const std::string thumb = t["thumbnail"];
        // Fetches each thumbnail by the URL the list gave, so a theme with a dead picture link
        // fails.
        const auto picture = http.Get(thumb.substr(thumb.find("/downloads/")));
        ASSERT_TRUE(picture) << thumb;
        EXPECT_EQ(picture->status, 200) << thumb;
        extra = extra || t["label"] == "extra";
    }
    EXPECT_TRUE(extra);
}

// File names with spaces and letters beyond ASCII: URLs the server makes carry them percent-encoded,
// and the server finds the file by such a URL.
TEST_F(ServerOps, FileUrlsArePercentEncodedAndServed) {
    namespace fs = std::filesystem;
    const auto content = _dir.Path() / "content";
    fs::copy(ContentDir(), content, fs::copy_options::recursive);
    const std::string name = "my food \xC3\xA9.png";  // "é" in UTF-8
    // The bytes are those of a real picture, so the group below passes the checks at the start and
    // the name is the only unusual thing.
    fs::copy_file(content / "thumbnails" / "food.png", content / "thumbnails" / name);
    json themes = json::parse(std::ifstream(content / "themes.json"));
    themes["themes"][0]["thumbnail"] = "thumbnails/" + name;
    std::ofstream(content / "themes.json", std::ios::trunc) << themes.dump();
    // A published group holding that file.
    const auto group = content / "groups" / "spaced";
    fs::create_directories(group / "my theme");
    std::ifstream in(content / "thumbnails" / name, std::ios::binary);
    const std::string picture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::map<std::string, std::string> files{{"index.json", R"({"label": "spaced", "assets": []})"}, {"my theme/" + name, picture}};
    json manifest = {{"label", "spaced"}, {"themes", json::array()}, {"files", json::array()}};
    for (const auto& [path, bytes] : files) {
        std::ofstream(group / path, std::ios::binary) << bytes;
        // The group is new, so its manifest is written here with the real sizes and hashes; a
        // wrong one would keep the server from starting.
        manifest["files"].push_back({{"path", path}, {"size", bytes.size()}, {"sha256", tilvo::server::Crypto::Sha256Hex(bytes)}});
    }
    std::ofstream(group / "manifest.json") << manifest.dump();
    auto server = Start({"--content", content.string()});

    const std::string thumb = server->Get("/themes?")["themes"][0]["thumbnail"];
    // A space becomes %20 and the letter's two UTF-8 bytes become %C3 and %A9.
    const std::string encoded = "my%20food%20%C3%A9.png";
    EXPECT_EQ(thumb, "http://127.0.0.1:" + std::to_string(server->Port()) + "/downloads/thumbnails/" + encoded);
    // A raw connection sends the path exactly as written here, so the result does not depend on
    // how a client library encodes it.
    RawConnection connection(server->Port());
    ASSERT_TRUE(connection.Send("GET /groups/spaced/my%20theme/" + encoded + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    const std::string reply = connection.ReadUntil("");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    // The picture must follow the blank line directly and end the reply, which compares the body
    // byte for byte without parsing the headers.
    EXPECT_TRUE(reply.ends_with("\r\n\r\n" + picture)) << reply.substr(0, 200);
    RawConnection thumbnail(server->Port());
    ASSERT_TRUE(thumbnail.Send("GET " + thumb.substr(thumb.find("/downloads/")) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(thumbnail.ReadUntil("").rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
}

TEST_F(ServerOps, ConfigHealthAndUnavailableLinks) {
    // The public URL is given with a slash at the end. The endpoints below are expected without a
    // doubled one.
    auto server = Start({"--public-url", "https://api.example.test/", "--remote-config", R"({"default.theme":"tilvo.theme.animals"})"});
    const json config = server->Get("/config");
    ASSERT_EQ(config["error"], 0);
    const json& c = config["settings"];
    // The value from --remote-config must appear beside the settings the server makes itself.
    EXPECT_EQ(c["default.theme"], "tilvo.theme.animals");
    EXPECT_EQ(c["feature.internal_backend.endpoint"], "https://api.example.test");
    EXPECT_EQ(c["feature.internal_analytics.endpoint"], "https://api.example.test/downloads/images/pixel.png");
    for (const char* key : {"3p.playfab", "3p.engine_analytics", "feature.internal_analytics", "feature.internal_backend"}) EXPECT_TRUE(c[key].is_boolean()) << key;
    const json health = server->Get("/health");
    EXPECT_EQ(health["error"], 0);
    EXPECT_EQ(health["engine"], "sqlite");
    for (const char* path : {"/fblink", "/glink", "/alink"}) {
        // Sent without a token: the links are answered as unavailable before anyone is asked for
        // credentials.
        EXPECT_EQ(server->PostJson(path, {{"localId", "x"}, {"merge", false}})["code"], "LINK-UNAVAILABLE") << path;
    }
    int status = 0;
    EXPECT_EQ(server->Get("/no-such-path", &status)["code"], "REQ-ENOTFOUND");
    EXPECT_EQ(status, 404);
}

TEST_F(ServerOps, AccessLogMasksCredentialsAndSavesKeepAShortHistory) {
    const auto logFile = _dir.Path() / "access.log";
    auto server = Start({"--access-log", logFile.string(), "--save-history", "3"});
    const json signup = server->PostJson("/signup", {{"localId", "logged"}, {"environment", ""}});
    const std::string token = signup["token"];
    ASSERT_EQ(server->Get("/mydata?localId=logged&version=1&authToken=" + token)["error"], 0);
    // Keys spelt in escapes are read as the handlers read them, and masked as such.
    const std::string longId = "9d8c7b6a-5e4f-4a3b-8c2d-1e0f9a8b7c6d";
    // %6c is "l" and %61 is "a", so the names decode to localId and authToken. The token gets an
    // "x" appended but still contains the real one, so the search for it below would find it if
    // this line were not masked.
    server->Get("/mydata?%6cocalId=" + longId + "&%61uthToken=" + token + "x");
    // Five saves with a history of three: numbers 0 and 1 must go.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(server->PostJson("/save", {{"localId", "logged"}, {"authToken", token}, {"saveData", "{\"n\":" + std::to_string(i) + "}"}})["error"], 0);
    }
    EXPECT_EQ(server->Signal(SIGTERM), 0);
    std::ifstream in(logFile);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"path\":\"/mydata\""), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("authToken=********"), std::string::npos) << text.str();
    // Covers both requests that carried the token in their URL, and the saves that carried it in
    // the body.
    EXPECT_EQ(text.str().find(token), std::string::npos);
    EXPECT_EQ(text.str().find(longId), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("localId=9d8c****"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find(signup["password"].get<std::string>()), std::string::npos);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((_dir.Path() / "tilvo.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT data FROM saves ORDER BY id", -1, &q, nullptr);
    std::vector<std::string> saves;
    while (sqlite3_step(q) == SQLITE_ROW) saves.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    sqlite3_finalize(q);
    // Nothing stored holds the password or token in the clear.
    sqlite3_prepare_v2(db, "SELECT (SELECT COUNT(*) FROM credentials WHERE hash LIKE '$argon2id$%'), (SELECT COUNT(*) FROM tokens WHERE hash = ?1)",
                       -1, &q, nullptr);
    // The statement returns two counts: credentials stored as Argon2id hashes, and tokens stored
    // exactly as the client knows them. SQLITE_TRANSIENT makes SQLite take its own copy of the
    // text.
    sqlite3_bind_text(q, 1, token.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(q, 0), 1);
    // Zero rows equal to the token means that what is stored is something else than the token
    // itself.
    EXPECT_EQ(sqlite3_column_int(q, 1), 0);
    sqlite3_finalize(q);
    sqlite3_close(db);
    // The three newest are left, oldest first as the query orders them by id.
    EXPECT_EQ(saves, (std::vector<std::string>{"{\"n\":2}", "{\"n\":3}", "{\"n\":4}"}));
}

TEST_F(ServerOps, ServesHttpsWithTheGivenCertificate) {
    const auto cert = _dir.Path() / "cert.pem";
    const auto key = _dir.Path() / "key.pem";
    // Makes a self-signed certificate for one day. -nodes leaves the key without a passphrase,
    // which nobody could type in when the server starts.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " + key.string() + " -out " +
                             cert.string() + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) TILVO_SKIP_OR_FAIL_MISSING("openssl, to make a test certificate");
    auto server = Start({"--cert", cert.string(), "--key", key.string()});
    httplib::SSLClient client("127.0.0.1", server->Port());
    // No authority has signed this certificate, so the client would refuse it; the test is about
    // the server speaking TLS, not about trust.
    client.enable_server_certificate_verification(false);
    auto res = client.Get("/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(json::parse(res->body)["error"], 0);
    httplib::Client plain("127.0.0.1", server->Port());
    // With a certificate the port takes TLS alone: a plain request gets no answer that httplib can
    // read.
    EXPECT_FALSE(plain.Get("/health"));
}

TEST_F(ServerOps, PlainHttpRefusesToListenBeyondLoopback) {
    // No certificate is given, so the server must not come up on an address that other machines
    // can reach, and Start reports that by throwing.
    EXPECT_THROW(Start({"--listen", "0.0.0.0"}), std::runtime_error);
}

}  // namespace
