// Every reply is one JSON object that starts with error, message and code. Failures the game
// must read go out with status 200: the game's transport drops the body of any error status.
#pragma once

#include "server/Response.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tilvo::server {

using Json = nlohmann::ordered_json;

class Reply {
public:
    static Json Success();                                           // {"error":0,"message":"","code":""}
    static void Send(Response& res, const Json& body, int status = 200);
    static void SendText(Response& res, const std::string& jsonText, int status = 200);  // text already in that form
    static void Ok(Response& res) { Send(res, Success()); }
    static void Fail(Response& res, const std::string& code, const std::string& message, int status = 200);
};

}  // namespace tilvo::server
