#pragma once

#include <QSemaphore>

#include <functional>

namespace fixtures {

// Holds an archive's listing on the worker until released, as a slow disk would.
struct ListingHold {
    QSemaphore reached;
    QSemaphore go;
    std::function<void()> gate()
    {
        return [this] {
            reached.release();
            go.acquire();
        };
    }
    bool waitUntilReached() { return reached.tryAcquire(1, 10000); }
    ~ListingHold() { go.release(1000); }
};

} // namespace fixtures
