// Told about every step of the Google sign-in and account link, in the order of registration.
#pragma once

namespace tilvo {

class GoogleListener {
public:
    virtual ~GoogleListener() = default;
    virtual void OnGoogleInitDone(bool error) = 0;
    virtual void OnGoogleLoginStart() = 0;
    virtual void OnGoogleLoginDone(bool error) = 0;
    virtual void OnGoogleLinkStart() = 0;
    virtual void OnGoogleLinkDone(bool error) = 0;
};

}  // namespace tilvo
