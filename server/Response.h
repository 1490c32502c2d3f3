// A route's reply: status, headers and a body in memory, or a body the transport reads in chunks
// while it sends them (a file). The members keep the names the handlers have always written
// (status, set_content, set_header, set_content_provider), so a handler reads the same whichever
// transport sends it.
#pragma once

#include "server/HeaderFields.h"

#include <cstddef>
#include <functional>
#include <string>

namespace tilvo::server {

// Where a content provider puts the bytes it reads.
struct DataSink {
    std::function<bool(const char* data, size_t size)> write;
};

struct Response {
    // Puts up to `length` bytes from `offset` into the sink; false when they cannot be read.
    using ContentProvider = std::function<bool(size_t offset, size_t length, DataSink& sink)>;

    int status = -1;  // -1: not set yet (the transport sends 200)
    HeaderFields headers;
    std::string body;
    size_t content_length_ = 0;         // of a provided body
    ContentProvider content_provider_;  // empty: the body is `body`

    void set_header(const std::string& name, const std::string& value);  // replaces a line of that name
    void set_content(std::string text, const std::string& contentType);
    void set_content_provider(size_t length, const std::string& contentType, ContentProvider provider);
};

}  // namespace tilvo::server
