/*
 * Turns the first page of a comic into a small image and stores such an image as PNG. DjVu is
 * drawn straight from the document, while other comics go through a page file and the image
 * engine. The two steps share no state, and each failed check throws Error.
 */
#include "thumbnailer/CoverPicture.h"

#include "engine/ImageEngine.h"
#include "loading/DjvuDocument.h"
#include "common/ComicKind.h"
#include "thumbnailer/CoverPage.h"
#include "common/Error.h"

#include <QImageWriter>
#include <QSaveFile>

namespace strivela {

QImage CoverPicture::make(const QString& path, int size, CTKUnrar& unrar, const DiskSpaceGuard& guard)
{
    if (size < 1 || size > ImageEngine::MaxSide)
        throw Error(ImageEngine::ErrorArgument, QStringLiteral("Недопустимый размер: %1.").arg(size));
    if (comicKindOf(path) == ComicKind::Djvu)
        return DjvuDocument(path).renderPageWithin(0, size);
    // Must outlive the load below: an unpacked page lies in a work folder that is deleted with
    // this object.
    const CoverPage page(path, unrar, guard);
    ImageEngine engine;
    engine.LoadThumbnail(page.file(), size, size);
    engine.NormalizeColorDepth();
    return engine.toQImage();
}

void CoverPicture::savePng(const QImage& picture, const QString& target)
{
    if (picture.isNull())
        throw Error(ImageEngine::ErrorNoPicture, QStringLiteral("Нет картинки для записи."));
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(EIO, QStringLiteral("Не удалось создать файл %1: %2").arg(target, file.errorString()));
    QImageWriter writer(&file, "png");
    if (!writer.write(picture))
        throw Error(ImageEngine::ErrorEncode, QStringLiteral("Не удалось записать PNG в файл %1: %2").arg(target, writer.errorString()));
    // A throw before this point leaves an existing target untouched, since QSaveFile discards
    // uncommitted data.
    if (!file.commit())
        throw Error(EIO, QStringLiteral("Не удалось записать файл %1: %2").arg(target, file.errorString()));
}

} // namespace strivela
