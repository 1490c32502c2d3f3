// Told about every step of the Apple sign-in and account link, in the order of registration.
#pragma once

namespace tilvo {

class AppleListener {
public:
    virtual ~AppleListener() = default;
    virtual void OnAppleInitDone(bool error) = 0;
    virtual void OnAppleLoginStart() = 0;
    virtual void OnAppleLoginDone(bool error) = 0;
    virtual void OnAppleLinkStart() = 0;
    virtual void OnAppleLinkDone(bool error) = 0;
};

}  // namespace tilvo
