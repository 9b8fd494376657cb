/*
 * Keeps folders, comic files, reading places, bookmarks and reading settings in one SQLite
 * database. The public constructor checks, backs up and migrates the file, while connect() only
 * opens a further connection to one already made ready. File rows belong to a folder and go with
 * it; places, bookmarks and settings have keys of their own and stay. Reads let an Error through
 * to the caller, whereas keep(), setBookmark() and keepSettings() answer false.
 */
#include "library/LibraryStore.h"

#include "library/LibrarySchema.h"
#include "library/SqliteTransaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

namespace strivela {

namespace {

// Shared by the store's connections (the window's and the scanner's) while one is open.
const char* const kInMemory = "file:strivela-library?mode=memory&cache=shared";
constexpr qint64 kMaxPlacesFileSize = 16 * 1024 * 1024;

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// "library.sqlite3.damaged-20270115-103000", never over an earlier one.
QString asideName(const QString& path, const QString& why)
{
    const QString base = path + QLatin1Char('.') + why + QLatin1Char('-')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    // The first name taken gets "-2" at its end, the next "-3", and so on until one is free.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

} // namespace

QString LibraryStore::defaultPath()
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over like an empty one.
    const QString base =
        !data.isEmpty() && QDir::isAbsolutePath(data) ? data : QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/strivela/library.sqlite3");
}

LibraryStore::LibraryStore(const QString& path)
    : m_path(path)
{
    // The in-memory name is an SQLite URI, not a path, so there is no folder to make.
    if (path != QLatin1String(kInMemory)) {
        const QFileInfo info(path);
        // The user's data alone: owner-only folder.
        if (!info.dir().exists() && !QDir().mkpath(info.absolutePath()))
            throw Error(EACCES, QStringLiteral("Не удалось создать папку %1").arg(info.absolutePath()));
        QFile::setPermissions(info.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Only an Error that isDamage() accepts moves the file aside; any other leaves it in place and
    // reaches the caller. The second openChecked() is not guarded, so damage met again is thrown
    // and not retried without end.
    try {
        openChecked();
    } catch (const Error& e) {
        if (!SqliteDatabase::isDamage(e))
            throw;
        moveAside(QStringLiteral("damaged"));
        openChecked();
    }
}

// Neither checks nor migrates, so the public constructor must have opened the same path before.
LibraryStore::LibraryStore(const QString& path, Connect)
    : m_path(path)
    , m_db(std::make_unique<SqliteDatabase>(path))
{
    configure();
}

std::unique_ptr<LibraryStore> LibraryStore::connect(const QString& path)
{
    return std::unique_ptr<LibraryStore>(new LibraryStore(path, Connect{}));
}

// SQLite keeps both settings per connection and not in the file, so each connection has to make
// them. With foreign_keys off, deleting a folder would leave its file rows behind.
void LibraryStore::configure()
{
    m_db->exec("PRAGMA foreign_keys = ON");
    // NORMAL is safe with WAL: a power cut may lose the last batch, never the file.
    m_db->exec("PRAGMA synchronous = NORMAL");
}

// The order matters: whose file it is, whether it is sound and how new it is are all settled
// before the first write to it. Only then come the journal mode, the backup and the migration. May
// change m_path and set m_notice.
void LibraryStore::openChecked()
{
    m_db = std::make_unique<SqliteDatabase>(m_path);
    // The first read of a file that is not SQLite fails here with SQLITE_NOTADB.
    const qint64 application = m_db->scalar("PRAGMA application_id");
    const qint64 tables = m_db->scalar("SELECT count(*) FROM sqlite_master");
    // A new file has no tables and no application id yet; asking for tables first keeps it from
    // being taken for another program's.
    if (tables > 0 && application != LibrarySchema::ApplicationId) {
        moveAside(QStringLiteral("foreign"));
        // The path is free after the move, so the second call meets an empty database and goes no
        // deeper.
        return openChecked();
    }
    {
        // The argument ends the check at the first problem. The block closes the statement before
        // the journal mode changes or the connection is replaced.
        SqliteDatabase::Statement check(*m_db, "PRAGMA quick_check(1)");
        if (check.step() && check.text(0) != QLatin1String("ok"))
            throw Error(SQLITE_CORRUPT, check.text(0));
    }
    const int version = LibrarySchema::versionOf(*m_db);
    // With the four steps known here, a file at version 5 counts as newer.
    if (version > LibrarySchema::currentVersion()) {
        // A newer program's file: kept for it untouched.
        m_notice = QStringLiteral("Библиотека %1 записана более новой версией Strivela. "
                                  "Она оставлена как есть; до выхода из программы библиотека ведётся в памяти.")
                       .arg(m_path);
        // m_path changes too, so that whatever opens the store by it later joins the database in
        // memory and leaves the newer file alone.
        m_path = QString::fromLatin1(kInMemory);
        m_db = std::make_unique<SqliteDatabase>(m_path);
        LibrarySchema::migrate(*m_db);
        configure();
        return;
    }
    // WAL lets the window read while the scanner's connection writes. An in-memory database has no
    // such journal.
    if (m_path != QLatin1String(kInMemory)) {
        SqliteDatabase::Statement wal(*m_db, "PRAGMA journal_mode = WAL");
        wal.step();
    }
    // Version 0 is a file just made, with nothing to save. A file at version 2 is copied to
    // "library.sqlite3.v2.bak" beside it.
    if (version > 0 && version < LibrarySchema::currentVersion() && m_path != QLatin1String(kInMemory)) {
        // A way back before the file changes shape.
        const QString backup = m_path + QStringLiteral(".v%1.bak").arg(version);
        // VACUUM INTO refuses a target that already has content, so a backup left by an earlier
        // try has to go first.
        QFile::remove(backup);
        // Copies through SQLite and not as a plain file, so that changes still in the write-ahead
        // log are in the backup.
        SqliteDatabase::Statement copy(*m_db, "VACUUM INTO ?1");
        copy.bind(1, backup).run();
    }
    LibrarySchema::migrate(*m_db);
    configure();
}

void LibraryStore::moveAside(const QString& why)
{
    // The connection must be closed before the rename: SQLite would go on using the moved file,
    // and the journal files belong to the old name until then.
    m_db.reset();
    const QString aside = asideName(m_path, why);
    if (!QFile::rename(m_path, aside))
        throw Error(EIO, QStringLiteral("Не удалось переименовать файл %1").arg(m_path));
    // The journal of a file moved aside belongs to it.
    for (const char* suffix : {"-wal", "-shm"}) {
        // Left under the old name, these would be found beside the new database and taken for its
        // own.
        const QString part = m_path + QLatin1String(suffix);
        if (QFileInfo::exists(part))
            QFile::rename(part, aside + QLatin1String(suffix));
    }
    m_notice = QStringLiteral("Файл библиотеки %1 повреждён или записан другой программой. "
                              "Он сохранён как %2, библиотека создана заново: папки нужно добавить снова.")
                   .arg(m_path, aside);
}

int LibraryStore::schemaVersion()
{
    return LibrarySchema::versionOf(*m_db);
}

QStringList LibraryStore::folders()
{
    QStringList list;
    SqliteDatabase::Statement select(*m_db, "SELECT path FROM folders ORDER BY id");
    while (select.step())
        list << select.text(0);
    return list;
}

bool LibraryStore::addFolder(const QString& folder)
{
    // A folder already there is ignored without an error; changes() then gives 0 and not 1, which
    // is how the caller learns of it.
    SqliteDatabase::Statement insert(*m_db, "INSERT OR IGNORE INTO folders(path, added) VALUES(?1, ?2)");
    insert.bind(1, folder).bind(2, now()).run();
    return m_db->scalar("SELECT changes()") > 0;
}

void LibraryStore::removeFolder(const QString& folder)
{
    // The file rows go too, by the schema's ON DELETE CASCADE. Places and bookmarks stay, so
    // adding the folder again brings them back to its comics.
    SqliteDatabase::Statement remove(*m_db, "DELETE FROM folders WHERE path = ?1");
    remove.bind(1, folder).run();
}

void LibraryStore::setFolderAvailable(const QString& folder, bool available)
{
    SqliteDatabase::Statement update(*m_db, "UPDATE folders SET available = ?2 WHERE path = ?1");
    update.bind(1, folder).bind(2, qint64(available)).run();
}

qint64 LibraryStore::folderId(const QString& folder)
{
    SqliteDatabase::Statement select(*m_db, "SELECT id FROM folders WHERE path = ?1");
    select.bind(1, folder);
    // SQLite numbers these rows from 1, so -1 cannot be a real id.
    return select.step() ? select.number(0) : -1;
}

// Hidden comics are included: the scanner has to know them, or it would take them for new.
QHash<QString, LibraryStore::Stamp> LibraryStore::stamps(const QString& folder)
{
    QHash<QString, Stamp> result;
    SqliteDatabase::Statement select(
        *m_db, "SELECT f.path, f.size, f.mtime, f.hidden FROM files f JOIN folders d ON d.id = f.folder WHERE d.path = ?1");
    select.bind(1, folder);
    while (select.step())
        result.insert(select.text(0), Stamp{select.number(1), select.number(2), select.number(3) != 0});
    return result;
}

// Writes nothing when the folder is no longer in the store, as when it was removed during a scan.
// For a path already known the update leaves out added and hidden, so a changed comic keeps its
// day and a hidden one stays hidden. The entries are completed in place with what the store knows
// of them.
void LibraryStore::store(const QString& folder, ComicEntries& comics)
{
    const qint64 id = folderId(folder);
    if (id < 0 || comics.isEmpty())
        return;
    SqliteTransaction transaction(*m_db);
    // A comic moved inside the library keeps the day it was added.
    SqliteDatabase::Statement upsert(
        *m_db,
        "INSERT INTO files(path, folder, content_key, size, mtime, series, number, info_title, pages, added, problem)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9,"
        "  COALESCE((SELECT min(added) FROM files WHERE content_key = ?3), ?10), ?11)"
        " ON CONFLICT(path) DO UPDATE SET folder = ?2, content_key = ?3, size = ?4, mtime = ?5, series = ?6,"
        "  number = ?7, info_title = ?8, pages = ?9, problem = ?11");
    // The added day only of a comic whose content key no row has. If the same content was added at
    // 1000 and turns up under another path at 5000, the new row gets 1000.
    const qint64 stamp = now();
    for (const ComicEntry& comic : comics) {
        upsert.bind(1, comic.path).bind(2, id).bind(3, comic.key).bind(4, comic.size).bind(5, comic.mtime);
        upsert.bind(6, comic.series).bind(7, comic.number).bind(8, comic.infoTitle).bind(9, qint64(comic.pages));
        upsert.bind(10, stamp);
        // NULL, not an empty string, stands for a comic without a problem.
        if (comic.problem.isEmpty())
            upsert.bindNull(11);
        else
            upsert.bind(11, comic.problem);
        upsert.run();
    }
    SqliteDatabase::Statement read(*m_db,
                                   "SELECT f.added, p.page, p.last_read FROM files f"
                                   " LEFT JOIN places p ON p.content_key = f.content_key WHERE f.path = ?1");
    // A second pass inside the same transaction, so it reads back the rows just written, with the
    // added day the statement chose.
    for (ComicEntry& comic : comics) {
        read.bind(1, comic.path);
        if (read.step()) {
            comic.added = read.number(0);
            // -1 means never opened, while 0 is a real page.
            comic.page = read.isNull(1) ? -1 : int(read.number(1));
            comic.lastRead = read.number(2);
        }
        // SQLite does not let a statement be bound again while it stands on a row.
        read.reset();
        comic.available = true;
    }
    transaction.commit();
}

void LibraryStore::forget(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // One transaction for the whole list: a failure forgets none of it, and a long list costs one
    // commit.
    SqliteTransaction transaction(*m_db);
    SqliteDatabase::Statement remove(*m_db, "DELETE FROM files WHERE path = ?1");
    for (const QString& path : paths)
        remove.bind(1, path).run();
    transaction.commit();
}

void LibraryStore::hide(const QString& path)
{
    // The row stays with its size and time, so the scanner still recognises the file; comics()
    // leaves it out.
    SqliteDatabase::Statement update(*m_db, "UPDATE files SET hidden = 1 WHERE path = ?1");
    update.bind(1, path).run();
}

ComicEntries LibraryStore::comics()
{
    ComicEntries list;
    list.reserve(int(m_db->scalar("SELECT count(*) FROM files WHERE hidden = 0")));
    // The LEFT JOIN keeps comics that have no reading place. Two files with the same content key
    // share one place, so both show the same page.
    SqliteDatabase::Statement select(
        *m_db,
        "SELECT f.path, f.content_key, d.path, f.series, f.number, f.info_title, f.pages, p.page, f.added,"
        " p.last_read, f.size, f.mtime, d.available, f.problem"
        " FROM files f JOIN folders d ON d.id = f.folder LEFT JOIN places p ON p.content_key = f.content_key"
        " WHERE f.hidden = 0");
    while (select.step()) {
        ComicEntry comic;
        comic.path = select.text(0);
        comic.key = select.text(1);
        comic.folder = select.text(2);
        comic.series = select.text(3);
        comic.number = select.text(4);
        comic.infoTitle = select.text(5);
        comic.pages = int(select.number(6));
        // As in store(), -1 tells a comic never opened from one left at page 0.
        comic.page = select.isNull(7) ? -1 : int(select.number(7));
        comic.added = select.number(8);
        comic.lastRead = select.number(9);
        comic.size = select.number(10);
        comic.mtime = select.number(11);
        comic.available = select.number(12) != 0;
        comic.problem = select.text(13);
        list.push_back(comic);
    }
    return list;
}

std::optional<PlaceBook::Place> LibraryStore::place(const QString& key) const
{
    SqliteDatabase::Statement select(*m_db, "SELECT page, pages FROM places WHERE content_key = ?1");
    select.bind(1, key);
    if (!select.step())
        return std::nullopt;
    return Place{int(select.number(0)), int(select.number(1))};
}

// One row a key: a later call replaces the page, the page count and the time. An error gives
// false, so a store that cannot be written does not interrupt the reading.
bool LibraryStore::keep(const QString& key, int page, int pageCount)
{
    try {
        SqliteDatabase::Statement upsert(*m_db,
                                         "INSERT INTO places(content_key, page, pages, last_read) VALUES(?1, ?2, ?3, ?4)"
                                         " ON CONFLICT(content_key) DO UPDATE SET page = ?2, pages = ?3, last_read = ?4");
        upsert.bind(1, key).bind(2, qint64(page)).bind(3, qint64(pageCount)).bind(4, now()).run();
        return true;
    } catch (const Error&) {
        return false;
    }
}

QVector<int> LibraryStore::bookmarks(const QString& key) const
{
    QVector<int> pages;
    SqliteDatabase::Statement select(*m_db, "SELECT page FROM bookmarks WHERE content_key = ?1 ORDER BY page");
    select.bind(1, key);
    while (select.step())
        pages.push_back(int(select.number(0)));
    return pages;
}

// True means the bookmark is now as asked, not that something changed: marking a page twice or
// clearing one never marked also gives true.
bool LibraryStore::setBookmark(const QString& key, int page, bool marked)
{
    if (key.isEmpty() || page < 0)
        return false;
    try {
        SqliteDatabase::Statement change(*m_db, marked
                                                    ? "INSERT OR IGNORE INTO bookmarks(content_key, page) VALUES(?1, ?2)"
                                                    : "DELETE FROM bookmarks WHERE content_key = ?1 AND page = ?2");
        change.bind(1, key).bind(2, qint64(page)).run();
        return true;
    } catch (const Error&) {
        return false;
    }
}

namespace {

// Three states: NULL is a setting never chosen, 0 one switched off, another number one switched
// on. bindToggle() writes them the same way.
std::optional<bool> toggleAt(const SqliteDatabase::Statement& row, int column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.number(column) != 0;
}

void bindToggle(SqliteDatabase::Statement& statement, int index, const std::optional<bool>& setting)
{
    if (setting)
        statement.bind(index, qint64(*setting ? 1 : 0));
    else
        statement.bindNull(index);
}

} // namespace

// A key without a row gives the same empty settings as one where nothing was chosen.
ComicSettings LibraryStore::settings(const QString& key) const
{
    SqliteDatabase::Statement select(
        *m_db, "SELECT spreads, shifted, manga, continuous, zoom, zoom_text FROM reading_settings WHERE key = ?1");
    select.bind(1, key);
    ComicSettings s;
    if (!select.step())
        return s;
    s.spreads = toggleAt(select, 0);
    s.shifted = toggleAt(select, 1);
    s.mangaOrder = toggleAt(select, 2);
    s.continuous = toggleAt(select, 3);
    // A stored index below -1 counts as never chosen, so -2 leaves the zoom unset.
    if (!select.isNull(4) && select.number(4) >= -1)
        s.zoom = ZoomChoice{int(select.number(4)), select.text(5)};
    return s;
}

bool LibraryStore::keepSettings(const QString& key, const ComicSettings& settings)
{
    if (key.isEmpty())
        return false;
    try {
        // Empty settings remove the row instead of leaving one full of NULLs; settings() reads
        // both alike.
        if (settings.isEmpty()) {
            SqliteDatabase::Statement(*m_db, "DELETE FROM reading_settings WHERE key = ?1").bind(1, key).run();
            return true;
        }
        // REPLACE puts a whole new row in place, so the caller must pass every setting to be kept:
        // one left unset becomes NULL, whatever was stored before.
        SqliteDatabase::Statement upsert(*m_db,
                                         "INSERT OR REPLACE INTO reading_settings(key, spreads, shifted, manga,"
                                         " continuous, zoom, zoom_text, changed) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        upsert.bind(1, key);
        bindToggle(upsert, 2, settings.spreads);
        bindToggle(upsert, 3, settings.shifted);
        bindToggle(upsert, 4, settings.mangaOrder);
        bindToggle(upsert, 5, settings.continuous);
        if (settings.zoom)
            upsert.bind(6, qint64(settings.zoom->index)).bind(7, settings.zoom->text);
        else
            upsert.bindNull(6).bindNull(7);
        upsert.bind(8, now()).run();
        return true;
    } catch (const Error&) {
        return false;
    }
}

// Works once a store: the mark in meta is set even when the file is missing, too large or of
// another version, and a file that turns up later is not read. True means the import was done now,
// not that places were found in it.
bool LibraryStore::importReadingPlaces(const QString& jsonPath)
{
    if (m_db->scalar("SELECT count(*) FROM meta WHERE name = 'places-imported'") > 0)
        return false;
    QJsonArray list;
    QFile file(jsonPath);
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxPlacesFileSize) {
        const QJsonObject root = QJsonDocument::fromJson(file.read(kMaxPlacesFileSize)).object();
        if (root.value(QStringLiteral("version")).toInt() == 1)
            list = root.value(QStringLiteral("places")).toArray();
    }
    // The highest "used" in the file, which the loop below sets to the present time.
    double latest = 0;
    for (const QJsonValue& value : std::as_const(list))
        latest = std::max(latest, value.toObject().value(QStringLiteral("used")).toDouble());
    SqliteTransaction transaction(*m_db);
    // The file keeps an order of use, not times: a second apart, the latest now.
    SqliteDatabase::Statement insert(
        *m_db, "INSERT OR IGNORE INTO places(content_key, page, pages, last_read) VALUES(?1, ?2, ?3, ?4)");
    // The statement above ignores a key already there, so a place kept in this store wins over an
    // imported one.
    const qint64 stamp = now();
    for (const QJsonValue& value : std::as_const(list)) {
        const QJsonObject entry = value.toObject();
        const QString key = entry.value(QStringLiteral("key")).toString();
        const int page = entry.value(QStringLiteral("page")).toInt(-1);
        const int pages = entry.value(QStringLiteral("pages")).toInt(-1);
        // Pages count from 0, so page 4 of 5 is taken and page 5 of 5 dropped. A missing number
        // reads as -1 and drops the entry too.
        if (key.isEmpty() || page < 0 || pages <= page)
            continue;
        // With 7, 9 and 10 in the file and 1000 as the present time, the places get 997, 999 and
        // 1000.
        const qint64 used = qint64(entry.value(QStringLiteral("used")).toDouble());
        insert.bind(1, key).bind(2, qint64(page)).bind(3, qint64(pages)).bind(4, stamp - qint64(latest) + used).run();
    }
    // In the same transaction as the places: if anything fails neither is kept, and the next call
    // tries the import again.
    m_db->exec("INSERT INTO meta(name, value) VALUES('places-imported', '1')");
    transaction.commit();
    return true;
}

} // namespace strivela
