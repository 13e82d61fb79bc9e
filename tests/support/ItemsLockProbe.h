#pragma once
// Another thread (the window painting, the user's property dialog) taking the
// items lock while a worker reads a page.
#include <functional>
#include <thread>

#include "core/Syncronize.h"

// Takes the items lock on another thread, runs whileHeld under it and lets
// go; true when the lock was got. Returns only after that thread has ended.
inline bool OtherThreadTakesTheItemsLock(const std::function<void()>& whileHeld = {}) {
    bool taken = false;
    std::thread other([&] {
        taken = GlobalLock(LOCK_ITEMS);
        if (!taken) return;
        if (whileHeld) whileHeld();
        GlobalUnlock(LOCK_ITEMS);
    });
    other.join();
    return taken;
}
