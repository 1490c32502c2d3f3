// Google Sign-In as a test scripts it: the next result is set beforehand and, like the real
// library, delivered from a thread of its own.
#pragma once

#include "identity/GoogleSignIn.h"

#include <memory>
#include <thread>

namespace tilvo::testing {

class FakeGoogleSignIn : public GoogleSignIn {
public:
    struct Script {
        Result next;
        Configuration configured;
        int signIns = 0;
    };
    explicit FakeGoogleSignIn(std::shared_ptr<Script> script) : _script(std::move(script)) {}
    ~FakeGoogleSignIn() override {
        if (_worker.joinable()) _worker.join();
    }
    void SetConfiguration(const Configuration& configuration) override { _script->configured = configuration; }
    void SignIn(std::function<void(Result)> onFinished) override {
        ++_script->signIns;
        if (_worker.joinable()) _worker.join();
        _worker = std::thread([onFinished = std::move(onFinished), result = _script->next] { onFinished(result); });
        _worker.join();  // done off the main thread; the identity must still wait for its tick
    }

private:
    std::shared_ptr<Script> _script;
    std::thread _worker;
};

}  // namespace tilvo::testing
