#pragma once

#include "engine/EncodeOptions.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

namespace strivela {

// How a page file is read into a picture (ImageEngine::Loading). InMemory decodes it whole at
// once; Streamed reads its header now and its pixels once, top to bottom, when one drawing
// asks for them; StreamedStrictly is streamed, and a JPEG's decoder warnings fail its drawing.
enum class PictureLoading { InMemory, Streamed, StreamedStrictly };

// One picture as a decoder holds it: the image library's, or the light reader's for plain JPEG
// and PNG pages. ImageEngine owns one and says which operations go where; a copy made by
// clone() is independent of its original. Failures throw Error with the engine's numbers.
class PictureBackend {
public:
    virtual ~PictureBackend() = default;
    virtual std::unique_ptr<PictureBackend> clone() const = 0;

    virtual int width() const = 0;
    virtual int height() const = 0;

    virtual void normalizeColorDepth() = 0;
    virtual void computeInMemory() = 0;
    // area lies inside the picture and is smaller than it.
    virtual void crop(const QRect& area) = 0;
    virtual QImage toQImage() const = 0;
    virtual QImage toQImageScaled(int width, int height, bool smooth, const std::function<bool()>& stop) const = 0;

    // What only the image library does; the light reader's pictures are handed to it first.
    virtual void autoCorrectColors() = 0;
    virtual void sharpen(int amount) = 0;
    virtual void rotate(double angle, quint32 background) = 0;
    virtual void flipHorizontal() = 0;
    virtual void flipVertical() = 0;
    virtual void resize(int width, int height) = 0;
    virtual void save(const QString& path, const EncodeOptions& options) const = 0;
};

} // namespace strivela
