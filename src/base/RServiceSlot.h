#pragma once
// A service the main window installs at start-up for the engines to call:
// the installed object when there is one, else a default that answers as a
// run without a window. Installing is thread-safe; the object is not owned.
#include <atomic>

template<typename Service, typename Default = Service> class RServiceSlot
{
public:
    Service *Get() const
    {
        Service *service = m_installed.load(std::memory_order_acquire);
        return service ? service : &Fallback();
    }
    Service *Installed() const { return m_installed.load(std::memory_order_acquire); }
    void Install(Service *service) { m_installed.store(service, std::memory_order_release); }

private:
    static Default &Fallback()
    {
        static Default fallback;
        return fallback;
    }
    std::atomic<Service *> m_installed{nullptr};
};
