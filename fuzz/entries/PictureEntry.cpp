/*
 * Writes one input to a scratch file, loads it through ImageEngine and returns the faults found as
 * texts. An empty list means the input passed: either it was refused with an expected error
 * number, or the picture kept within the engine's limits and was drawn at the size the engine
 * reports.
 */
#include "FuzzEntries.h"
#include "FuzzScratch.h"

#include "common/Error.h"
#include "engine/ImageEngine.h"

#include <QImage>

#include <cerrno>

namespace strivela::fuzz {

namespace {

bool isLoadingError(int number)
{
    return number == ImageEngine::ErrorUnsupported || number == ImageEngine::ErrorTooLarge
        || number == ImageEngine::ErrorDecode || number == ENOMEM;
}

QStringList pictureFaults(const ImageEngine& engine)
{
    QStringList faults;
    // Held in 64 bits so the product below cannot wrap: 50000 by 50000 is 2,500,000,000, past a
    // 32-bit int.
    const qint64 width = engine.Width();
    const qint64 height = engine.Height();
    if (width < 1 || height < 1 || width > ImageEngine::MaxSide || height > ImageEngine::MaxSide
        || width * height > ImageEngine::MaxWholePixels)
        faults << QStringLiteral("loaded a picture of %1x%2").arg(width).arg(height);
    const QImage shown = engine.toQImage();
    // A null image has size 0x0, so a drawing that came out empty is caught here too.
    if (shown.size() != QSize(int(width), int(height)))
        faults << QStringLiteral("drew %1x%2 of a %3x%4 picture")
                      .arg(shown.width())
                      .arg(shown.height())
                      .arg(width)
                      .arg(height);
    return faults;
}

} // namespace

QStringList loadPicture(const QByteArray& input)
{
    // The loader decides the format from the content; the name's extension plays no part.
    FuzzScratch scratch(QStringLiteral("page.bmp"), input);
    if (!scratch.isReady())
        return {QStringLiteral("the scratch folder could not be made")};
    try {
        ImageEngine engine;
        engine.LoadFile(scratch.inputPath());
        return pictureFaults(engine);
    } catch (const Error& error) {
        // Error derives from std::exception, so this clause must stand before the general one, or
        // plain refusals would count as faults.
        if (isLoadingError(error.number))
            return {};
        return {QStringLiteral("failed with error %1: %2").arg(error.number).arg(error.description)};
    } catch (const std::exception& other) {
        return {QStringLiteral("threw something other than an Error: ") + QString::fromLocal8Bit(other.what())};
    }
}

} // namespace strivela::fuzz
