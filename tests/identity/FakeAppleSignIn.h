// Sign in with Apple as a test scripts it: the next outcome is set beforehand and delivered at
// the client's next Update(), as the real client does.
#pragma once

#include "identity/AppleSignIn.h"

#include <memory>
#include <optional>
#include <utility>

namespace tilvo::testing {

class FakeAppleSignIn : public AppleSignIn {
public:
    struct Script {
        std::optional<Credential> credential;  // success with this credential
        std::string errorCodeName = "Canceled";  // otherwise this error
        int logins = 0;
    };
    explicit FakeAppleSignIn(std::shared_ptr<Script> script) : _script(std::move(script)) {}
    void LoginWithAppleId(bool, std::function<void(const Credential&)> onSuccess,
                          std::function<void(const std::string&)> onError) override {
        ++_script->logins;
        _pending = [this, onSuccess = std::move(onSuccess), onError = std::move(onError)] {
            if (_script->credential) {
                onSuccess(*_script->credential);
            } else {
                onError(_script->errorCodeName);
            }
        };
    }
    void Update() override {
        if (auto pending = std::exchange(_pending, nullptr)) pending();
    }

private:
    std::shared_ptr<Script> _script;
    std::function<void()> _pending;
};

}  // namespace tilvo::testing
