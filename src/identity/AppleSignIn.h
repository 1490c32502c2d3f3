// The Sign in with Apple client as the Apple identity uses it. The iOS implementation belongs to
// the iOS platform layer; tests put in a fake. Results are delivered from Update(), on the main
// thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tilvo {

class AppleSignIn {
public:
    struct FullName {
        std::string GivenName;
        std::string FamilyName;
    };
    struct Credential {
        bool IsAppleIdCredential = true;  // false: another kind (a password credential)
        std::string User;
        std::optional<FullName> Name;          // only at the app's first authorisation
        std::vector<unsigned char> IdentityToken;      // a credential, UTF-8 bytes
        std::vector<unsigned char> AuthorizationCode;  // a credential, UTF-8 bytes
    };

    virtual ~AppleSignIn() = default;
    virtual void LoginWithAppleId(bool requestFullName, std::function<void(const Credential&)> onSuccess,
                                  std::function<void(const std::string& errorCodeName)> onError) = 0;
    virtual void Update() = 0;
};

}  // namespace tilvo
