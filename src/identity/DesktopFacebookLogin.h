// Facebook Login on desktop: the installed-app OAuth flow. The system browser opens the
// authorisation page; the answer comes back to a loopback redirect (LoopbackRedirect) with the
// `state` this login made; the code is exchanged with PKCE (S256) at the token endpoint, and
// the Graph "me" request names the user. The token and its expiry are kept in the encrypted
// account save (FBToken, FBTokenExpiry, FBUserId), so the sign-in outlives the run; an expired
// token is a signed-out player. Tokens, codes and verifiers never reach the log in the clear.
// The token and Graph requests are API calls of the engine's WebClient (deadline, reply cap).
#pragma once

#include "engine/core/Time.h"
#include "engine/scene/Handle.h"
#include "identity/FacebookLogin.h"

#include <memory>
#include <optional>

namespace tilvo {

class LoopbackRedirect;

class DesktopFacebookLogin : public FacebookLogin {
public:
    // A browser sign-in left unanswered this long ends as a cancelled login.
    static constexpr engine::Ticks LOGIN_TIME_LIMIT = 5 * 60 * engine::TicksPerSecond;
    // ... and this long after the player came back to the game while the browser had sent
    // nothing: a browser that signed in has sent its answer before the player switches back.
    static constexpr engine::Ticks RETURN_TIME_LIMIT = 15 * engine::TicksPerSecond;
    // A token reply without a lifetime is taken to last this long.
    static constexpr engine::Ticks DEFAULT_TOKEN_LIFETIME = 60 * 60 * engine::TicksPerSecond;

    DesktopFacebookLogin();
    ~DesktopFacebookLogin() override;

    bool IsInitialized() const override { return _initialized; }
    bool IsLoggedIn() const override;
    void Init(std::function<void()> onInitComplete, std::function<void(bool shown)> onHideUnity) override;
    void ActivateApp() override;    // back from the browser: a sign-in still without its answer ends soon
    void DeactivateApp() override;
    void LogInWithReadPermissions(std::vector<std::string> permissions, std::function<void()> onResult) override;
    const AccessToken* CurrentAccessToken() const override;
    void GraphGet(const std::string& query, std::function<void(const GraphResult&)> onResult) override;
    void Tick() override;

private:
    struct Flow;  // one browser sign-in under way

    void LoadToken();
    void KeepToken();
    void Exchange(const std::string& code);
    void FetchUserId(std::string accessToken, engine::Ticks expiry);
    void EndLogin(const std::string& failure);  // empty: logged in

    bool _initialized = false;
    std::function<void()> _pendingInit;  // run at the next Tick: initialisation ends in a later frame
    std::optional<AccessToken> _token;
    std::unique_ptr<Flow> _flow;
    int _flows = 0;
    engine::LifeToken _life = engine::MakeLifeToken();
};

}  // namespace tilvo
