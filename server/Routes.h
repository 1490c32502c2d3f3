// Every path the service answers, registered in one place.
#pragma once

#include "server/Router.h"
#include "server/ServiceContext.h"

namespace tilvo::server {

void RegisterRoutes(Router& http, const ServiceContext& ctx);

}  // namespace tilvo::server
