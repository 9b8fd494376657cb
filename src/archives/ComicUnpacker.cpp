/*
 * Chooses a reader by the archive's family at construction and passes the later steps to it.
 * list() has to run before unpack(): it marks an empty or unrecognised archive as done, which
 * keeps unpack() from calling a reader that does not exist. It also stores the names unpackAlone()
 * accepts.
 */
#include "archives/ComicUnpacker.h"

#include "archives/RarComicArchive.h"
#include "archives/ZipFamilyArchive.h"

namespace strivela {

ComicUnpacker::ComicUnpacker(const QString& path, const QString& workFolder, const CTKUnrar& unrar, ExtractionUi& ui,
                             const DiskSpaceGuard& guard)
    : m_path(path)
    , m_family(archiveFamilyOfFile(path))
    , m_password(path, ui)
{
    // The reader is given m_password, which is declared before m_archive and so is destroyed after
    // it.
    if (m_family == ArchiveFamily::Rar)
        m_archive = std::make_unique<RarComicArchive>(path, unrar, workFolder, ui, m_password, guard);
    else if (m_family != ArchiveFamily::None)
        m_archive = std::make_unique<ZipFamilyArchive>(path, m_family, workFolder, ui, m_password, guard);
}

ComicUnpacker::~ComicUnpacker() = default;

QStringList ComicUnpacker::list()
{
    m_names = m_archive ? m_archive->list() : QStringList();
    m_done = m_names.isEmpty();
    // Nothing will be unpacked, so this is where a failed listing gets told.
    if (m_done)
        reportProblems();
    return m_names;
}

void ComicUnpacker::unpack(const QStringList& names, const Unpacked& unpacked, const StopRequested& stop)
{
    if (!m_done)
        m_done = m_archive->extract(names, unpacked, stop);
}

bool ComicUnpacker::unpackAlone(const QString& name)
{
    if (m_done || !m_names.contains(name))
        return false;
    return m_archive->extractAlone(name);
}

void ComicUnpacker::reportProblems()
{
    if (m_archive)
        m_archive->reportProblems();
}

} // namespace strivela
