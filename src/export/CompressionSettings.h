#pragma once

#include <QString>

class QSettings;

namespace strivela {

// The three formats of the save-options window, numbered as its result reports them.
enum class CompressionFormat { None = 0, Jpeg = 1, Png = 2, Tiff = 3 };

// What the save-options window gives back. compressionValue is the JPEG quality (10..100),
// the PNG level (1..7) or the TIFF method code (10 LZW, 11 ZIP, 12 none); 0 and None when the
// window was cancelled. The password, when one was set, is for this save only.
struct CompressionChoice {
    int compressionValue = 0;
    CompressionFormat compressionFormat = CompressionFormat::None;
    QString currentPassword;

    bool confirmed() const { return compressionValue != 0; }
};

// How a caller prepares the window before it shows.
struct CompressionSetup {
    CompressionFormat selected = CompressionFormat::Jpeg;
    bool jpegEnabled = true;
    bool pngEnabled = true;
    bool tiffEnabled = true;
    bool passwordButton = false;
};

// The per-format settings as stored: "JpegCompression" is the JPEG quality, "PNGCompression"
// the slider position (the level is 8 minus it), "TIFFCompression" the method's index.
// A stored text that is not a whole number in range gives the default.
namespace CompressionSettings {
inline constexpr int DefaultJpegQuality = 80;
inline constexpr int DefaultPngPosition = 5;
inline constexpr int DefaultTiffIndex = 1;

int acceptedNumber(const QString& stored, int lowest, int highest, int fallback);

// keyPrefix is the settings section with its "/" ("Strivela/").
int jpegQuality(const QSettings& settings, const QString& keyPrefix);
int pngPosition(const QSettings& settings, const QString& keyPrefix);
int tiffIndex(const QSettings& settings, const QString& keyPrefix);
void store(QSettings& settings, const QString& keyPrefix, CompressionFormat format, int position);

inline int pngLevel(int position) { return 8 - position; }
inline int tiffCode(int index) { return 10 + index; }
} // namespace CompressionSettings

} // namespace strivela
