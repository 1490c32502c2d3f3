// Facts about the app and the device. The facts and their log lines arrive with the backend
// client work; until then Dump only records that it was asked.
#pragma once

namespace tilvo {

class Environment {
public:
    static Environment& Current();
    void Dump();
    int DumpCount() const { return _dumps; }

private:
    Environment() = default;
    int _dumps = 0;
};

}  // namespace tilvo
