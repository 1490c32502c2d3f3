// The engine's service locator: the one place process-wide engine services are reached from
// plain classes (the active scene, web requests, remote configuration, the asset loader, ...).
// Each service is registered by whoever owns it and unregistered before it dies.
#pragma once

#include <typeindex>
#include <unordered_map>

namespace tilvo::engine {

class Services {
public:
    template <class T>
    static T* Get() {
        const auto it = Registry().find(std::type_index(typeid(T)));
        return it == Registry().end() ? nullptr : static_cast<T*>(it->second);
    }
    template <class T>
    static void Set(T* service) {
        if (service) {
            Registry()[std::type_index(typeid(T))] = service;
        } else {
            Registry().erase(std::type_index(typeid(T)));
        }
    }
    template <class T>
    static void Clear(T* service) {  // unregisters only if it is still the registered one
        if (Get<T>() == service) Set<T>(nullptr);
    }

private:
    static std::unordered_map<std::type_index, void*>& Registry() {
        static std::unordered_map<std::type_index, void*> registry;
        return registry;
    }
};

}  // namespace tilvo::engine
