/*
 * Implements waitable objects, each built on a mutex and a condition variable: an Event that
 * either stays set or is taken by one waiter, a bounded counting Semaphore, and a recursive
 * TimedMutex that only its owner can unlock. WaitAny registers a WaitHub with each object it waits
 * on. Every NotifyLocked also signals those hubs, and the waiter then takes the first object that
 * is ready. Named objects live in a process-wide table of weak pointers, so a name refers to an
 * object only while some caller still holds it.
 */
#include "platform/Sync.h"

#include <algorithm>
#include <chrono>

namespace qv {

// The meeting point of a wait on several objects: each signal of one of them
// counts here, so a signal that comes between the waiter's look at the objects
// and its sleep is not lost.
struct WaitHub {
    std::mutex mutex;
    std::condition_variable cv;
    uint64_t signals = 0;

    void Signal() {
        std::lock_guard lock(mutex);
        ++signals;
        cv.notify_all();
    }
    uint64_t Signals() {
        std::lock_guard lock(mutex);
        return signals;
    }
};

namespace {
std::chrono::steady_clock::time_point DeadlineAfter(int64_t ms) {
    // A negative time is treated as zero, which makes the wait a single check.
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
}
}  // namespace

// Runs with the object's mutex held and then takes each hub's mutex. WaitAny never holds a hub's
// mutex while locking an object, so this order cannot deadlock.
void Waitable::NotifyLocked() {
    cv_.notify_all();
    for (auto* hub : externalWaiters_) hub->Signal();
}

Event::Event(bool manualReset, bool initiallySet) : manualReset_(manualReset), set_(initiallySet) {}

void Event::Set() {
    std::lock_guard lock(mutex_);
    set_ = true;
    NotifyLocked();
}

void Event::Reset() {
    std::lock_guard lock(mutex_);
    // Nothing waits for an event to become unset, so no one is notified.
    set_ = false;
}

bool Event::IsSet() {
    std::lock_guard lock(mutex_);
    return set_;
}

bool Event::TryTakeLocked() {
    if (!set_) return false;
    // An auto-reset event is cleared by the waiter that takes it, so only one waiter passes for
    // each Set.
    if (!manualReset_) set_ = false;
    return true;
}

bool Event::Wait(int64_t ms) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_until(lock, DeadlineAfter(ms), [&] { return set_; })) return false;
    return TryTakeLocked();
}

Semaphore::Semaphore(long initial, long maximum) : count_(initial), maximum_(maximum) {}

bool Semaphore::Release(long n, long* previous) {
    std::lock_guard lock(mutex_);
    if (previous) *previous = count_;
    // Checked as count_ > maximum_ - n so that count_ + n is never computed. For example, with
    // maximum 5, count 4 and n 2, 4 > 3 refuses the release and leaves the count at 4. *previous
    // is written even when the release is refused.
    if (n <= 0 || count_ > maximum_ - n) return false;
    count_ += n;
    NotifyLocked();
    return true;
}

bool Semaphore::TryTakeLocked() {
    if (count_ <= 0) return false;
    --count_;
    return true;
}

bool Semaphore::Wait(int64_t ms) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_until(lock, DeadlineAfter(ms), [&] { return count_ > 0; })) return false;
    return TryTakeLocked();
}

long Semaphore::Count() {
    std::lock_guard lock(mutex_);
    return count_;
}

bool TimedMutex::Lock(int64_t ms) {
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    // The owner locks again at once, and each Lock needs its own Unlock.
    if (depth_ > 0 && owner_ == self) {
        ++depth_;
        return true;
    }
    if (!cv_.wait_until(lock, DeadlineAfter(ms), [&] { return depth_ == 0; })) return false;
    owner_ = self;
    depth_ = 1;
    return true;
}

bool TimedMutex::Unlock() {
    std::lock_guard lock(mutex_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id()) return false;
    if (--depth_ == 0) {
        owner_ = std::thread::id();
        // Only one waiter can take the free mutex, so one wake is enough.
        cv_.notify_one();
    }
    return true;
}

bool TimedMutex::IsOwnedByCaller() {
    std::lock_guard lock(mutex_);
    return depth_ > 0 && owner_ == std::this_thread::get_id();
}

int TimedMutex::Depth() {
    std::lock_guard lock(mutex_);
    return depth_;
}

// Returns the index of the object taken, scanning in order so that the lowest ready index wins, or
// kWaitFailed for an empty list or a null entry.
int WaitAny(const std::vector<Waitable*>& objects, int64_t ms) {
    if (objects.empty() || std::any_of(objects.begin(), objects.end(), [](auto* o) { return !o; }))
        return kWaitFailed;
    WaitHub hub;
    auto tryTake = [&]() -> int {
        for (size_t i = 0; i < objects.size(); ++i) {
            std::lock_guard lock(objects[i]->mutex_);
            if (objects[i]->TryTakeLocked()) return static_cast<int>(i);
        }
        return -1;
    };
    for (auto* o : objects) {
        std::lock_guard lock(o->mutex_);
        o->externalWaiters_.push_back(&hub);
    }
    const auto deadline = DeadlineAfter(ms);
    int result = kWaitTimeout;
    for (;;) {
        // Signals counted before the look: one that comes after it wakes the sleep below.
        const uint64_t seen = hub.Signals();
        int taken = tryTake();
        if (taken >= 0) {
            result = taken;
            break;
        }
        std::unique_lock lock(hub.mutex);
        // Wakes on any signal after the look above; a signal from an object that another thread
        // takes first just leads to another look.
        if (!hub.cv.wait_until(lock, deadline, [&] { return hub.signals != seen; })) break;
    }
    // The hub lives on this stack frame, so it must leave every object's list before WaitAny
    // returns, whatever the result.
    for (auto* o : objects) {
        std::lock_guard lock(o->mutex_);
        auto& w = o->externalWaiters_;
        w.erase(std::find(w.begin(), w.end(), &hub));
    }
    return result;
}

namespace {
// The weak pointers do not keep objects alive: once the last holder drops one, its name opens
// nothing and a create makes a new object. Expired entries stay in the maps.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<TimedMutex>> mutexes;
    std::map<std::string, std::weak_ptr<Semaphore>> semaphores;
    std::map<std::string, std::weak_ptr<Event>> events;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

template <typename T, typename Make>
std::shared_ptr<T> CreateNamed(std::map<std::string, std::weak_ptr<T>>& table, const std::string& name,
                               bool* existed, Make make) {
    std::lock_guard lock(TheRegistry().mutex);
    // operator[] inserts an empty weak pointer for a new name, which locks to null and falls
    // through to creation.
    if (auto found = table[name].lock()) {
        if (existed) *existed = true;
        return found;
    }
    if (existed) *existed = false;
    // Made under the registry lock, so two callers creating one name get the same object.
    auto made = make();
    table[name] = made;
    return made;
}

template <typename T>
std::shared_ptr<T> OpenNamed(std::map<std::string, std::weak_ptr<T>>& table, const std::string& name) {
    std::lock_guard lock(TheRegistry().mutex);
    auto it = table.find(name);
    // Null both for a name never created and for one whose object has already been destroyed.
    return it == table.end() ? nullptr : it->second.lock();
}
}  // namespace

std::shared_ptr<TimedMutex> NamedObjects::CreateMutex(const std::string& name, bool* existed) {
    return CreateNamed(TheRegistry().mutexes, name, existed, [] { return std::make_shared<TimedMutex>(); });
}

std::shared_ptr<Semaphore> NamedObjects::CreateSemaphore(const std::string& name, long initial, long maximum,
                                                         bool* existed) {
    // When the name exists already, the existing semaphore is returned and initial and maximum are
    // ignored.
    return CreateNamed(TheRegistry().semaphores, name, existed,
                       [&] { return std::make_shared<Semaphore>(initial, maximum); });
}

std::shared_ptr<Event> NamedObjects::CreateEvent(const std::string& name, bool manualReset, bool initiallySet,
                                                 bool* existed) {
    return CreateNamed(TheRegistry().events, name, existed,
                       [&] { return std::make_shared<Event>(manualReset, initiallySet); });
}

std::shared_ptr<TimedMutex> NamedObjects::OpenMutex(const std::string& name) {
    return OpenNamed(TheRegistry().mutexes, name);
}
std::shared_ptr<Semaphore> NamedObjects::OpenSemaphore(const std::string& name) {
    return OpenNamed(TheRegistry().semaphores, name);
}
std::shared_ptr<Event> NamedObjects::OpenEvent(const std::string& name) { return OpenNamed(TheRegistry().events, name); }

}  // namespace qv
