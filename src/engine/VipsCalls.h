#pragma once

#include "common/Error.h"
#include "engine/FormatProbe.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>

#include <vips/vips8>

// How the engine calls libvips: its failures become Error where they enter our code, and its
// blobs have an owner.
namespace strivela {

struct BlobUnref {
    void operator()(VipsBlob* blob) const { vips_area_unref(VIPS_AREA(blob)); }
};
using BlobPtr = std::unique_ptr<VipsBlob, BlobUnref>;

// libvips keeps the text of every failure in one buffer until someone clears it; without the
// clear, the next message would carry this one along. The buffer is the whole process's: a
// thumbnail decoded meanwhile from the same damaged file logs the same fault, which is told once.
// What a failure says when the library's text was empty, as when another thread cleared it.
inline QString noReasonGiven()
{
    return QStringLiteral("библиотека изображений не сообщила причину");
}

inline QString vipsText(const vips::VError& error)
{
    QStringList lines = QString::fromUtf8(error.what()).trimmed().split(QLatin1Char('\n'));
    vips_error_clear();
    lines.removeDuplicates();
    const QString text = lines.join(QLatin1Char('\n'));
    return text.isEmpty() ? noReasonGiven() : text;
}

template <typename F>
auto guarded(int number, F&& work) -> decltype(work())
{
    try {
        return work();
    } catch (const vips::VError& error) {
        throw Error(number, QStringLiteral("Сбой в библиотеке изображений: %1").arg(vipsText(error)));
    }
}

// Exactly width x height; resize rounds each side on its own and may land a pixel off. Pixels
// are only computed where asked for, so a part of the result costs only that part.
inline vips::VImage resampled(const vips::VImage& in, int width, int height, VipsKernel kernel)
{
    using vips::VImage;
    const bool blend = (in.bands() == 2 || in.bands() == 4) && kernel != VIPS_KERNEL_NEAREST;
    VImage out = blend ? in.premultiply() : in;
    out = out.resize(double(width) / in.width(),
                     VImage::option()->set("vscale", double(height) / in.height())->set("kernel", kernel));
    if (blend)
        out = out.unpremultiply().cast(in.format());
    if (out.width() > width || out.height() > height)
        out = out.crop(0, 0, std::min(out.width(), width), std::min(out.height(), height));
    if (out.width() < width || out.height() < height)
        out = out.embed(0, 0, width, height, VImage::option()->set("extend", VIPS_EXTEND_COPY));
    return out;
}

struct RegionUnref {
    void operator()(VipsRegion* region) const { g_object_unref(region); }
};
using RegionPtr = std::unique_ptr<VipsRegion, RegionUnref>;

inline Error noMemoryForPicture()
{
    return Error(FormatProbe::ErrorDecode, QStringLiteral("Не хватает памяти для изображения."));
}

} // namespace strivela
