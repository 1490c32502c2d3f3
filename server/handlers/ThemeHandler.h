// "/themes", the content folder's files under "/downloads/" and asset-group listings under "/groups/".
#pragma once

#include "server/ServiceContext.h"

namespace tilvo::server {

class ThemeHandler {
public:
    static void List(const ServiceContext& ctx, const httplib::Request& req, httplib::Response& res);
    static void Download(const ServiceContext& ctx, const httplib::Request& req, httplib::Response& res);
    static void Group(const ServiceContext& ctx, const httplib::Request& req, httplib::Response& res);
};

}  // namespace tilvo::server
