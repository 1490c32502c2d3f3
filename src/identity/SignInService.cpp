/*
 * Holds one constant row per sign-in service and returns it by enum value, so callers reach a
 * service's SocialData fields through the row's member pointers.
 */
#include "identity/SignInService.h"

#include "persistence/SocialData.h"

namespace tilvo {

namespace {
// The rows stand in the order of SignInService, whose numeric value is the index; a new service
// needs its row at the same position.
const SignInServiceData Services[] = {
    {"Facebook", "FB", "FBLINK-EEXISTS", "YAY FB Link/Merge worked!!", &SocialData::FBLinked, &SocialData::FBUserId, &SocialData::FBFullName,
     &SocialData::FBPictureUrl, &SocialData::FBToken, nullptr},
    {"Google", "GOOG", "GLINK-EEXISTS", "YAY Google Link/Merge worked!!", &SocialData::GLinked, &SocialData::GUserId, &SocialData::GFullName,
     &SocialData::GPictureUrl, &SocialData::GToken, nullptr},
    {"Apple", "APPLE", "ALINK-EEXISTS", "YAY Apple Link/Merge worked!!", &SocialData::AppleLinked, &SocialData::AppleUserId,
     &SocialData::AppleFullName, &SocialData::ApplePictureUrl, &SocialData::AppleToken, &SocialData::AppleAuthCode},
};
}  // namespace

const SignInServiceData& DataOf(SignInService service) { return Services[static_cast<int>(service)]; }

}  // namespace tilvo
