// What a body hears of its contacts (ContactSystem). The other collider is live for the length of
// the call; a collider destroyed while touching ends its contact without an exit.
#pragma once

namespace tilvo::engine {

class BoxCollider;

class ContactListener {
public:
    virtual ~ContactListener() = default;

    virtual void OnCollisionEnter(BoxCollider& /*other*/) {}  // the first step two solid boxes overlap
    virtual void OnCollisionStay(BoxCollider& /*other*/) {}   // every later step they still overlap
    virtual void OnCollisionExit(BoxCollider& /*other*/) {}   // the first step they no longer do
    virtual void OnTriggerEnter(BoxCollider& /*other*/) {}    // the first step the body meets or is a trigger
};

}  // namespace tilvo::engine
