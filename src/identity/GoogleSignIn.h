// The Google Sign-In client library as the Google identity uses it. The Android implementation
// belongs to the Android platform layer; tests put in a fake. The result may arrive on a thread
// of the library's own: the identity hands it to the main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tilvo {

class GoogleSignIn {
public:
    struct Configuration {
        std::string WebClientId;  // never logged
        bool RequestIdToken = false;
        bool UseGameSignIn = false;
    };
    struct Failure {
        std::string StatusName;  // the status code's name
        std::string Message;
    };
    struct Result {
        enum class Status { Succeeded, Failed, Cancelled };
        Status status = Status::Failed;
        std::string UserId;
        std::string IdToken;   // a credential
        std::string DisplayName;
        std::string ImageUrl;  // empty when the account has no profile picture
        std::string AuthCode;  // a credential; not kept
        std::vector<Failure> InnerFailures;
        std::string FailureText;  // the failure as a whole, for one without inner failures
    };

    virtual ~GoogleSignIn() = default;
    virtual void SetConfiguration(const Configuration& configuration) = 0;
    virtual void SignIn(std::function<void(Result)> onFinished) = 0;  // any thread
};

}  // namespace tilvo
