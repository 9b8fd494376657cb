#include "export/cZip.h"

#include "archives/WipeSecret.h"
#include "common/PathHelpers.h"
#include "common/SystemErrorReason.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <memory>

namespace strivela {

namespace {

struct ArchiveWriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
using WritePtr = std::unique_ptr<archive, ArchiveWriteFree>;

struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using EntryPtr = std::unique_ptr<archive_entry, EntryFree>;

constexpr qint64 kBlock = 64 * 1024;

// A failed libarchive call as (result, text): its errno when it set one. libarchive's own
// text for a failed write is only "Write error"; a failure of the system (a full disk) is told
// in the reader's words instead, naming the folder the archive goes into. EILSEQ and EINVAL
// stand for libarchive's own format and usage errors, whose text says it all.
std::pair<int, QString> archiveFailure(archive* a, const QString& zipFile)
{
    const int number = archive_errno(a);
    const bool systemError = number > 0 && number != EILSEQ && number != EINVAL;
    if (systemError)
        return { number, QStringLiteral("Не удалось записать архив в папку %1: %2.")
                             .arg(QFileInfo(zipFile).absolutePath(), systemErrorReason(number, FileAccess::Write)) };
    const char* text = archive_error_string(a);
    const QString description = text ? QString::fromLocal8Bit(text) : QStringLiteral("сбой библиотеки архивов");
    return { number > 0 ? number : cZip::ResultArchive, description };
}

} // namespace

bool cZip::askPassword(QString& password)
{
    if (!m_passwordRequest)
        return false;
    QString answer;
    if (!m_passwordRequest(answer, MaxPasswordLength, false))
        return false;
    // Leading and trailing blanks are never part of the key.
    password = answer.trimmed().left(MaxPasswordLength);
    return !password.isEmpty();
}

void cZip::fail(int result, const QString& text)
{
    m_result = result;
    m_errorText = text;
}

void cZip::Zip()
{
    m_result = 0;
    m_errorText.clear();

    QString password;
    if (m_encrypt && !askPassword(password)) {
        fail(ResultNoPassword, QStringLiteral("Пароль не задан."));
        return;
    }

    WritePtr out(archive_write_new());
    if (!out) {
        fail(ENOMEM, QStringLiteral("Не хватает памяти для записи архива."));
        return;
    }
    QByteArray secret = password.toUtf8();
    auto report = [&] {
        const auto [number, text] = archiveFailure(out.get(), m_zipFile);
        fail(number, text);
    };
    // Without a passphrase libarchive would write a broken encrypted archive without
    // complaint, so every step is checked.
    bool ready = archive_write_set_format_zip(out.get()) == ARCHIVE_OK;
    if (ready && m_encrypt) {
        ready = archive_write_set_options(out.get(), "zip:encryption=zipcrypt") == ARCHIVE_OK
            && archive_write_set_passphrase(out.get(), secret.constData()) == ARCHIVE_OK;
    }
    wipeSecret(secret);
    if (!ready || archive_write_open_filename(out.get(), QFile::encodeName(m_zipFile).constData()) != ARCHIVE_OK) {
        report();
        return;
    }

    bool written = true;
    for (const QString& spec : qAsConst(m_specs)) {
        if (m_cancel && m_cancel(spec)) {
            fail(ResultCancelled, QStringLiteral("Запись архива отменена."));
            written = false;
            break;
        }
        QFile in(spec);
        if (!in.open(QIODevice::ReadOnly)) {
            fail(EIO, QStringLiteral("Не удалось прочитать файл %1: %2").arg(spec, in.errorString()));
            written = false;
            break;
        }
        EntryPtr entry(archive_entry_new());
        archive_entry_set_pathname_utf8(entry.get(), fileNameOf(spec).toUtf8().constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), in.size());
        archive_entry_set_mtime(entry.get(), QFileInfo(spec).lastModified().toSecsSinceEpoch(), 0);
        if (archive_write_header(out.get(), entry.get()) != ARCHIVE_OK) {
            report();
            written = false;
            break;
        }
        while (written && !in.atEnd()) {
            const QByteArray block = in.read(kBlock);
            if (block.isEmpty() && in.error() != QFile::NoError) {
                fail(EIO, QStringLiteral("Не удалось прочитать файл %1: %2").arg(spec, in.errorString()));
                written = false;
            } else if (archive_write_data(out.get(), block.constData(), size_t(block.size())) < 0) {
                report();
                written = false;
            }
        }
        if (!written)
            break;
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
            report();
            written = false;
            break;
        }
    }
    // Closing flushes the central directory: a full disk shows up here at the latest.
    if (archive_write_close(out.get()) != ARCHIVE_OK && written) {
        report();
        written = false;
    }
    out.reset();
    if (!written)
        QFile::remove(m_zipFile);
}

} // namespace strivela
