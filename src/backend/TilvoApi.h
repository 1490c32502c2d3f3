// The backend endpoint: the base URL every backend call is built on (paths begin with "/").
#pragma once

#include <string>

namespace tilvo {

class TilvoApi {
public:
    static TilvoApi& Current();

    bool Init();  // takes the base URL from the configuration; at start-up, after the remote settings
    const std::string& Endpoint() const { return endPoint; }

    std::string endPoint;  // without a trailing "/"; empty until Init

private:
    TilvoApi() = default;
};

}  // namespace tilvo
