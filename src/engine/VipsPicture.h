#pragma once

#include "engine/PictureBackend.h"

#include <QString>

#include <vips/vips8>

namespace strivela {

// A picture held by libvips: a page read by PictureLoader, or pixels handed over. libvips
// pictures never change once built and every operation here builds a new one, so a copy of
// the handle is as good as a copy of the pixels.
class VipsPicture final : public PictureBackend {
public:
    // streamed: the pixels still come from the file, once, top to bottom; strictPath: streamed
    // strictly from this file, so that a failed drawing asks the file why.
    explicit VipsPicture(vips::VImage image, bool streamed = false, QString strictPath = QString());

    // The pixels in memory (a streamed picture is read first).
    vips::VImage image() const;

    std::unique_ptr<PictureBackend> clone() const override;
    int width() const override;
    int height() const override;
    void normalizeColorDepth() override;
    void computeInMemory() override;
    void crop(const QRect& area) override;
    QImage toQImage() const override;
    QImage toQImageScaled(int width, int height, bool smooth, const std::function<bool()>& stop) const override;
    void autoCorrectColors() override;
    void sharpen(int amount) override;
    void rotate(double angle, quint32 background) override;
    void flipHorizontal() override;
    void flipVertical() override;
    void resize(int width, int height) override;
    void save(const QString& path, const EncodeOptions& options) const override;

    // Two pictures side by side at one height, as a spread is shown: the taller is brought
    // down to the shorter's height, and transparency is laid on white.
    static vips::VImage sideBySide(const VipsPicture& left, const VipsPicture& right);

private:
    void materialize() const;
    // Runs work, which reads the picture's pixels; a failure of the decoder becomes Error.
    template <typename F>
    auto decoding(F&& work) const -> decltype(work());

    // A streamed picture becomes an in-memory one when an operation needs that, even one that
    // leaves it unchanged.
    mutable vips::VImage m_image;
    mutable bool m_streamed = false;
    QString m_strictPath;
};

} // namespace strivela
