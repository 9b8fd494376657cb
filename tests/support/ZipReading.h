/*
 * readArchive makes one pass from the first member to the last and returns a ReadArchive by value,
 * with the contents of the members held in memory. Failure is reported through ok and error
 * instead of an exception. Members read whole before a failure stay in the list, so check ok
 * before taking the list as complete.
 */
#pragma once

// Reading back the archives the program writes: member names, contents and whether each
// member is encrypted, through libarchive.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace fixtures {

struct ReadMember {
    QString name;
    QByteArray data;
    bool encrypted = false;
};

struct ReadArchive {
    bool ok = false;
    QString error;
    QList<ReadMember> members;
    QStringList names() const
    {
        QStringList out;
        for (const ReadMember& m : members)
            out << m.name;
        return out;
    }
};

inline ReadArchive readArchive(const QString& path, const QByteArray& password = {})
{
    ReadArchive result;
    // The deleter frees the libarchive handle on the early returns as well as at the end.
    std::unique_ptr<archive, int (*)(archive*)> in(archive_read_new(), archive_read_free);
    archive_read_support_format_all(in.get());
    archive_read_support_filter_all(in.get());
    if (!password.isEmpty())
        archive_read_add_passphrase(in.get(), password.constData());
    if (archive_read_open_filename(in.get(), QFile::encodeName(path).constData(), 65536) != ARCHIVE_OK) {
        result.error = QString::fromLocal8Bit(archive_error_string(in.get()));
        return result;
    }
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(in.get(), &entry)) == ARCHIVE_OK) {
        ReadMember member;
        // libarchive gives null when the name cannot be turned into UTF-8; the name as stored is
        // then decoded by the locale.
        const char* utf8 = archive_entry_pathname_utf8(entry);
        member.name = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(entry));
        member.encrypted = archive_entry_is_encrypted(entry);
        char block[65536];
        la_ssize_t got = 0;
        // Zero ends the member's data and a negative count is an error, so a member that breaks
        // off midway is not added.
        while ((got = archive_read_data(in.get(), block, sizeof block)) > 0)
            member.data.append(block, int(got));
        if (got < 0) {
            result.error = QString::fromLocal8Bit(archive_error_string(in.get()));
            return result;
        }
        result.members << member;
    }
    // The loop also stops on a warning or an error; reaching the end of the archive is what counts
    // as success.
    result.ok = status == ARCHIVE_EOF;
    if (!result.ok)
        result.error = QString::fromLocal8Bit(archive_error_string(in.get()));
    return result;
}

} // namespace fixtures
