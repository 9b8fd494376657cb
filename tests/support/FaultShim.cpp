// Faults of the file system on demand, loaded into a test (or a program the test starts)
// through LD_PRELOAD: writes into files under a given folder fail with ENOSPC, or stop for
// good, once a number of bytes has gone in; reads of a given range of a given file fail with EIO, as
// from a bad sector. Only the calls the C library exports are seen, which is how Qt, libarchive and
// libvips write and read their files.
//
// A test sets it up through the functions of FaultControl.h; a program started by a test
// through the environment:
//   STRIVELA_FAULT_WRITE_DIR (the prefix of the watched folders), STRIVELA_FAULT_WRITE_LIMIT, STRIVELA_FAULT_WRITE_STALL (=1: the
//   write waits until the process is killed instead of failing);
//   STRIVELA_FAULT_READ_FILE, STRIVELA_FAULT_READ_FROM, STRIVELA_FAULT_READ_TO (the bad bytes).

#include <dlfcn.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

template <typename F>
F nextSymbol(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using WritevFn = ssize_t (*)(int, const iovec*, int);
using ReadFn = ssize_t (*)(int, void*, size_t);
using PreadFn = ssize_t (*)(int, void*, size_t, off_t);

// What is set up, and what has been let through so far.
struct Faults {
    std::mutex mutex;
    std::string writeFolder;     // with a trailing "/"; empty: writes are left alone
    long long writeLimit = 0;
    long long written = 0;
    bool stall = false;
    std::string readFile;        // empty: reads are left alone
    long long readFrom = 0;      // the unreadable bytes [readFrom, readTo) of readFile
    long long readTo = 0;
    std::atomic<bool> active{false};
    std::atomic<long long> failures{0};
};

Faults& faults()
{
    // Built on first use: a write may come before this library's own constructors have run.
    static Faults* state = new Faults;
    return *state;
}

std::string pathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = nextSymbol<ssize_t (*)(const char*, char*, size_t)>("readlink")(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

// Whether the folder the file is in (with a trailing "/") starts with the watched prefix:
// "/tmp/x/" watches everything under /tmp/x, "/tmp/x/~rlq" the files inside the work folders
// there but not the lock files beside them.
bool isWatchedWrite(const Faults& f, const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (f.writeFolder.empty() || slash == std::string::npos)
        return false;
    return slash + 1 >= f.writeFolder.size() && path.compare(0, f.writeFolder.size(), f.writeFolder) == 0;
}

// How many of size bytes a write to fd may still put in; size when the fd is not watched.
// Sets errno and returns -1 when none may.
ssize_t allowedWrite(int fd, size_t size)
{
    Faults& f = faults();
    if (!f.active.load() || size == 0)
        return ssize_t(size);
    const std::string path = pathOf(fd);
    std::unique_lock<std::mutex> lock(f.mutex);
    if (!isWatchedWrite(f, path))
        return ssize_t(size);
    const long long left = f.writeLimit - f.written;
    if (left > 0) {
        const long long granted = left < (long long)size ? left : (long long)size;
        f.written += granted;
        return ssize_t(granted);
    }
    ++f.failures;
    if (f.stall) {
        lock.unlock();
        for (;;)
            pause();
    }
    errno = ENOSPC;
    return -1;
}

// As allowedWrite, for a read of size bytes at offset of fd: up to the unreadable range of
// the watched file, and EIO once the read starts inside it.
ssize_t allowedRead(int fd, size_t size, long long offset)
{
    Faults& f = faults();
    if (!f.active.load() || size == 0)
        return ssize_t(size);
    const std::string path = pathOf(fd);
    std::lock_guard<std::mutex> lock(f.mutex);
    if (f.readFile.empty() || path != f.readFile)
        return ssize_t(size);
    if (offset < 0)
        offset = lseek(fd, 0, SEEK_CUR);
    if (offset + (long long)size <= f.readFrom || offset >= f.readTo)
        return ssize_t(size);
    if (offset < f.readFrom)
        return ssize_t(f.readFrom - offset);
    ++f.failures;
    errno = EIO;
    return -1;
}

void updateActive(Faults& f)
{
    f.active = !f.writeFolder.empty() || !f.readFile.empty();
}

std::string textOf(const char* text)
{
    return text ? text : "";
}

long long numberFromEnvironment(const char* name)
{
    const char* text = std::getenv(name);
    return text ? std::atoll(text) : 0;
}

__attribute__((constructor)) void readEnvironment()
{
    Faults& f = faults();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.writeFolder = textOf(std::getenv("STRIVELA_FAULT_WRITE_DIR"));
    f.writeLimit = numberFromEnvironment("STRIVELA_FAULT_WRITE_LIMIT");
    f.stall = numberFromEnvironment("STRIVELA_FAULT_WRITE_STALL") != 0;
    f.readFile = textOf(std::getenv("STRIVELA_FAULT_READ_FILE"));
    f.readFrom = numberFromEnvironment("STRIVELA_FAULT_READ_FROM");
    f.readTo = numberFromEnvironment("STRIVELA_FAULT_READ_TO");
    updateActive(f);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void strivela_fault_fail_writes(const char* folder, long long limit)
{
    Faults& f = faults();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.writeFolder = textOf(folder);
    f.writeLimit = limit;
    f.written = 0;
    f.stall = false;
    updateActive(f);
}

__attribute__((visibility("default"))) void strivela_fault_fail_reads(const char* file, long long from, long long to)
{
    Faults& f = faults();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.readFile = textOf(file);
    f.readFrom = from;
    f.readTo = to;
    updateActive(f);
}

__attribute__((visibility("default"))) void strivela_fault_reset()
{
    Faults& f = faults();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.writeFolder.clear();
    f.readFile.clear();
    f.written = 0;
    f.failures = 0;
    updateActive(f);
}

__attribute__((visibility("default"))) long long strivela_fault_failures()
{
    return faults().failures.load();
}

__attribute__((visibility("default"))) ssize_t write(int fd, const void* data, size_t size)
{
    static const WriteFn next = nextSymbol<WriteFn>("write");
    const ssize_t allowed = allowedWrite(fd, size);
    return allowed < 0 ? -1 : next(fd, data, size_t(allowed));
}

__attribute__((visibility("default"))) ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    static const PwriteFn next = nextSymbol<PwriteFn>("pwrite");
    const ssize_t allowed = allowedWrite(fd, size);
    return allowed < 0 ? -1 : next(fd, data, size_t(allowed), offset);
}

__attribute__((visibility("default"))) ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset)
{
    static const PwriteFn next = nextSymbol<PwriteFn>("pwrite64");
    const ssize_t allowed = allowedWrite(fd, size);
    return allowed < 0 ? -1 : next(fd, data, size_t(allowed), offset);
}

__attribute__((visibility("default"))) ssize_t writev(int fd, const iovec* parts, int count)
{
    static const WritevFn next = nextSymbol<WritevFn>("writev");
    size_t size = 0;
    for (int i = 0; i < count; ++i)
        size += parts[i].iov_len;
    const ssize_t allowed = allowedWrite(fd, size);
    if (allowed < 0)
        return -1;
    if (size_t(allowed) == size)
        return next(fd, parts, count);
    // Partly allowed: the first part, cut short, is a valid short write.
    const size_t first = count > 0 ? std::min(parts[0].iov_len, size_t(allowed)) : 0;
    static const WriteFn plain = nextSymbol<WriteFn>("write");
    return count > 0 ? plain(fd, parts[0].iov_base, first) : 0;
}

__attribute__((visibility("default"))) ssize_t read(int fd, void* data, size_t size)
{
    static const ReadFn next = nextSymbol<ReadFn>("read");
    const ssize_t allowed = allowedRead(fd, size, -1);
    return allowed < 0 ? -1 : next(fd, data, size_t(allowed));
}

__attribute__((visibility("default"))) ssize_t pread(int fd, void* data, size_t size, off_t offset)
{
    static const PreadFn next = nextSymbol<PreadFn>("pread");
    const ssize_t allowed = allowedRead(fd, size, offset);
    return allowed < 0 ? -1 : next(fd, data, size_t(allowed), offset);
}

__attribute__((visibility("default"))) ssize_t pread64(int fd, void* data, size_t size, off_t offset)
{
    static const PreadFn next = nextSymbol<PreadFn>("pread64");
    const ssize_t allowed = allowedRead(fd, size, offset);
    return allowed < 0 ? -1 : next(fd, data, size_t(allowed), offset);
}

} // extern "C"
