// Picks the storage engine a database URL names. Apart from Storage, so the interface does not
// know the engines that implement it.
#pragma once

#include "server/Storage.h"

#include <chrono>
#include <memory>
#include <string>

namespace tilvo::server {

// "sqlite:PATH" or a PostgreSQL URL; runs the schema migrations before returning. A call that
// cannot finish within `timeout` (the database locked, stopped or gone) throws StorageUnavailable.
std::unique_ptr<Storage> OpenStorage(const std::string& url, int poolSize, std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace tilvo::server
