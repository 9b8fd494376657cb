#pragma once

#include "archives/ArchiveHandle.h"
#include "archives/ArchiveProbe.h"
#include "archives/DiskSpaceGuard.h"
#include "common/CallbackBarrier.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

struct archive;
struct archive_entry;

namespace strivela {

class UnpackTarget;

// Lists and unpacks the ZIP family (CBZ, ZIP, the Office packages, the extended format)
// through libarchive, and in the same way the 7z (CB7) and tar (CBT) archives when its
// format is set so. The opening code makes one instance per open: it sets ZipFile, reads
// the member list with Directory(), selects members and calls Unzip(). Members are always
// unpacked flat into UnzipFolder as regular files; folders, links and devices inside the
// archive are never created. The events are answered through their by-reference arguments
// while the library waits.
class cUnzip {
public:
    // The longest list of selected names one Unzip() accepts.
    static constexpr int kMaxSelectedNames = 1023;

    // Why the last Directory() or Unzip() fell short, for a message to the user. Wrong or
    // refused passwords are not a problem here: those members are simply not unpacked.
    // CannotDecrypt: the archive's names or members are encrypted in a way libarchive cannot
    // undo (any encrypted 7z), so no password can help.
    enum class Problem { None, CannotOpen, NotAnArchive, Damaged, TooManyNames, CannotCreate, DiskSpace, DiskFull,
                         Cancelled, CannotDecrypt };

    // Members are always unpacked flat: folder names from an archive are not trusted to stay
    // inside UnzipFolder.
    struct Options {
        bool OverwriteExisting = false;
    };

    struct Entry {
        QString fileName;  // without its folder
        QString directory; // folder inside the archive, "/" separated, empty at the top
        bool encrypted = false;
        bool selected = true;
        QString path; // the name exactly as the archive gives it
    };

    cUnzip();
    ~cUnzip();
    cUnzip(const cUnzip&) = delete;
    cUnzip& operator=(const cUnzip&) = delete;

    QString ZipFile() const { return m_zipFile; }
    void setZipFile(const QString& path);
    QString UnzipFolder() const { return m_unzipFolder; }
    void setUnzipFolder(const QString& folder) { m_unzipFolder = folder; }
    Options& options() { return m_options; }
    const Options& options() const { return m_options; }
    void setDiskSpaceGuard(DiskSpaceGuard guard) { m_guard = std::move(guard); }
    // Zip (the default), SevenZip or Tar; the others read nothing.
    void setFormat(ArchiveFamily format) { m_format = format; }
    ArchiveFamily format() const { return m_format; }
    // Whether an encrypted member of this format can be unpacked with a password.
    bool canDecrypt() const { return m_format == ArchiveFamily::Zip; }

    // Reads the member list; false when it could not be read completely (the members read
    // before the failure stay listed).
    bool Directory();

    // Members are numbered from 1.
    int FileCount() const { return m_entries.size(); }
    QString Filename(int i) const;
    QString FileDirectory(int i) const;
    bool FileSelected(int i) const;
    void setFileSelected(int i, bool selected);
    bool FileEncrypted(int i) const;

    // Unpacks the selected members, or every member when all or none are selected. True when
    // anything went wrong (a member skipped for its password included); false on success and
    // when ZipFile is empty. What an event handler throws comes out of here once libarchive
    // has returned, with the member it was writing removed.
    bool Unzip();

    Problem problem() const { return m_problem; }
    // The library's or the system's own text for the problem, for the message's second line.
    QString problemDetail() const { return m_problemDetail; }

    std::function<void(const QString& name, bool& bCancel)> Cancel;
    std::function<void(QString& sPassword, bool& bCancel)> PasswordRequest;
    std::function<void(int count, const QString& message)> Progress;
    // A member is complete on disk under this name (flat, inside UnzipFolder).
    std::function<void(const QString& name)> Unpacked;

private:
    enum class Outcome { Unpacked, Skipped, Failed, Stop };

    ArchivePtr openArchive(bool withPasswords, size_t blockSize = kArchiveBlockSize);
    // Lists a ZIP from its central directory alone; false when that reader gives up.
    bool listCentralDirectory();
    const Entry* entryAt(int i) const;
    QVector<bool> wantedMembers(int& selectedCount) const;
    Outcome unpackMember(archive* a, archive_entry* e, const QString& path, UnpackTarget& target);
    Outcome copyData(archive* a, bool encrypted, const QString& path, UnpackTarget& target);
    bool shouldReplace(const UnpackTarget& target, const QString& name) const;
    int readNextHeader(archive* a, archive_entry** e);
    const char* nextPassphrase();
    // libarchive calls it: nothing may be thrown from here (see m_barrier).
    static const char* passphraseCallback(archive* a, void* self) noexcept;
    void noteProblem(Problem problem, const QString& detail);
    void report(const QString& message);

    QString m_zipFile;
    QString m_unzipFolder;
    ArchiveFamily m_format = ArchiveFamily::Zip;
    Options m_options;
    DiskSpaceGuard m_guard = DiskSpaceGuard::system();
    QVector<Entry> m_entries;
    Problem m_problem = Problem::None;
    QString m_problemDetail;

    // State of one Unzip() call.
    bool m_passwordRefused = false;
    bool m_memberAsked = false;
    QByteArray m_passphrase;
    // The password request runs inside libarchive.
    CallbackBarrier m_barrier;
};

} // namespace strivela
