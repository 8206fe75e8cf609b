// An object built in place in static storage and never destroyed: for state
// that code running from static destructors still uses.
#pragma once

#include <memory>
#include <new>

namespace plat {

template <class T>
class Immortal {
public:
    Immortal() { std::construct_at(ptr()); }
    T* operator->() { return ptr(); }
    T& operator*() { return *ptr(); }

private:
    T* ptr() { return std::launder(reinterpret_cast<T*>(storage_)); }
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace plat
