// The social identities (Facebook, Google, Apple). Sign-in arrives with the identity work;
// until then Init only records that it was asked.
#pragma once

#include "engine/scene/Component.h"

namespace tilvo {

class IdentityManager : public engine::Component {
public:
    void Init() { ++_inits; }
    int InitCount() const { return _inits; }

private:
    int _inits = 0;
};

}  // namespace tilvo
