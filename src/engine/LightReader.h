#pragma once

#include "engine/EngineModule.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace strivela {

// Which page files the engine reads without the image library, and how: plain JPEGs (grey or
// colour, upright, 8-bit) and PNGs of 8 bits a sample up to LargestPng pixels, each read near
// the size it is drawn at. The checks every reading starts with (the format, the declared
// size, a file cut short) are the library's own and fail alike; nothing (std::nullopt) means
// the library is to read the file, and it then says what is wrong with it, if anything.
class LightReader {
public:
    // Qt's PNG reader gives only the whole picture: beyond this the library, which reads a
    // band of rows at a time, keeps less in memory.
    static constexpr qint64 LargestPng = 12'000'000;
    // A JPEG reduced by more than its decoder's scaling is held whole at that scaling first.
    static constexpr qint64 LargestHeld = 16'000'000;

    // Streamed: to be decoded as it is drawn; in memory: decoded now.
    static std::optional<LoadedPicture> loadFile(const QString& path, PictureLoading loading);
    static std::optional<LoadedPicture> loadScaled(const QString& path, QSize size);
    // Fitted into box, never enlarged, sized as the library sizes its thumbnails.
    static std::optional<LoadedPicture> loadThumbnail(const QString& path, QSize box);
    static std::optional<QSize> readSize(const QString& path);

    // The size of a thumbnail of a picture of size within box.
    static QSize thumbnailSize(QSize size, QSize box);
};

} // namespace strivela
