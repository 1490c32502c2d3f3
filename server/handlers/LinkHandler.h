// "/fblink", "/glink", "/alink": bind a sign-in identity to the caller's account, or hand the
// caller the account that identity already belongs to. Nothing is bound or handed over for an
// identity the provider has not confirmed.
#pragma once

#include "server/ServiceContext.h"

namespace tilvo::server {

class LinkHandler {
public:
    static void Facebook(const ServiceContext& ctx, const Request& req, Response& res);
    static void Google(const ServiceContext& ctx, const Request& req, Response& res);
    static void Apple(const ServiceContext& ctx, const Request& req, Response& res);
};

}  // namespace tilvo::server
