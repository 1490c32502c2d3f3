/*
 * Fills in a reply whose body is either text or a provider. Each setter clears the other kind, so
 * the last call wins.
 */
#include "server/Response.h"

namespace tilvo::server {

void Response::set_header(const std::string& name, const std::string& value) {
    // Without the erase, a second Content-Type could stand beside the first.
    headers.erase(name);
    headers.emplace(name, value);
}

void Response::set_content(std::string text, const std::string& contentType) {
    body = std::move(text);
    content_provider_ = nullptr;
    content_length_ = 0;
    set_header("Content-Type", contentType);
}

void Response::set_content_provider(size_t length, const std::string& contentType, ContentProvider provider) {
    body.clear();
    content_length_ = length;
    content_provider_ = std::move(provider);
    set_header("Content-Type", contentType);
}

}  // namespace tilvo::server
