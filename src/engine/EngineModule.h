#pragma once

#include "engine/PictureBackend.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

namespace strivela {

// A picture read from a file, with the file's own size turned as its orientation says.
struct LoadedPicture {
    std::unique_ptr<PictureBackend> picture;
    int sourceWidth = 0;
    int sourceHeight = 0;
};

// What the image library's module gives the engine: the library's readers, writers and
// operations behind types of our own, so that nothing else in the program sees the library or
// loads the libraries it brings along until a page or an operation needs them.
// EngineModuleLoader finds the module and hands out its one instance.
class EngineModule {
public:
    virtual ~EngineModule() = default;

    // Starts the library (once; later calls do nothing). Throws Error when it cannot start.
    virtual void start(const char* argv0) = 0;

    virtual LoadedPicture loadFile(const QString& path, PictureLoading loading) = 0;
    virtual LoadedPicture loadThumbnail(const QString& path, QSize box) = 0;
    virtual LoadedPicture loadRegion(const QString& path, QSize pageSize, const QRect& area) = 0;
    virtual QSize readSize(const QString& path) = 0;
    // A picture drawn elsewhere in the library's form: Grayscale8 as one grey band, a picture
    // with alpha as four bands, any other as three.
    virtual std::unique_ptr<PictureBackend> fromQImage(const QImage& picture) = 0;
    // Both are the library's pictures (made by this module).
    virtual std::unique_ptr<PictureBackend> sideBySide(const PictureBackend& left, const PictureBackend& right) = 0;
    // A grey or RGB picture as PNG bytes at zlib's level compression, black and white at one
    // bit a pixel when bilevel. Throws Error (EngineErrors::Encode) with the library's text.
    virtual QByteArray encodePng(const QImage& picture, int compression, bool bilevel) = 0;
    virtual QString libraryVersion() const = 0;
};

} // namespace strivela

// The module's one exported function: its instance, which lives as long as the process.
extern "C" strivela::EngineModule* strivela_engine_module();
