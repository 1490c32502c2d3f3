// "/play/": the game's browser build (--web-root), each file with its type and ETag, sent
// pre-compressed where the build has a sibling in a coding the browser takes.
#pragma once

#include "server/ServiceContext.h"

namespace tilvo::server {

class PlayHandler {
public:
    static void Redirect(const ServiceContext& ctx, const Request& req, Response& res);  // "/play" to "/play/", so the page's relative URLs resolve
    static void File(const ServiceContext& ctx, const Request& req, Response& res);      // "/play/" the page, "/play/PATH" a file
};

}  // namespace tilvo::server
