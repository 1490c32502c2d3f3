#include "backend/TilvoUser.h"

#include "game/GameData.h"

namespace tilvo {

TilvoUser& TilvoUser::Current() {
    static TilvoUser user;
    return user;
}

void TilvoUser::Signin() { Requests.push_back("Signin"); }

void TilvoUser::SignOff() { Requests.push_back("SignOff"); }

void TilvoUser::SaveScore(const GameData& game) { Requests.push_back("SaveScore:" + std::to_string(game.score)); }

}  // namespace tilvo
