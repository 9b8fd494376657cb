/*
 * Finds the first page of a comic and holds the path of its file. The constructor does all the
 * work: a directory is listed and its page used in place, while an archive is listed and one
 * member unpacked into a work folder. That folder is removed with the object, so the object must
 * outlive every use of the path. Messages raised while unpacking are collected and become the text
 * of the error thrown.
 */
#include "thumbnailer/CoverPage.h"

#include "archives/ArchiveExtraction.h"
#include "archives/ComicUnpacker.h"
#include "loading/ArchivePages.h"
#include "common/PathHelpers.h"
#include "loading/WorkFolder.h"
#include "common/Error.h"

#include <QFileInfo>

namespace strivela {

namespace {

// Nobody is there to answer: no password is given, and what the readers would show becomes
// the reason the cover could not be made.
class UnattendedUi : public ExtractionUi {
public:
    QString askPassword(const QString&) override
    {
        // Recorded as a message, so that a failure names the encryption and not just the generic
        // fallback.
        m_messages << QStringLiteral("Файл зашифрован.");
        return {};
    }
    void showPlainMessage(const QString& text) override { m_messages << text; }
    void showWarning(const QString& text) override { m_messages << text; }

    QString reason(const QString& fallback) const
    {
        return m_messages.isEmpty() ? fallback : m_messages.join(QLatin1Char('\n'));
    }

private:
    QStringList m_messages;
};

} // namespace

CoverPage::CoverPage(const QString& path, CTKUnrar& unrar, const DiskSpaceGuard& guard)
{
    const QFileInfo info(path);
    // Directories are tested first, so a folder whose name looks like an archive's is still listed
    // as a folder.
    if (info.isDir())
        openFolder(path);
    else if (info.isFile() && archiveFamilyOf(comicKindOf(path)) != ArchiveFamily::None)
        unpackFirstPage(path, unrar, guard);
    else
        throw Error(EINVAL, QStringLiteral("Файл %1 не является комиксом.").arg(path));
}

CoverPage::~CoverPage() = default;

void CoverPage::FolderRemover::operator()(WorkFolder* folder) const
{
    folder->remove();
    delete folder;
}

QString CoverPage::workFolder() const
{
    return m_workFolder ? m_workFolder->path() : QString();
}

void CoverPage::openFolder(const QString& path)
{
    const PageList pages = findPageList(path, pagePatterns());
    if (pages.isEmpty())
        throw Error(ENOENT, QStringLiteral("Папка %1 не содержит страниц.").arg(path));
    m_file = pages.pathOf(0);
}

void CoverPage::unpackFirstPage(const QString& path, CTKUnrar& unrar, const DiskSpaceGuard& guard)
{
    // Ownership moves to the pointer whose deleter also removes the folder from disk. It is stored
    // in the member before the steps that can throw, because a constructor that throws still
    // destroys its finished members.
    m_workFolder.reset(WorkFolder::create(NewWorkFolderName()).release());
    UnattendedUi ui;
    ComicUnpacker unpacker(path, m_workFolder->path(), unrar, ui, guard);
    const bool extended = comicKindOf(path) == ComicKind::Extended;
    const ArchivePages listed =
        archivePages(m_workFolder->path(), unpacker.list(), extended ? extendedFormatPatterns() : pagePatterns());
    if (listed.pages.isEmpty())
        throw Error(ENOENT, ui.reason(QStringLiteral("Файл %1 не содержит страниц.").arg(path)));
    // The extended format lists a page by its thumbnail; the cover is its full picture, as the
    // viewer shows it, unless the archive lacks one.
    const QString member = extended ? listed.members.front().last() : listed.pages.files.first();
    if (!unpacker.unpackAlone(member)) {
        // Called before reason, so that whatever it shows through ui is part of the error text.
        unpacker.reportProblems();
        throw Error(EIO, ui.reason(QStringLiteral("Страница %1 не распакована.").arg(member)));
    }
    m_file = listed.pages.folder + QLatin1Char('/') + member;
}

} // namespace strivela
