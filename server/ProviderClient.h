// Requests to a sign-in provider: HTTPS with the system's certificate authorities, or plain HTTP
// to a loopback address (a provider faked on this machine). One deadline for the whole call (5 s),
// no redirects and a cap on the answer, so a slow or hostile provider costs a link request no
// more than a refusal.
#pragma once

#include <optional>
#include <string>

namespace tilvo::server {

class ProviderClient {
public:
    struct Answer {
        int Status = 0;
        std::string Body;
    };

    // Empty when the URL is acceptable, else why not (for the start-up message).
    static std::string Problem(const std::string& url);

    explicit ProviderClient(const std::string& baseUrl);  // a URL Problem() accepts
    // GET base path + `pathAndQuery`; nothing when no complete answer arrived. The URL is never
    // logged: queries to providers carry credentials.
    std::optional<Answer> Get(const std::string& pathAndQuery) const;

private:
    std::string _baseUrl;
    std::string _basePath;
};

}  // namespace tilvo::server
