// The backend as far as sign-in needs it, on loopback: sign-up and sign-in of the device's guest
// account, empty answers for the rest of the start-up, and link replies the test sets per path.
// Every request's body is kept for the test to read.
#pragma once

#include "LoopbackServer.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tilvo::testing {

// Each handler takes the same mutex as the setters and Calls, so a test may change replies or read
// records while the server is answering.
class StubBackend {
public:
    struct Call {
        std::string path;
        nlohmann::json body;
    };

    StubBackend() {
        auto& routes = _server.Routes();
        // Takes path and reply by value into the handler, which runs long after this constructor's
        // locals are gone.
        const auto answer = [this](const std::string& path, std::string reply) {
            return [this, path, reply](const httplib::Request& q, httplib::Response& r) {
                std::lock_guard lock(_mutex);
                // With exceptions off, a body that is not JSON, such as the empty one of a GET, is
                // recorded as a discarded value instead of throwing inside the handler.
                _calls.push_back({path, nlohmann::json::parse(q.body, nullptr, false)});
                r.set_content(reply, "application/json");
            };
        };
        routes.Post("/signup", answer("/signup", R"({"error":0,"password":"guest-pw","token":"guest-token","name":"Guest"})"));
        routes.Post("/signin", answer("/signin", R"({"error":0,"token":"fresh-token"})"));
        routes.Post("/save", answer("/save", R"({"error":0})"));
        routes.Post("/event", answer("/event", R"({"error":0})"));
        routes.Get("/mydata", answer("/mydata", R"({"error":0,"scores":[]})"));
        routes.Get("/themes", answer("/themes", R"({"error":0,"themes":[]})"));
        for (const char* path : {"/fblink", "/glink", "/alink"}) {
            routes.Post(path, [this, path](const httplib::Request& q, httplib::Response& r) {
                std::lock_guard lock(_mutex);
                const auto body = nlohmann::json::parse(q.body, nullptr, false);
                _calls.push_back({path, body});
                // value() throws on anything but an object, so the type is tested first; a body
                // without "merge" gets the plain link reply.
                const bool merge = body.is_object() && body.value("merge", false);
                const Reply& reply = merge ? _mergeReply : _linkReply;
                r.status = reply.status;
                r.set_content(reply.body, "application/json");
            });
        }
        // Started last, so the first request already finds its route.
        _server.Start();
    }

    // The defaults are a success, so a test sets only the replies it wants to differ.
    struct Reply {
        int status = 200;
        std::string body = R"({"error":0})";
    };
    void SetLinkReply(Reply reply) {
        std::lock_guard lock(_mutex);
        _linkReply = std::move(reply);
    }
    void SetMergeReply(Reply reply) {
        std::lock_guard lock(_mutex);
        _mergeReply = std::move(reply);
    }

    std::string Url() const { return _server.Url(""); }
    // Hands out copies in order of arrival, which the test can read without the lock; a path never
    // called gives an empty list.
    std::vector<Call> Calls(const std::string& path) {
        std::lock_guard lock(_mutex);
        std::vector<Call> out;
        for (const Call& c : _calls)
            if (c.path == path) out.push_back(c);
        return out;
    }

private:
    engine::test::LoopbackServer _server;
    std::mutex _mutex;
    std::vector<Call> _calls;
    Reply _linkReply;
    Reply _mergeReply;
};

}  // namespace tilvo::testing
