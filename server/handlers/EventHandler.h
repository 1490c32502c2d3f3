// "/event": analytics records, queued for a batched write.
#pragma once

#include "server/ServiceContext.h"

namespace tilvo::server {

class EventHandler {
public:
    static void Post(const ServiceContext& ctx, const Request& req, Response& res);
};

}  // namespace tilvo::server
