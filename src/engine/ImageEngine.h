#pragma once

#include "common/Error.h"
#include "engine/EncodeOptions.h"
#include "engine/EngineErrors.h"
#include "engine/FormatProbe.h"
#include "engine/PictureBackend.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace strivela {

class PictureBackend;
struct LoadedPicture;

// One picture and the operations the viewer applies to it: each page drawn, each thumbnail,
// each page saved or printed has one of its own, and a copy is independent of its original.
// Every failing operation throws Error { number, description } and leaves the picture as it
// was. Plain JPEG and PNG pages are read and drawn by LightReader without the image library;
// everything else, and every operation beyond drawing and trimming, goes to libvips, whose
// module (EngineModule) is loaded when first needed, with its failure to load as an Error.
class ImageEngine {
public:
    static constexpr int ErrorNoPicture = EngineErrors::NoPicture;
    static constexpr int ErrorUnsupported = EngineErrors::Unsupported;
    static constexpr int ErrorTooLarge = EngineErrors::TooLarge;
    static constexpr int ErrorDecode = EngineErrors::Decode;
    static constexpr int ErrorEncode = EngineErrors::Encode;
    static constexpr int ErrorArgument = EngineErrors::Argument;
    static constexpr int ErrorCutShort = EngineErrors::CutShort;
    static constexpr int ErrorStrictOnly = EngineErrors::StrictOnly;

    // Pictures whose header declares more than this are refused before pixels are decoded;
    // those over MaxWholePixels are shown only through LoadScaled() and LoadRegion().
    static constexpr int MaxSide = FormatProbe::MaxSide;
    static constexpr qint64 MaxPixels = FormatProbe::MaxPixels;
    static constexpr qint64 MaxWholePixels = FormatProbe::MaxWholePixels;

    ImageEngine();
    ImageEngine(const ImageEngine& other);
    ImageEngine(ImageEngine&& other) noexcept;
    ImageEngine& operator=(const ImageEngine& other);
    ImageEngine& operator=(ImageEngine&& other) noexcept;
    ~ImageEngine();

    // InMemory decodes the whole picture at once. Streamed reads only the header now and the
    // pixels once, top to bottom, when one drawing asks for them: for a picture that is drawn
    // once and dropped, it never holds the full page in memory.
    // StreamedStrictly: streamed, and a JPEG's decoder warnings fail its drawing (libjpeg only
    // warns when the data ends before the picture does): with ErrorCutShort when its data
    // ends early, with ErrorStrictOnly on any other warning.
    using Loading = PictureLoading;
    void LoadFile(const QString& path, Loading loading = Loading::InMemory);
    void LoadThumbnail(const QString& path, int width, int height);
    // For the screen: the page drawn at width x height (the caller keeps its aspect), decoded
    // no larger than needed, so the picture at its own size is never held unless that is the
    // size asked for. SourceWidth() and SourceHeight() give the file's own size.
    void LoadScaled(const QString& path, int width, int height);
    // Only the part area (clipped to the page) of the page drawn at pageSize: for a page far
    // larger than the screen, the part on screen. The picture becomes that part.
    void LoadRegion(const QString& path, const QSize& pageSize, const QRect& area);
    // The page's size from its header, turned as its orientation says; decodes no pixels.
    static QSize ReadSize(const QString& path);
    // A page drawn elsewhere (a DjVu book's, drawn by its document at the size it is shown),
    // whose own size is sourceSize.
    void LoadDrawn(const QImage& drawn, const QSize& sourceSize);
    void NormalizeColorDepth();   // brings any load to 8-bit sRGB (3 or 4 bands)
    void AutoCorrectColors();
    void Sharpen(int amount);
    void Rotate(double angle, quint32 background);
    void FlipHorizontal();
    void FlipVertical();
    void Resize(int width, int height);
    // Works out the pixels of every change made so far and keeps them in memory, so that the
    // thread that draws the picture later pays nothing for them.
    void computeInMemory();
    // Keeps only area (clipped to the picture); a streamed picture stays streamed.
    void Crop(const QRect& area);
    // Two pages side by side at one height, as a spread is shown: the taller is brought down
    // to the shorter's height, and transparency is laid on white.
    static ImageEngine sideBySide(const ImageEngine& left, const ImageEngine& right);

    int Width() const;
    int Height() const;
    int SourceWidth() const;
    int SourceHeight() const;
    bool isEmpty() const;

    void clear();

    // The picture as a QImage for the screen: at its own size, or scaled to width x height
    // either by plain sampling (nearest, no smoothing) or smoothly.
    QImage toQImage() const;
    // A smooth drawing asks stop() as it goes and gives up with a null picture once it says
    // the drawing is not wanted any more.
    QImage toQImageScaled(int width, int height, bool smooth, const std::function<bool()>& stop = {}) const;

    // Written as options say; an existing file at path is replaced only once the new one is whole.
    void SaveFile(const QString& path, const EncodeOptions& options) const;

    // Page formats this engine reads, decided from the file's content.
    static bool isSupportedImage(const QString& path);

    // A grey or RGB picture as PNG bytes, as small as it stays lossless at zlib's level
    // compression: black and white at one bit a pixel when bilevel.
    static QByteArray EncodePng(const QImage& picture, int compression, bool bilevel);
    // The image library's version, loading it; empty when it cannot be loaded.
    static QString libraryVersion();

    // For the image library's module and its tools: the picture in the library's form (the
    // light reader's handed over first), null while there is none; and a picture of the
    // library's taken as this one, at its own size.
    const PictureBackend* libraryPicture() const;
    void adoptLibraryPicture(std::unique_ptr<PictureBackend> picture);

private:
    void take(LoadedPicture loaded);
    // The picture handed to the library when it is the light reader's; returns it.
    PictureBackend& inLibrary() const;
    // Runs work on the light reader's picture; when that leaves the file to the library, the
    // library's picture of it runs the fallback instead.
    template <typename Light, typename Library>
    auto drawing(Light&& light, Library&& fallback) const -> decltype(light());
    // Throws ErrorNoPicture while there is none.
    void requirePicture() const;

    // Handed over to the library, in place, by any operation that needs it, even a const one.
    mutable std::unique_ptr<PictureBackend> m_picture;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
};

// Loads the image library's module and starts the library once per process (idempotent);
// throws Error when it cannot be loaded or started. Pages need not wait for it: the engine
// does this itself when a page or an operation first needs the library.
void initImageEngine(const char* argv0);

} // namespace strivela
