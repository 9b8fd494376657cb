/*
 * Keeps a most-recent-first list of paths in memory and carries it to and from a settings group of
 * numbered keys plus one count key. The count key holds the last index, not the number of entries,
 * so reading and writing must agree on that. Loading and saving both drop entries that the
 * presence test rejects.
 */
#include "app/RecentFiles.h"

#include "app/Options.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace strivela {

namespace {

const QString countKey = QStringLiteral("resentcount");

QString entryKey(int index)
{
    return QStringLiteral("resent") + QString::number(index);
}

// The index of the last stored entry; a damaged count reads as far as anything was ever
// written, so a huge number cannot keep start-up busy.
int storedLast(QSettings& settings)
{
    bool ok = false;
    const qlonglong last = settings.value(countKey, 0).toString().trimmed().toLongLong(&ok);
    if (!ok)
        return 0;
    // A stored 500 is cut to 20, the last of the 21 indexes, while -1 stays as it is and means an
    // empty list.
    return int(qBound(qlonglong(-1), last, qlonglong(RecentFiles::maxStored - 1)));
}

} // namespace

QString recentGroup()
{
    return settingsGroup() + QStringLiteral("/ResentFiles");
}

RecentFiles::RecentFiles(Presence present)
    : m_present(std::move(present))
{
}

void RecentFiles::AddResent(const QString& path)
{
    // Removing has to come first: after the prepend, removeOne would take out the new front entry
    // and leave the old one in place.
    m_entries.removeOne(path);
    m_entries.prepend(path);
}

void RecentFiles::CheckResent()
{
    m_entries.removeIf([this](const QString& path) { return !m_present(path); });
}

void RecentFiles::LoadResent(QSettings& settings)
{
    settings.beginGroup(recentGroup());
    const int last = storedLast(settings);
    for (int i = 0; i <= last; ++i) {
        const QString path = settings.value(entryKey(i)).toString();
        if (!path.isEmpty() && !m_entries.contains(path) && m_present(path))
            m_entries.append(path);
    }
    settings.endGroup();
}

void RecentFiles::SaveResent(QSettings& settings)
{
    CheckResent();
    const int last = int(qMin<qsizetype>(m_entries.size(), maxStored)) - 1;
    settings.beginGroup(recentGroup());
    for (int i = 0; i <= last; ++i)
        settings.setValue(entryKey(i), m_entries.at(i));
    // Three entries write "2". Keys left from a longer list stay in the store, but loading stops
    // at this index.
    settings.setValue(countKey, QString::number(last));
    settings.endGroup();
}

bool RecentFiles::isPresent(const QString& path)
{
    if (!isFolderEntry(path)) {
        const QFileInfo info(path);
        return info.isFile() && !info.isHidden();
    }
    const QFileInfo folder(path);
    if (!folder.isDir())
        return false;
    const QDir dir(path);
    return !dir.entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty();
}

} // namespace strivela
