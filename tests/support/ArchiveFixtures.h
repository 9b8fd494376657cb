#pragma once

// Archives made at test time, and a scripted RAR library, for the archive tests.

#include "archives/RarLibrary.h"

#include "support/RealFixtures.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>

namespace fixtures {

struct ZipMember {
    QByteArray name;
    QByteArray data;
    enum Kind { File, Folder, Symlink, HardLink } kind = File;
    QByteArray linkTarget;
};

inline ZipMember file(const QByteArray& name, const QByteArray& data = QByteArray())
{
    return ZipMember{name, data.isEmpty() ? "page " + name : data, ZipMember::File, {}};
}

struct ArchiveWriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct ArchiveReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// Writes an archive of libarchive's format (ARCHIVE_FORMAT_ZIP, _7ZIP, _TAR_...), a ZIP
// encrypted with traditional PKWARE encryption when a password is given. Returns "" or the
// step that failed: libarchive without a passphrase silently writes a broken encrypted
// archive, so every step is checked.
// The ZIP and 7z check sum of data, for archives written by hand.
inline quint32 crc32Of(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The bytes the process has read from files so far, as the kernel counts them.
inline qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// A comic of many pages that do not compress, so that its members lie far apart.
inline QList<ZipMember> longComic(int pages, int pageSize)
{
    QList<ZipMember> members;
    quint32 state = 12345;
    for (int i = 0; i < pages; ++i) {
        QByteArray data(pageSize, Qt::Uninitialized);
        for (char& c : data) {
            state = state * 1103515245u + 12345u;
            c = char(state >> 24);
        }
        members << file(QStringLiteral("page%1.jpg").arg(i, 4, 10, QLatin1Char('0')).toLatin1(), data);
    }
    return members;
}

inline QString writeArchive(const QString& path, const QList<ZipMember>& members, int format,
                            const QByteArray& password = {})
{
    std::unique_ptr<archive, ArchiveWriteFree> w(archive_write_new());
    if (!w || archive_write_set_format(w.get(), format) != ARCHIVE_OK)
        return QStringLiteral("format");
    if (!password.isEmpty()
        && (archive_write_set_options(w.get(), "zip:encryption=zipcrypt") != ARCHIVE_OK
            || archive_write_set_passphrase(w.get(), password.constData()) != ARCHIVE_OK))
        return QStringLiteral("encryption: ") + QString::fromUtf8(archive_error_string(w.get()));
    if (archive_write_open_filename(w.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK)
        return QStringLiteral("open: ") + QString::fromUtf8(archive_error_string(w.get()));
    for (const ZipMember& m : members) {
        std::unique_ptr<archive_entry, EntryFree> e(archive_entry_new());
        archive_entry_set_pathname(e.get(), m.name.constData());
        archive_entry_set_mtime(e.get(), 1700000000, 0);
        if (m.kind == ZipMember::Folder) {
            archive_entry_set_filetype(e.get(), AE_IFDIR);
            archive_entry_set_perm(e.get(), 0755);
        } else if (m.kind == ZipMember::Symlink) {
            archive_entry_set_filetype(e.get(), AE_IFLNK);
            archive_entry_set_perm(e.get(), 0777);
            archive_entry_set_symlink(e.get(), m.linkTarget.constData());
        } else if (m.kind == ZipMember::HardLink) {
            archive_entry_set_filetype(e.get(), AE_IFREG);
            archive_entry_set_perm(e.get(), 0644);
            archive_entry_set_hardlink(e.get(), m.linkTarget.constData());
        } else {
            archive_entry_set_filetype(e.get(), AE_IFREG);
            archive_entry_set_perm(e.get(), 0644);
            archive_entry_set_size(e.get(), m.data.size());
        }
        if (archive_write_header(w.get(), e.get()) != ARCHIVE_OK)
            return QStringLiteral("header %1: %2").arg(QString::fromUtf8(m.name), QString::fromUtf8(archive_error_string(w.get())));
        if (m.kind == ZipMember::File && !m.data.isEmpty()
            && archive_write_data(w.get(), m.data.constData(), static_cast<size_t>(m.data.size())) != m.data.size())
            return QStringLiteral("data %1").arg(QString::fromUtf8(m.name));
    }
    if (archive_write_close(w.get()) != ARCHIVE_OK)
        return QStringLiteral("close: ") + QString::fromUtf8(archive_error_string(w.get()));
    return {};
}

inline QString writeZip(const QString& path, const QList<ZipMember>& members, const QByteArray& password = {})
{
    return writeArchive(path, members, ARCHIVE_FORMAT_ZIP, password);
}

// Whether libarchive lets password past the header of any member of the encrypted zip at path:
// a member that turns it away fails on its own, anything else got past the check.
inline bool headerCheckPasses(const QString& path, const QByteArray& password)
{
    std::unique_ptr<archive, ArchiveReadFree> r(archive_read_new());
    archive_read_support_format_zip(r.get());
    archive_read_add_passphrase(r.get(), password.constData());
    if (archive_read_open_filename(r.get(), QFile::encodeName(path).constData(), 10240) != ARCHIVE_OK)
        return true;
    archive_entry* e = nullptr;
    while (archive_read_next_header(r.get(), &e) == ARCHIVE_OK) {
        char byte = 0;
        if (archive_read_data(r.get(), &byte, 1) != ARCHIVE_FAILED)
            return true;
    }
    return false;
}

// A zip encrypted with password that turns wrong away at every member's header. Traditional
// zip encryption checks a password against one byte of a random header, so a given wrong
// password gets past one member in 256; its decoding then fails as damage would, or for good.
// Returns "" or the step that failed, as writeArchive().
inline QString writeZipRefusing(const QString& path, const QList<ZipMember>& members, const QByteArray& password,
                                const QByteArray& wrong)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QString failure = writeZip(path, members, password);
        if (!failure.isEmpty() || wrong.isEmpty() || wrong == password || !headerCheckPasses(path, wrong))
            return failure;
    }
    return QStringLiteral("no archive turned the wrong password away");
}

// The format an archive named so is written in: 7z for cb7 and 7z, tar (with long names
// allowed, and the "ustar" mark) for cbt and tar, else ZIP.
inline int formatForName(const QString& name)
{
    const QString ext = QFileInfo(name).suffix().toLower();
    if (ext == QLatin1String("cb7") || ext == QLatin1String("7z"))
        return ARCHIVE_FORMAT_7ZIP;
    if (ext == QLatin1String("cbt") || ext == QLatin1String("tar"))
        return ARCHIVE_FORMAT_TAR_PAX_RESTRICTED;
    return ARCHIVE_FORMAT_ZIP;
}

// Debian's 7zip package installs the program as 7zz; older systems call it 7z.
inline QString sevenZipProgram()
{
    for (const char* name : {"7zz", "7z", "7za"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// Runs 7-Zip in folder; "" or what went wrong.
inline QString runSevenZip(const QString& folder, const QStringList& arguments)
{
    const QString program = sevenZipProgram();
    if (program.isEmpty())
        return QStringLiteral("no 7-Zip");
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.start(program, arguments);
    if (!zip.waitForFinished(60000) || zip.exitStatus() != QProcess::NormalExit || zip.exitCode() != 0)
        return QStringLiteral("7-Zip failed: ") + QString::fromLocal8Bit(zip.readAllStandardError());
    return {};
}

// Writes each member as a file of that name into folder.
inline bool writeFiles(const QString& folder, const QList<ZipMember>& members)
{
    for (const ZipMember& m : members) {
        QFile f(folder + QLatin1Char('/') + QString::fromUtf8(m.name));
        if (!f.open(QIODevice::WriteOnly) || f.write(m.data) != m.data.size())
            return false;
    }
    return true;
}

// A ZIP with AES-256 encrypted members, made by 7-Zip from files with these names.
inline QString writeAesZip(const QString& path, const QList<ZipMember>& members, const QByteArray& password)
{
    const QString program = sevenZipProgram();
    QTemporaryDir source;
    if (program.isEmpty() || !source.isValid())
        return QStringLiteral("no 7-Zip");
    QStringList names;
    for (const ZipMember& m : members) {
        QFile f(source.filePath(QString::fromUtf8(m.name)));
        if (!f.open(QIODevice::WriteOnly) || f.write(m.data) != m.data.size())
            return QStringLiteral("source file");
        names << QString::fromUtf8(m.name);
    }
    QProcess zip;
    zip.setWorkingDirectory(source.path());
    zip.start(program, QStringList{QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES256"),
                                   QStringLiteral("-p") + QString::fromUtf8(password), path} + names);
    if (!zip.waitForFinished(60000) || zip.exitStatus() != QProcess::NormalExit || zip.exitCode() != 0)
        return QStringLiteral("7-Zip failed: ") + QString::fromLocal8Bit(zip.readAllStandardError());
    return {};
}

// The entries of a folder, links and sub-folders included, each with its kind.
inline QStringList folderEntries(const QString& folder)
{
    QStringList entries;
    const QFileInfoList infos = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : infos) {
        struct stat st {};
        ::lstat(QFile::encodeName(info.absoluteFilePath()).constData(), &st);
        const QString kind = S_ISREG(st.st_mode)   ? QString()
            : S_ISLNK(st.st_mode)                  ? QStringLiteral(" (link)")
            : S_ISDIR(st.st_mode)                  ? QStringLiteral(" (folder)")
                                                   : QStringLiteral(" (other)");
        entries << info.fileName() + kind;
    }
    return entries;
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A RAR library played from a script, to drive the reader through cases no real archive
// here has: passwords that decrypt, every error code, volumes, comments.
struct FakeMember {
    QString name;
    quint64 size = 0;
    strivela::RarEntryKind kind = strivela::RarEntryKind::File;
    QList<qint64> chunks;       // data passed to the callback while testing or extracting
    QByteArray password;        // required to test or extract, when not empty
    int processResult = 0;      // returned by processFile when nothing else fails
    QString volumeBefore;       // a volume announced before this member's data
    QString missingVolume;      // a volume asked for before this member's data
};

struct FakeRarScript {
    int openResult = 0;
    int commentState = 0;
    QString comment;
    QByteArray headerPassword;  // asked for while opening, as for encrypted headers
    QList<FakeMember> members;
    int endCode = strivela::RarCode::EndArchive;
    // Filled while playing.
    QStringList calls;
    QByteArray passwordSet;
    QList<QByteArray> passwordsAnswered;
    QStringList volumesAnswered;
};

class FakeRarArchive : public strivela::RarArchive {
public:
    FakeRarArchive(FakeRarScript& script, strivela::RarCallback callback)
        : m_script(script)
        , m_callback(std::move(callback))
    {
    }
    ~FakeRarArchive() override { m_script.calls << QStringLiteral("close"); }

    bool openHeaders()
    {
        return m_script.headerPassword.isEmpty() || askPassword() == m_script.headerPassword;
    }
    void setCallback(strivela::RarCallback callback) override
    {
        m_script.calls << QStringLiteral("setCallback");
        m_callback = std::move(callback);
    }
    void setPassword(const QByteArray& password) override
    {
        m_script.calls << QStringLiteral("setPassword");
        m_script.passwordSet = password;
        m_password = password;
    }
    int readHeader(strivela::RarHeader& header) override
    {
        header = strivela::RarHeader();
        header.arcName = QStringLiteral("fake.part1.rar");
        if (m_next >= m_script.members.size())
            return m_script.endCode;
        const FakeMember& m = m_script.members[m_next++];
        header.fileName = m.name;
        header.unpSize = static_cast<quint32>(m.size & 0xFFFFFFFFu);
        header.unpSizeHigh = static_cast<quint32>(m.size >> 32);
        header.unpVer = 29;
        header.kind = m.kind;
        return 0;
    }
    int processFile(strivela::RarOperation operation, const QString&, const QString& destName) override
    {
        const FakeMember& m = m_script.members[m_next - 1];
        m_script.calls << QStringLiteral("process %1 %2 %3").arg(int(operation)).arg(m.name, destName);
        if (!m.volumeBefore.isEmpty() && volume(m.volumeBefore, strivela::RarMessage::VolumeNotify) == -1)
            return strivela::RarCode::OpenError;
        if (!m.missingVolume.isEmpty() && volume(m.missingVolume, strivela::RarMessage::VolumeAsk) == -1)
            return strivela::RarCode::OpenError;
        if (operation == strivela::RarOperation::Skip)
            return m.processResult;
        if (!m.password.isEmpty() && m_password.isEmpty())
            m_password = askPassword();
        if (!m.password.isEmpty() && m_password != m.password)
            return strivela::RarCode::BadData;
        QByteArray written;
        for (qint64 chunk : m.chunks) {
            const QByteArray data(static_cast<int>(chunk), 'x');
            if (m_callback(strivela::RarMessage::ProcessData, reinterpret_cast<std::intptr_t>(data.constData()), chunk) == -1)
                return strivela::RarCode::Unknown;
            written += data;
        }
        if (operation == strivela::RarOperation::Extract && m.processResult == 0) {
            QFile out(destName);
            if (!out.open(QIODevice::WriteOnly) || out.write(written) != written.size())
                return strivela::RarCode::CreateError;
        }
        return m.processResult;
    }

private:
    QByteArray askPassword()
    {
        QByteArray buffer(128, '\x7f');
        m_callback(strivela::RarMessage::NeedPassword, reinterpret_cast<std::intptr_t>(buffer.data()), buffer.size());
        const QByteArray answer(buffer.constData(), static_cast<int>(qstrnlen(buffer.constData(), buffer.size())));
        m_script.passwordsAnswered << answer;
        return answer;
    }
    int volume(const QString& name, int kind)
    {
        QByteArray buffer = QFile::encodeName(name);
        buffer.append(QByteArray(strivela::RarMessage::kVolumeNameBufferSize - buffer.size(), '\0'));
        const int answer = m_callback(strivela::RarMessage::ChangeVolume, reinterpret_cast<std::intptr_t>(buffer.data()), kind);
        m_script.volumesAnswered << QString::number(answer) + QLatin1Char(' ') + QFile::decodeName(buffer.constData());
        return answer;
    }

    FakeRarScript& m_script;
    strivela::RarCallback m_callback;
    QByteArray m_password;
    int m_next = 0;
};

class FakeRarLibrary : public strivela::RarLibrary {
public:
    explicit FakeRarLibrary(FakeRarScript& script)
        : m_script(script)
    {
    }
    std::unique_ptr<strivela::RarArchive> open(strivela::RarOpenData& data) override
    {
        m_script.calls << QStringLiteral("open %1").arg(int(data.openMode));
        data.openResult = m_script.openResult;
        data.commentState = m_script.commentState;
        data.comment = m_script.comment;
        if (m_script.openResult != 0)
            return nullptr;
        auto archive = std::make_unique<FakeRarArchive>(m_script, data.callback);
        if (!archive->openHeaders()) {
            data.openResult = strivela::RarCode::BadData;
            return nullptr;
        }
        return archive;
    }
    QString name() const override { return QStringLiteral("scripted"); }

private:
    FakeRarScript& m_script;
};

} // namespace fixtures
