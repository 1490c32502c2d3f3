// The social identities linked to the account: Facebook, Google and Apple, six fields each.
// Filled when a sign-in with the provider completes; only Reset touches them otherwise.
// FBTokenExpiry (when the Facebook access token in FBToken stops being valid) came after the
// first saves: a save without it reads 0, an expired token, so that player signs in again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tilvo {

class SocialData {
public:
    static constexpr std::string_view ClassName = "SocialData";

    // Facebook
    bool FBLinked = false;
    std::string FBUserId;
    std::string FBToken;
    std::string FBAuthCode;
    std::string FBFullName;
    std::string FBPictureUrl;
    // Google
    bool GLinked = false;
    std::string GUserId;
    std::string GToken;
    std::string GAuthCode;
    std::string GFullName;
    std::string GPictureUrl;
    // Apple
    bool AppleLinked = false;
    std::string AppleUserId;
    std::string AppleToken;
    std::string AppleAuthCode;
    std::string AppleFullName;
    std::string ApplePictureUrl;
    // Facebook, added later
    std::int64_t FBTokenExpiry = 0;  // ticks

    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("FBLinked", self.FBLinked);
        field("FBUserId", self.FBUserId);
        field("FBToken", self.FBToken);
        field("FBAuthCode", self.FBAuthCode);
        field("FBFullName", self.FBFullName);
        field("FBPictureUrl", self.FBPictureUrl);
        field("GLinked", self.GLinked);
        field("GUserId", self.GUserId);
        field("GToken", self.GToken);
        field("GAuthCode", self.GAuthCode);
        field("GFullName", self.GFullName);
        field("GPictureUrl", self.GPictureUrl);
        field("AppleLinked", self.AppleLinked);
        field("AppleUserId", self.AppleUserId);
        field("AppleToken", self.AppleToken);
        field("AppleAuthCode", self.AppleAuthCode);
        field("AppleFullName", self.AppleFullName);
        field("ApplePictureUrl", self.ApplePictureUrl);
        field("FBTokenExpiry", self.FBTokenExpiry);
    }

    void Reset();  // unlinks all three; ids, names, tokens and pictures stay
    void Dump() const;
};

}  // namespace tilvo
