// Told about every step of the Facebook sign-in and account link, in the order of registration.
#pragma once

namespace tilvo {

class FBListener {
public:
    virtual ~FBListener() = default;
    virtual void OnFBInitDone(bool error) = 0;
    virtual void OnFBLoginStart() = 0;
    virtual void OnFBLoginDone(bool error) = 0;
    virtual void OnFBLinkStart() = 0;
    virtual void OnFBLinkDone(bool error) = 0;
};

}  // namespace tilvo
