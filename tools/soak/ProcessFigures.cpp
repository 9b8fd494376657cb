/*
 * Takes a snapshot of the process from /proc/self and counts leftover work folders and lock files
 * in a given folder by name pattern. It keeps no state, so snapshots can be compared.
 */
#include "ProcessFigures.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// A field of /proc/self/status such as "Threads:", as a number.
long statusField(const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files in /proc report size 0, so the text is read whole and then split.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// System is needed to list links to pipes and sockets, whose targets are not real paths.
int countDescriptors()
{
    // The listing holds one descriptor of its own while it reads.
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size()) - 1;
}

} // namespace

ProcessFigures ProcessFigures::now(const QString& tempFolder)
{
    ProcessFigures figures;
    // The kernel gives kB: 204800 becomes 200.0.
    figures.residentMiB = double(statusField("VmRSS:")) / 1024.0;
    figures.threads = int(statusField("Threads:"));
    figures.openDescriptors = countDescriptors();
    const QDir temp(tempFolder);
    figures.workFolders = int(temp.entryList({QStringLiteral("~rlq*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size());
    figures.lockFiles = int(temp.entryList({QStringLiteral("~rlq*.lock")}, QDir::Files | QDir::Hidden).size());
    return figures;
}
