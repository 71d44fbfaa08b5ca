#pragma once

#include <atomic>

// A service of a higher subsystem that a lower library calls. The lower library declares the
// interface; the library that implements it registers an instance at start-up. Until then
// Get() is null and callers skip the service; tests register fakes.
template <class Interface>
class TService {
public:
    static Interface* Get() { return instance().load(std::memory_order_acquire); }
    static void Register(Interface* service) { instance().store(service, std::memory_order_release); }

private:
    static std::atomic<Interface*>& instance()
    {
        static std::atomic<Interface*> slot{nullptr};
        return slot;
    }
};
