// "/themes", the content folder's files under "/downloads/", and asset groups under "/groups/":
// each group's manifest and files, with ETags, so an unchanged group costs the game one small request.
#pragma once

#include "server/ServiceContext.h"

namespace tilvo::server {

class ThemeHandler {
public:
    static void List(const ServiceContext& ctx, const Request& req, Response& res);
    static void Download(const ServiceContext& ctx, const Request& req, Response& res);
    static void Group(const ServiceContext& ctx, const Request& req, Response& res);      // the manifest
    static void GroupFile(const ServiceContext& ctx, const Request& req, Response& res);  // one file of it
};

}  // namespace tilvo::server
