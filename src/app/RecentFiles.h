#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QSettings;

namespace strivela {

// The comics and folders opened successfully, most recent first. A folder is kept with its
// trailing "/". Paths are compared exactly: on this system two names that differ only in
// letter case are two different comics.
class RecentFiles {
public:
    // Whether an entry still leads to something to open.
    using Presence = std::function<bool(const QString& path)>;

    // At most this many entries are written to the settings store.
    static constexpr int maxStored = 21;

    explicit RecentFiles(Presence present = &RecentFiles::isPresent);

    const QStringList& entries() const { return m_entries; }

    void AddResent(const QString& path);
    void CheckResent();
    // From the store's group "Strivela/ResentFiles"; entries that are gone are left out.
    void LoadResent(QSettings& settings);
    void SaveResent(QSettings& settings);

    // A file is present when it is a plain (not hidden) file; a folder ("/" at the end) when
    // it directly holds at least one such file.
    static bool isPresent(const QString& path);
    static bool isFolderEntry(const QString& path) { return path.endsWith(QLatin1Char('/')); }

private:
    Presence m_present;
    QStringList m_entries;
};

QString recentGroup();

} // namespace strivela
