// What every handler works with; built once by Server and shared, read-only apart from storage
// and the limiters.
#pragma once

#include "server/BoardRules.h"
#include "server/ContentFolder.h"
#include "server/DailySchedule.h"
#include "server/EventSink.h"
#include "server/FileETagCache.h"
#include "server/IdentityVerifiers.h"
#include "server/RateLimiter.h"
#include "server/RetentionTask.h"
#include "server/Settings.h"
#include "server/SigninGuard.h"
#include "server/Storage.h"
#include "server/ThemeCatalog.h"
#include "server/WebBuildFolder.h"
#include "server/TokenCache.h"
#include "server/WatchedStorage.h"

#include "server/Request.h"
#include "server/Response.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tilvo::server {

struct ServiceContext {
    const Settings& Config;
    WatchedStorage& Store;  // the engine's calls, and what the service knows of its health
    const BoardRules& Boards;
    const ThemeCatalog& Themes;
    const ContentFolder& Content;
    const WebBuildFolder& Web;
    EventSink& Events;
    RateLimiter& SignupLimiter;
    RateLimiter& EventLimiter;
    TokenCache& Tokens;
    std::string ConfigReply;
    // Made from the settings with the context, so the transport that builds it need not know them.
    std::shared_ptr<IdentityVerifiers> Identities = std::make_shared<IdentityVerifiers>(Config);
    // Made from the settings with the context itself.
    std::unique_ptr<SigninGuard> Signins =
        std::make_unique<SigninGuard>(Config.SigninPerMinute, Config.SigninBackoffSeconds, &RateLimiter::SteadyNow);
    std::unique_ptr<FileETagCache> FileTags = std::make_unique<FileETagCache>();
    std::unique_ptr<RateLimiter> ScoreLimiter = std::make_unique<RateLimiter>(Config.ScoresPerMinute, &RateLimiter::SteadyNow);  // per account
    std::unique_ptr<DailySchedule> Daily = std::make_unique<DailySchedule>(Themes);  // the day's deal, from the built-in themes
    std::unique_ptr<RetentionTask> Retention =
        std::make_unique<RetentionTask>(Store, Config.EventRetentionDays, Config.ScoreRetentionDays, &ServiceContext::NowSeconds);

    static int64_t NowSeconds();
    // Tests move the clock by writing seconds into this file, instead of waiting; empty: the real clock.
    static void UseClockFile(std::string path);
    // The account that the local id and token prove; otherwise the failure reply is written and nothing returned.
    std::optional<int64_t> Authenticate(const std::string& localId, const std::string& token, Response& res) const;
    // A new token for the account, stored hashed with its expiry.
    std::string IssueToken(int64_t accountId) const;
    // A new device credential for the account, "<selector>.<secret>"; only its hash is kept.
    std::string IssuePassword(int64_t accountId) const;
};

}  // namespace tilvo::server
