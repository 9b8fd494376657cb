#pragma once

#include <exception>
#include <utility>

namespace strivela {

// An exception must not unwind through a C library's frames. Each callback a library calls
// runs its body through run(): the first exception is kept and the library gets its failure
// value instead. Once the library call has returned, its caller rethrows what was kept, and
// the failure goes on as our own. The callbacks themselves are declared noexcept, so that one
// without a barrier ends the program at once rather than unwinding through the library.
class CallbackBarrier {
public:
    template <typename Result, typename Body>
    Result run(Result failed, Body&& body) noexcept
    {
        try {
            return body();
        } catch (...) {
            if (!m_caught)
                m_caught = std::current_exception();
            return failed;
        }
    }

    bool hasCaught() const { return bool(m_caught); }

    // Throws what a callback caught since the last call, if anything.
    void rethrowCaught()
    {
        if (m_caught)
            std::rethrow_exception(std::exchange(m_caught, nullptr));
    }

private:
    std::exception_ptr m_caught;
};

} // namespace strivela
