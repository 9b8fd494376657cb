#pragma once

#include "engine/EngineModule.h"

namespace strivela {

// The engine's module over libvips: PictureLoader reads, VipsPicture holds and changes,
// PictureEncoder writes. Built as a library of its own that the viewer loads when it first
// needs it (EngineModuleLoader); the tests and the thumbnailer link it.
class VipsModule final : public EngineModule {
public:
    // Starts libvips once per process (idempotent); throws Error when it cannot start.
    static void startLibrary(const char* argv0);

    void start(const char* argv0) override;
    LoadedPicture loadFile(const QString& path, PictureLoading loading) override;
    LoadedPicture loadThumbnail(const QString& path, QSize box) override;
    LoadedPicture loadRegion(const QString& path, QSize pageSize, const QRect& area) override;
    QSize readSize(const QString& path) override;
    std::unique_ptr<PictureBackend> fromQImage(const QImage& picture) override;
    std::unique_ptr<PictureBackend> sideBySide(const PictureBackend& left, const PictureBackend& right) override;
    QByteArray encodePng(const QImage& picture, int compression, bool bilevel) override;
    QString libraryVersion() const override;
};

} // namespace strivela
