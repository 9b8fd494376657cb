/*
 * Loads and stores the last used compression setting of each format as text in QSettings, under
 * the caller's prefix plus one key per format. What is kept is the position of the control, not
 * the final value, so callers still convert PNG and TIFF with pngLevel and tiffCode.
 */
#include "export/CompressionSettings.h"

#include <QSettings>

namespace strivela::CompressionSettings {

namespace {

const QString kJpeg = QStringLiteral("JpegCompression");
const QString kPng = QStringLiteral("PNGCompression");
const QString kTiff = QStringLiteral("TIFFCompression");

int read(const QSettings& settings, const QString& key, int lowest, int highest, int fallback)
{
    return acceptedNumber(settings.value(key).toString(), lowest, highest, fallback);
}

} // namespace

// Out-of-range numbers are not clamped. With limits 10 to 100 and fallback 80, " 85 " gives 85,
// while "120", "85.5" and an empty text all give 80.
int acceptedNumber(const QString& stored, int lowest, int highest, int fallback)
{
    bool whole = false;
    const int value = stored.trimmed().toInt(&whole);
    return whole && value >= lowest && value <= highest ? value : fallback;
}

int jpegQuality(const QSettings& settings, const QString& keyPrefix)
{
    return read(settings, keyPrefix + kJpeg, 10, 100, DefaultJpegQuality);
}

int pngPosition(const QSettings& settings, const QString& keyPrefix)
{
    return read(settings, keyPrefix + kPng, 1, 7, DefaultPngPosition);
}

int tiffIndex(const QSettings& settings, const QString& keyPrefix)
{
    return read(settings, keyPrefix + kTiff, 0, 2, DefaultTiffIndex);
}

// The position is written unchecked; a bad one is only replaced by the default on the next read.
void store(QSettings& settings, const QString& keyPrefix, CompressionFormat format, int position)
{
    const QString value = QString::number(position);
    switch (format) {
    case CompressionFormat::Jpeg: settings.setValue(keyPrefix + kJpeg, value); break;
    case CompressionFormat::Png: settings.setValue(keyPrefix + kPng, value); break;
    case CompressionFormat::Tiff: settings.setValue(keyPrefix + kTiff, value); break;
    case CompressionFormat::None: break;
    }
}

} // namespace strivela::CompressionSettings
