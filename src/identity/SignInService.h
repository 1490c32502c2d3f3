// The social sign-in services as data: for each, where the game keeps the player's identity in the
// social record and the texts it shows and logs for it. Code that treats the services alike reads
// this table instead of being written once a service.
#pragma once

#include <string>

namespace tilvo {

class SocialData;

enum class SignInService { Facebook, Google, Apple };

struct SignInServiceData {
    const char* account;      // "Facebook": the link's error and switch texts
    const char* logTag;       // "FB": the sign-in callbacks' log lines
    const char* existsCode;   // the backend's "already bound to another account"
    const char* mergeWorked;  // logged after a successful switch
    // The service's fields of the social record.
    bool SocialData::*linked;
    std::string SocialData::*userId;
    std::string SocialData::*fullName;
    std::string SocialData::*pictureUrl;
    std::string SocialData::*token;
    std::string SocialData::*authCode;  // null: the sign-in's code is not kept
};

const SignInServiceData& DataOf(SignInService service);

inline constexpr SignInService AllSignInServices[] = {SignInService::Facebook, SignInService::Google, SignInService::Apple};

}  // namespace tilvo
