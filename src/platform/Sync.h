#pragma once
// In-process kernel objects: recursive timed mutexes, counting semaphores and
// manual/auto-reset events, each with a time-out on every wait, plus a wait on
// several objects at once and a registry of named objects.
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv {

constexpr int kWaitTimeout = 258;  // result of a wait that timed out
constexpr int kWaitFailed = -1;    // result of a wait that could not be made

struct WaitHub;

class Waitable {
public:
    virtual ~Waitable() = default;
    Waitable() = default;
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;

protected:
    friend int WaitAny(const std::vector<Waitable*>& objects, int64_t ms);
    // Takes the object when it is signalled (one semaphore count, an auto-reset
    // event's signal); the caller holds mutex_.
    virtual bool TryTakeLocked() = 0;
    void NotifyLocked();

    std::mutex mutex_;
    std::condition_variable cv_;

private:
    // The waits on several objects that this one's signals wake.
    std::vector<WaitHub*> externalWaiters_;
};

class Event final : public Waitable {
public:
    Event(bool manualReset, bool initiallySet);
    void Set();
    void Reset();
    bool IsSet();
    // True when signalled within ms (0 polls); an auto-reset event is consumed.
    bool Wait(int64_t ms);

private:
    bool TryTakeLocked() override;
    bool manualReset_;
    bool set_;
};

class Semaphore final : public Waitable {
public:
    Semaphore(long initial, long maximum);
    // Adds n counts; false (and nothing added) when the maximum would be passed.
    bool Release(long n = 1, long* previous = nullptr);
    bool Wait(int64_t ms);
    long Count();

private:
    bool TryTakeLocked() override;
    long count_;
    long maximum_;
};

// A mutex owned by a thread, re-entrant for its owner, taken with a time-out.
class TimedMutex {
public:
    bool Lock(int64_t ms);
    bool TryLock() { return Lock(0); }
    // False when the calling thread does not own the mutex.
    bool Unlock();
    bool IsOwnedByCaller();
    int Depth();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread::id owner_;
    int depth_ = 0;
};

// Waits until one of the objects is signalled and takes it; returns its index,
// kWaitTimeout after ms, or kWaitFailed for an empty or null list. When several
// are signalled the first in the list wins.
int WaitAny(const std::vector<Waitable*>& objects, int64_t ms);

// Process-wide objects by name: the first Create makes the object, later ones
// return the same object and set *existed.
class NamedObjects {
public:
    static std::shared_ptr<TimedMutex> CreateMutex(const std::string& name, bool* existed = nullptr);
    static std::shared_ptr<Semaphore> CreateSemaphore(const std::string& name, long initial, long maximum,
                                                      bool* existed = nullptr);
    static std::shared_ptr<Event> CreateEvent(const std::string& name, bool manualReset, bool initiallySet,
                                              bool* existed = nullptr);
    // Null when no object of that name and kind is alive.
    static std::shared_ptr<TimedMutex> OpenMutex(const std::string& name);
    static std::shared_ptr<Semaphore> OpenSemaphore(const std::string& name);
    static std::shared_ptr<Event> OpenEvent(const std::string& name);
};

}  // namespace qv
