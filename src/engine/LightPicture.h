#pragma once

#include "engine/FormatProbe.h"
#include "engine/PictureBackend.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

namespace strivela {

// A JPEG or PNG page read without the image library: a file to be decoded as it is drawn
// (JPEG with libjpeg-turbo a row at a time, PNG with Qt's reader), or pixels decoded already
// (Format_RGB888, Format_ARGB32 with alpha, Format_Grayscale8 for a page drawn in grey).
// It draws, crops and gives its pixels; for anything else ImageEngine hands it to the library,
// by its file when it has one (with its crop), else by its pixels. Drawing a file that turns
// out not to be plain throws LeftToLibrary.
class LightPicture final : public PictureBackend {
public:
    struct File {
        QString path;
        FormatProbe::Kind kind = FormatProbe::Kind::Jpeg;
        QSize size;
        PictureLoading loading = PictureLoading::Streamed;
    };
    explicit LightPicture(File file);
    explicit LightPicture(QImage pixels);

    // Still only a file: the part of it kept so far.
    bool isFile() const { return m_pixels.isNull(); }
    const File& file() const { return m_file; }
    QRect kept() const { return m_kept; }
    const QImage& pixels() const { return m_pixels; }

    std::unique_ptr<PictureBackend> clone() const override;
    int width() const override;
    int height() const override;
    void normalizeColorDepth() override;
    void computeInMemory() override;
    void crop(const QRect& area) override;
    QImage toQImage() const override;
    QImage toQImageScaled(int width, int height, bool smooth, const std::function<bool()>& stop) const override;

    // Never called: the engine gives the picture to the library first.
    void autoCorrectColors() override;
    void sharpen(int amount) override;
    void rotate(double angle, quint32 background) override;
    void flipHorizontal() override;
    void flipVertical() override;
    void resize(int width, int height) override;
    void save(const QString& path, const EncodeOptions& options) const override;

    // The file's kept part decoded whole, as RGB888 or ARGB32.
    static QImage decodeWhole(const File& file, const QRect& kept);
    // The kept part of a file drawn smoothly at width x height. With decoderScales a JPEG is
    // decoded at the smallest of its decoder's scalings that is still as large; without, at its
    // own size, so that it comes out as the same file decoded whole and then drawn.
    static QImage drawSmoothly(const File& file, const QRect& kept, int width, int height, bool decoderScales,
                               const std::function<bool()>& stop);
    // Pixels (RGB888 or ARGB32) drawn smoothly at width x height: bilinear near their own
    // size, Qt's smooth reduction below it.
    static QImage scaledSmoothly(const QImage& pixels, int width, int height, const std::function<bool()>& stop);

private:
    File m_file;
    QRect m_kept;
    QImage m_pixels;
};

} // namespace strivela
