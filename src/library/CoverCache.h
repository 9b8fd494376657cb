#pragma once

#include <QImage>
#include <QString>

namespace strivela {

// Comic covers kept where file managers keep theirs: the freedesktop thumbnail cache,
// $XDG_CACHE_HOME/thumbnails/large/<md5 of the file's URI>.png, 256 pixels on the longer
// side, with Thumb::URI and Thumb::MTime in the PNG's text so that either side knows a cover
// made by the other is still that file's. A comic whose cover cannot be made is kept under
// fail/strivela/ with its reason, and is not tried again until the file changes. Any thread.
class CoverCache {
public:
    static constexpr int LargeSize = 256;

    struct Cover {
        QImage image;      // null when there is none
        QString problem;   // why not, in Russian; empty when there is a cover
    };

    // $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails when that is not set.
    static QString defaultFolder();
    explicit CoverCache(const QString& folder = defaultFolder());

    // "file:///..." with every byte outside the URI's unreserved set percent-encoded.
    static QString uriOf(const QString& path);
    QString largePath(const QString& path) const;
    QString failPath(const QString& path) const;

    // The cover or the failure kept for the file as it is now; an empty Cover when none is.
    Cover cached(const QString& path) const;
    // The kept one, or one made now from the comic's first page (decoded at the reduced size)
    // and kept.
    Cover coverOf(const QString& path) const;

    void save(const QString& path, const QImage& cover) const;
    void saveFailure(const QString& path, const QString& reason) const;

private:
    QString m_folder;
};

} // namespace strivela
