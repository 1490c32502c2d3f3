// The current user (remote or local). The account operations arrive with the backend client
// work; until then the requests are recorded so that the game's calls can be checked.
#pragma once

#include <string>
#include <vector>

namespace tilvo {

class GameData;

class TilvoUser {
public:
    static TilvoUser& Current();

    void Signin();
    void SignOff();
    void SaveScore(const GameData& game);

    std::vector<std::string> Requests;  // "Signin", "SaveScore:<score>", ...

private:
    TilvoUser() = default;
};

}  // namespace tilvo
