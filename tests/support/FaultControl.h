#pragma once

// Sets up the file system faults of the preloaded fault library (support/FaultShim.cpp) from
// inside a test. The test's CTest entry preloads the library; run alone, the test must be
// started with LD_PRELOAD naming it.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <dlfcn.h>

namespace fixtures {

class FaultControl {
public:
    FaultControl()
        : m_failWrites(symbol<void (*)(const char*, long long)>("strivela_fault_fail_writes"))
        , m_failReads(symbol<void (*)(const char*, long long, long long)>("strivela_fault_fail_reads"))
        , m_reset(symbol<void (*)()>("strivela_fault_reset"))
        , m_failures(symbol<long long (*)()>("strivela_fault_failures"))
    {
    }
    ~FaultControl()
    {
        if (isLoaded())
            m_reset();
    }
    FaultControl(const FaultControl&) = delete;
    FaultControl& operator=(const FaultControl&) = delete;

    bool isLoaded() const { return m_failWrites && m_failReads && m_reset && m_failures; }

    // Writes into files whose folder starts with prefix fail with ENOSPC once limit bytes have
    // gone in: "dir/" is everything under dir, "temp/~rlq" the work folders in temp.
    void failWrites(const QString& prefix, long long limit) { m_failWrites(QFile::encodeName(prefix).constData(), limit); }
    // Reads of the bytes [from, to) of file fail with EIO; a read that reaches them stops short.
    void failReads(const QString& file, long long from, long long to)
    {
        m_failReads(QFile::encodeName(file).constData(), from, to);
    }
    void reset() { m_reset(); }
    // The calls failed since the last set-up: 0 means the fault was never met.
    long long failures() const { return m_failures(); }

private:
    template <typename F>
    static F symbol(const char* name)
    {
        return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    }

    void (*m_failWrites)(const char*, long long);
    void (*m_failReads)(const char*, long long, long long);
    void (*m_reset)();
    long long (*m_failures)();
};

} // namespace fixtures
