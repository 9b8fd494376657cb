/*
 * Finds, makes and keeps one PNG per comic, named by the MD5 of the comic's URI. coverOf() asks
 * cached() first and decodes the comic only when neither a cover nor a failure mark fits the file
 * as it is now; the result goes out through save() or saveFailure(). Both end in writePng(), which
 * stamps the URI and modification time that cached() compares later, so a changed file makes its
 * old picture stale without anyone deleting it.
 */
#include "library/CoverCache.h"

#include "archives/CTKUnrar.h"
#include "common/Error.h"
#include "thumbnailer/CoverPicture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QUrl>

namespace strivela {

namespace {

const char* const kUri = "Thumb::URI";
const char* const kMTime = "Thumb::MTime";
const char* const kSize = "Thumb::Size";
const char* const kReason = "Strivela::Reason";

QString md5Name(const QString& uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex())
        + QStringLiteral(".png");
}

// The freedesktop rule: seconds, as the file's modification time.
QString mtimeText(const QFileInfo& info)
{
    return QString::number(info.lastModified().toSecsSinceEpoch());
}

// A folder that is already there keeps its permissions; only one made here is narrowed.
bool makeOwnerFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return true;
    // The thumbnail folders are private to the user, as the freedesktop thumbnail rules ask.
    if (!QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

// Gives up without a word on an error: nothing is kept then, and a later coverOf() finds no match
// and makes the cover again.
void writePng(const QString& target, QImage picture, const QString& uri, const QFileInfo& info, const QString& reason)
{
    if (!makeOwnerFolder(QFileInfo(target).absolutePath()))
        return;
    picture.setText(QString::fromLatin1(kUri), uri);
    picture.setText(QString::fromLatin1(kMTime), mtimeText(info));
    picture.setText(QString::fromLatin1(kSize), QString::number(info.size()));
    picture.setText(QStringLiteral("Software"), QStringLiteral("Strivela"));
    if (!reason.isEmpty())
        picture.setText(QString::fromLatin1(kReason), reason);
    // QSaveFile writes to a temporary file and renames it on commit(), so another program reading
    // the cache never meets half a PNG.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QImageWriter writer(&file, "png");
    if (!writer.write(picture)) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

} // namespace

QString CoverCache::defaultFolder()
{
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is passed over like an empty one, as the base directory rules ask.
    const QString base = !cache.isEmpty() && QDir::isAbsolutePath(cache) ? cache : QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/thumbnails");
}

CoverCache::CoverCache(const QString& folder)
    : m_folder(folder)
{
}

QString CoverCache::uriOf(const QString& path)
{
    // Made absolute first, so that a relative path and its absolute form lead to the same cache
    // name.
    return QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded(QUrl::FullyEncoded));
}

QString CoverCache::largePath(const QString& path) const
{
    return m_folder + QStringLiteral("/large/") + md5Name(uriOf(path));
}

QString CoverCache::failPath(const QString& path) const
{
    return m_folder + QStringLiteral("/fail/strivela/") + md5Name(uriOf(path));
}

CoverCache::Cover CoverCache::cached(const QString& path) const
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    const QString uri = uriOf(path);
    const QString mtime = mtimeText(info);
    // Qt's PNG reader gives the text keys correctly only once the picture is read: a key
    // holding "::" is cut at its first colon in the header's reading.
    const auto matches = [&](const QImage& picture) {
        // A missing text key reads as an empty string, which equals neither value, so a picture
        // without the stamps is not taken.
        return !picture.isNull() && picture.text(QString::fromLatin1(kUri)) == uri
            && picture.text(QString::fromLatin1(kMTime)) == mtime;
    };
    Cover cover;
    // A file that is missing or cannot be read gives a null image, which matches() turns down.
    cover.image = QImage(largePath(path), "png");
    if (matches(cover.image))
        return cover;
    const QImage fail(failPath(path), "png");
    if (matches(fail)) {
        const QString reason = fail.text(QString::fromLatin1(kReason));
        // The reason must not be empty: coverOf() takes a null image with no problem for "nothing
        // kept" and would decode the comic again.
        return {QImage(), reason.isEmpty() ? QStringLiteral("Обложку не удалось прочитать") : reason};
    }
    return {};
}

CoverCache::Cover CoverCache::coverOf(const QString& path) const
{
    Cover cover = cached(path);
    if (!cover.image.isNull() || !cover.problem.isEmpty())
        return cover;
    try {
        CTKUnrar unrar;
        cover.image = CoverPicture::make(path, LargeSize, unrar);
        save(path, cover.image);
    } catch (const std::exception& e) {
        cover.problem = toError(e).description;
        saveFailure(path, cover.problem);
    }
    return cover;
}

void CoverCache::save(const QString& path, const QImage& cover) const
{
    if (!cover.isNull())
        writePng(largePath(path), cover, uriOf(path), QFileInfo(path), QString());
}

void CoverCache::saveFailure(const QString& path, const QString& reason) const
{
    // What counts is the text; one transparent pixel is the smallest picture that can carry it.
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    writePng(failPath(path), mark, uriOf(path), QFileInfo(path), reason);
}

} // namespace strivela
