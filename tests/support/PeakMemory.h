#pragma once

#include <QByteArray>
#include <QFile>

// The process's resident memory as the kernel counts it, in KiB.
namespace fixtures {

struct PeakMemory {
    // Makes the present size the peak again; false where the kernel does not allow it.
    static bool reset()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    }
    // A field of /proc/self/status ("VmRSS:", "VmHWM:"), or -1.
    static qint64 kib(const char* field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong();
        }
        return -1;
    }
};

} // namespace fixtures
