// Every path the service answers, registered in one place.
#pragma once

#include "server/ServiceContext.h"

#include <httplib.h>

namespace tilvo::server {

void RegisterRoutes(httplib::Server& http, const ServiceContext& ctx);

}  // namespace tilvo::server
