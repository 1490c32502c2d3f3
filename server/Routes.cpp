/*
 * Ties each method and path to a handler function and to the place it may run. Every handler is
 * wrapped the same way: the wrapper passes on the shared context and turns a storage outage into a
 * 503 reply. Routes that name no place run on the pool, the default of Get and Post.
 */
#include "server/Routes.h"

#include "server/Reply.h"

#include "server/handlers/AccountHandler.h"
#include "server/handlers/DailyHandler.h"
#include "server/handlers/EventHandler.h"
#include "server/handlers/LeaderboardHandler.h"
#include "server/handlers/LinkHandler.h"
#include "server/handlers/PlayHandler.h"
#include "server/handlers/ScoreHandler.h"
#include "server/handlers/StatusHandler.h"
#include "server/handlers/ThemeHandler.h"

namespace tilvo::server {

void RegisterRoutes(Router& http, const ServiceContext& ctx) {
    using Handler = void (*)(const ServiceContext&, const Request&, Response&);
    // The wrapper holds the context by reference and the handler as a plain function pointer. The
    // context must therefore outlive each request the router can still dispatch.
    auto bind = [&ctx](Handler handler) {
        return [&ctx, handler](const Request& req, Response& res) {
            try {
                handler(ctx, req, res);
            } catch (const StorageUnavailable&) {
                // Fails at once while the database is away; the client tries again later.
                res = Response();
                // The reply was replaced with a fresh one first, so nothing a handler had set
                // before storage failed goes out with the 503.
                Reply::Fail(res, "SERVER-EUNAVAILABLE", "storage is unavailable; try again later", 503);
            }
        };
    };

    // Sign-up and sign-in hash a password; links ask an identity provider: both stay on the pool.
    http.Post("/signup", bind(&AccountHandler::Signup));
    http.Post("/signin", bind(&AccountHandler::Signin));
    http.Post("/save", bind(&AccountHandler::Save), Router::Runs::Storage);
    http.Post("/score", bind(&ScoreHandler::Submit), Router::Runs::Storage);
    http.Get("/mydata", bind(&ScoreHandler::MyData), Router::Runs::Storage);
    http.Get("/bestscores", bind(&ScoreHandler::BestScores), Router::Runs::Storage);
    http.Get("/leaderboard", bind(&LeaderboardHandler::Get), Router::Runs::Storage);
    http.Get("/daily", bind(&DailyHandler::Get), Router::Runs::InMemory);
    http.Get("/dailyleaderboard", bind(&DailyHandler::Leaderboard), Router::Runs::Storage);
    http.Get("/themes", bind(&ThemeHandler::List), Router::Runs::InMemory);
    http.Post("/event", bind(&EventHandler::Post), Router::Runs::InMemory);  // queued in memory, written in batches
    http.Post("/fblink", bind(&LinkHandler::Facebook));
    http.Post("/glink", bind(&LinkHandler::Google));
    http.Post("/alink", bind(&LinkHandler::Apple));
    http.Get("/config", bind(&StatusHandler::Config), Router::Runs::InMemory);
    http.Get("/health", bind(&StatusHandler::Health), Router::Runs::InMemory);  // storage's last known state
    http.Get("/downloads/(.+)", bind(&ThemeHandler::Download));
    // The whole path must match and "[^/]+" takes no slash, so "/groups/a" ends here and
    // "/groups/a/b.png" goes on to the next route.
    http.Get("/groups/([^/]+)", bind(&ThemeHandler::Group), Router::Runs::InMemory);
    http.Get("/groups/([^/]+)/(.+)", bind(&ThemeHandler::GroupFile));
    http.Get("/play", bind(&PlayHandler::Redirect), Router::Runs::InMemory);
    // ".*" may be empty, so "/play/" comes here with an empty capture, while "/play" is taken by
    // the route above.
    http.Get("/play/(.*)", bind(&PlayHandler::File));
}

}  // namespace tilvo::server
