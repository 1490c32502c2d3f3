/*
 * Builds the JSON replies and writes them into a Response; Success and Fail share one layout.
 */
#include "server/Reply.h"

namespace tilvo::server {

Json Reply::Success() {
    Json body;
    body["error"] = 0;
    body["message"] = "";
    body["code"] = "";
    return body;
}

void Reply::Send(Response& res, const Json& body, int status) {
    // Invalid UTF-8 in a string is replaced, where the default handler would make dump throw and
    // lose the reply.
    SendText(res, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), status);
}

void Reply::SendText(Response& res, const std::string& jsonText, int status) {
    res.status = status;
    res.set_content(jsonText, "application/json");
}

void Reply::Fail(Response& res, const std::string& code, const std::string& message, int status) {
    Json body;
    body["error"] = 1;
    body["message"] = message;
    body["code"] = code;
    Send(res, body, status);
}

}  // namespace tilvo::server
