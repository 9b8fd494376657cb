/*
 * Decides from a file's name, its stat data and its first bytes whether it is worth handing to a
 * reader, and words the refusal. factsOf() does the disk access, judge() weighs the collected
 * facts without touching the disk, and of() chains the two. message() works out the kind from the
 * path again, so it needs the path that was judged.
 */
#include "loading/ComicFileCheck.h"

#include "archives/ArchiveExtraction.h"
#include "archives/ArchiveProbe.h"
#include "common/OwnedFd.h"
#include "common/SystemErrorReason.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace strivela {

namespace {

// Content without a signature that a reader may still take: an old tar has no mark, and a
// self-extracting archive begins with its program.
bool mayHideArchive(ComicKind kind, const QByteArray& head)
{
    return kind == ComicKind::Tar || head.startsWith("MZ");
}

} // namespace

ComicFileCheck::Facts ComicFileCheck::factsOf(const QString& path, bool readContent)
{
    Facts facts;
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0) {
        // Saved at once, before another call can change errno. EACCES leaves exists true and ends
        // as Unreadable, while ENOENT ends as Missing.
        const int number = errno;
        // A folder on the way that cannot be searched hides a file that may well be there.
        facts.exists = number != ENOENT && number != ENOTDIR;
        facts.readError = number;
        return facts;
    }
    facts.exists = true;
    if (S_ISDIR(status.st_mode)) {
        facts.readError = EISDIR;
        return facts;
    }
    facts.size = status.st_size;
    if (!readContent)
        return facts;
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
    const OwnedFd file(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.isValid()) {
        facts.readError = errno;
        return facts;
    }
    facts.head.resize(ArchiveProbe::HeadSize);
    qint64 got = 0;
    // One read may return less than asked, so it repeats until head is full, the file ends or an
    // error other than EINTR comes.
    while (got < facts.head.size()) {
        const ssize_t n = ::read(file.get(), facts.head.data() + got, size_t(facts.head.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            facts.readError = errno;
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    // Drops the unfilled tail, so that only bytes from the file are sniffed; a file shorter than
    // HeadSize still counts as read.
    facts.head.truncate(int(got));
    facts.contentRead = facts.readError == 0;
    return facts;
}

ComicFileCheck ComicFileCheck::judge(ComicKind kind, const Facts& facts)
{
    // Tested before readError, which is set for a missing file too.
    if (!facts.exists)
        return {Verdict::Missing, facts.readError};
    if (facts.readError != 0)
        return {Verdict::Unreadable, facts.readError};
    if (kind == ComicKind::None)
        return {Verdict::NotAComic, 0};
    if (facts.size == 0)
        return {Verdict::Empty, 0};
    const bool archive = archiveFamilyOf(kind) != ArchiveFamily::None;
    // Content can only overrule an archive name, and only when it was read. A recognised signature
    // of another family than the name suggests still passes.
    if (archive && facts.contentRead && ArchiveProbe::sniff(facts.head) == ArchiveFamily::None
        && !mayHideArchive(kind, facts.head))
        return {Verdict::NotAComic, 0};
    return {};
}

ComicFileCheck ComicFileCheck::of(const QString& path)
{
    return judge(comicKindOf(path), factsOf(path));
}

QString ComicFileCheck::message(const QString& path) const
{
    switch (m_verdict) {
    case Verdict::Readable:
        break;
    case Verdict::Missing:
        return QStringLiteral("Файл '%1' не найден.").arg(path);
    case Verdict::Unreadable:
        return QStringLiteral("Не удалось прочитать файл '%1': %2.")
            .arg(path, systemErrorReason(m_error, FileAccess::Read));
    case Verdict::Empty:
        return QStringLiteral("Файл '%1' пуст: его размер 0 байт.").arg(path);
    case Verdict::NotAComic:
        // The verdict has two causes: a name of no known kind, or an archive name whose content
        // showed no archive.
        if (comicKindOf(path) == ComicKind::None)
            return QStringLiteral("Файл '%1' не является комиксом: Halvik Strivela не открывает файлы этого типа.")
                .arg(path);
        return QStringLiteral("Файл '%1' не является комиксом: в нём нет архива ZIP, RAR, 7z или TAR.").arg(path);
    }
    return {};
}

} // namespace strivela
