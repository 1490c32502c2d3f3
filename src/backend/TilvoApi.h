// The backend endpoint holder. Taking the base URL from the configuration arrives with the
// backend client work; until then Init only records that it was asked.
#pragma once

namespace tilvo {

class TilvoApi {
public:
    static TilvoApi& Current();
    void Init();
    int InitCount() const { return _inits; }

private:
    TilvoApi() = default;
    int _inits = 0;
};

}  // namespace tilvo
