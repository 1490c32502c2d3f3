// A borrowed reference to a scene object or component that turns null once its target is gone,
// so routines, tweens and callbacks never touch freed memory.
#pragma once

#include <memory>

namespace tilvo::engine {

using LifeToken = std::shared_ptr<const char>;

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(T* target, const LifeToken& life) : _target(target), _life(life) {}

    T* Get() const { return _life.expired() ? nullptr : _target; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& other) const { return Get() == other.Get(); }

    template <class U>
    Handle<U> As() const {  // static cast along the hierarchy, keeping the life token
        return Handle<U>(static_cast<U*>(_target), _life.lock());
    }

private:
    T* _target = nullptr;
    std::weak_ptr<const char> _life;
};

inline LifeToken MakeLifeToken() { return std::make_shared<const char>('\0'); }

}  // namespace tilvo::engine
