// "/signup", "/signin", "/save": guest accounts, their device credentials and their saves.
#pragma once

#include "server/ServiceContext.h"

namespace tilvo::server {

class AccountHandler {
public:
    static void Signup(const ServiceContext& ctx, const Request& req, Response& res);
    static void Signin(const ServiceContext& ctx, const Request& req, Response& res);
    static void Save(const ServiceContext& ctx, const Request& req, Response& res);
};

}  // namespace tilvo::server
