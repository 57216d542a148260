#pragma once
// A read-write lock with QReadWriteLock's calls and lockers, built on the
// standard one so the thread sanitizer sees it (the distribution's Qt is
// not built for the sanitizer, so Qt's own lock is opaque to it).
#include <atomic>
#include <shared_mutex>

class RReadWriteLock
{
public:
    void lockForRead() { m_mutex.lock_shared(); }
    void lockForWrite()
    {
        m_mutex.lock();
        m_writer = true;
    }
    // Releases the caller's hold, read or write: while a writer holds the
    // lock no reader does, so the flag is only ever set for its owner.
    void unlock()
    {
        if (m_writer) {
            m_writer = false;
            m_mutex.unlock();
        } else {
            m_mutex.unlock_shared();
        }
    }

private:
    std::shared_mutex m_mutex;
    std::atomic<bool> m_writer{false};
};

class RReadLocker
{
public:
    explicit RReadLocker(RReadWriteLock *lock) : m_lock(lock)
    {
        if (m_lock)
            m_lock->lockForRead();
    }
    ~RReadLocker() { unlock(); }
    void unlock()
    {
        if (m_lock)
            m_lock->unlock();
        m_lock = nullptr;
    }
    RReadLocker(const RReadLocker &) = delete;
    RReadLocker &operator=(const RReadLocker &) = delete;

private:
    RReadWriteLock *m_lock;
};

class RWriteLocker
{
public:
    explicit RWriteLocker(RReadWriteLock *lock) : m_lock(lock)
    {
        if (m_lock)
            m_lock->lockForWrite();
    }
    ~RWriteLocker() { unlock(); }
    void unlock()
    {
        if (m_lock)
            m_lock->unlock();
        m_lock = nullptr;
    }
    RWriteLocker(const RWriteLocker &) = delete;
    RWriteLocker &operator=(const RWriteLocker &) = delete;

private:
    RReadWriteLock *m_lock;
};
