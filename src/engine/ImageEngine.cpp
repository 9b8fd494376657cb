/*
 * Keeps one picture behind a backend pointer, which holds either a LightPicture or the library's
 * own. Loads ask LightReader first and go to the library when it returns nothing; drawings try the
 * light picture and fall back when it throws LeftToLibrary; most changes go through inLibrary(),
 * which exchanges the light picture for a library one. That exchange happens even in const calls
 * and without a lock, so one engine must not be used from two threads at once. A load assigns
 * m_picture only after the reading has succeeded, so a load that throws keeps the old picture.
 */
#include "engine/ImageEngine.h"

#include "engine/EngineModule.h"
#include "engine/EngineModuleLoader.h"
#include "engine/LeftToLibrary.h"
#include "engine/LightPicture.h"
#include "engine/LightReader.h"

#include <QFile>

#include <algorithm>
#include <utility>

namespace strivela {
namespace {

void checkTargetSize(int width, int height)
{
    // The product is taken in 64 bits, as two sides within MaxSide can overflow an int. For
    // example, 20000 x 15000 is exactly 300,000,000 pixels and passes, while 20000 x 15001 throws.
    if (width < 1 || height < 1 || width > ImageEngine::MaxSide || height > ImageEngine::MaxSide
        || qint64(width) * height > ImageEngine::MaxWholePixels)
        throw Error(ImageEngine::ErrorArgument, QStringLiteral("Нельзя создать изображение размером %1 x %2 пикселей.").arg(width).arg(height));
}

// The library's module, started.
EngineModule& library()
{
    // start() runs on every use, not only the first, so it has to stay harmless when repeated.
    EngineModule& module = EngineModuleLoader::module();
    module.start("strivela");
    return module;
}

const LightPicture* lightOf(const std::unique_ptr<PictureBackend>& picture)
{
    // The cast gives null for an absent picture as well as for a library one, so callers that care
    // must check for a picture first.
    return dynamic_cast<const LightPicture*>(picture.get());
}

// The light reader's picture as the library reads it: its file again, with the same loading
// and trim, or its pixels.
std::unique_ptr<PictureBackend> handedToLibrary(const LightPicture& light)
{
    if (!light.isFile())
        return library().fromQImage(light.pixels());
    // The file is read a second time here, so it must still be at its path; an error from that
    // reading reaches whoever asked for the hand-over.
    std::unique_ptr<PictureBackend> picture = library().loadFile(light.file().path, light.file().loading).picture;
    if (light.kept() != QRect(QPoint(0, 0), light.file().size))
        picture->crop(light.kept());
    return picture;
}

} // namespace

// Nothing is started with the engine: a plain page never needs the library, and the library's
// module is loaded by the first picture or operation that does.
ImageEngine::ImageEngine() = default;
ImageEngine::~ImageEngine() = default;
// The engine moved from has no picture but keeps its two source numbers; SourceWidth() and
// SourceHeight() still answer 0 for it because they test m_picture.
ImageEngine::ImageEngine(ImageEngine&& other) noexcept = default;
ImageEngine& ImageEngine::operator=(ImageEngine&& other) noexcept = default;

ImageEngine::ImageEngine(const ImageEngine& other)
    : m_picture(other.m_picture ? other.m_picture->clone() : nullptr)
    , m_sourceWidth(other.m_sourceWidth)
    , m_sourceHeight(other.m_sourceHeight)
{
}

ImageEngine& ImageEngine::operator=(const ImageEngine& other)
{
    // The copy is complete before anything here changes, so a clone that throws leaves the present
    // picture in place.
    if (this != &other)
        *this = ImageEngine(other);
    return *this;
}

void ImageEngine::take(LoadedPicture loaded)
{
    m_picture = std::move(loaded.picture);
    m_sourceWidth = loaded.sourceWidth;
    m_sourceHeight = loaded.sourceHeight;
}

PictureBackend& ImageEngine::inLibrary() const
{
    // light points into m_picture, so the new picture must be finished before the assignment
    // destroys the old one. If the hand-over throws, the light picture stays. The source size is
    // left alone, as it describes the file and not the backend.
    requirePicture();
    if (const LightPicture* light = lightOf(m_picture))
        m_picture = handedToLibrary(*light);
    return *m_picture;
}

// Both callables must read m_picture when they run, not a pointer taken earlier, because
// inLibrary() replaces the picture between them. Only LeftToLibrary leads to the fallback; any
// other exception from light() goes to the caller.
template <typename Light, typename Library>
auto ImageEngine::drawing(Light&& light, Library&& fallback) const -> decltype(light())
{
    if (lightOf(m_picture)) {
        try {
            return light();
        } catch (const LeftToLibrary&) {
            inLibrary();
        }
    }
    return fallback();
}

void ImageEngine::LoadFile(const QString& path, Loading loading)
{
    std::optional<LoadedPicture> light = LightReader::loadFile(path, loading);
    take(light ? std::move(*light) : library().loadFile(path, loading));
}

void ImageEngine::LoadThumbnail(const QString& path, int width, int height)
{
    checkTargetSize(width, height);
    std::optional<LoadedPicture> light = LightReader::loadThumbnail(path, QSize(width, height));
    take(light ? std::move(*light) : library().loadThumbnail(path, QSize(width, height)));
}

void ImageEngine::LoadScaled(const QString& path, int width, int height)
{
    std::optional<LoadedPicture> light = LightReader::loadScaled(path, QSize(width, height));
    // For the library, a scaled page is simply a region that covers all of it.
    take(light ? std::move(*light) : library().loadRegion(path, QSize(width, height), QRect(0, 0, width, height)));
}

void ImageEngine::LoadRegion(const QString& path, const QSize& pageSize, const QRect& area)
{
    // The light reader is asked only when the whole page is wanted: for an 800 x 600 page, an area
    // of 800 x 600 at 0,0 qualifies, while one of 800 x 300 goes straight to the library.
    if (area.contains(QRect(QPoint(0, 0), pageSize))) {
        if (std::optional<LoadedPicture> light = LightReader::loadScaled(path, pageSize)) {
            take(std::move(*light));
            return;
        }
    }
    take(library().loadRegion(path, pageSize, area));
}

QSize ImageEngine::ReadSize(const QString& path)
{
    if (const std::optional<QSize> size = LightReader::readSize(path))
        return *size;
    return library().readSize(path);
}

void ImageEngine::LoadDrawn(const QImage& drawn, const QSize& sourceSize)
{
    // Grey pages stay grey until brought to colour; anything else becomes packed RGB.
    const bool grey = drawn.format() == QImage::Format_Grayscale8;
    const QImage picture = grey ? drawn : drawn.convertToFormat(QImage::Format_RGB888);
    // A null image stays null through the conversion, so this catches empty input too, before the
    // old picture is replaced.
    if (picture.isNull())
        throw Error(ErrorNoPicture, QStringLiteral("Нет изображения."));
    m_picture = std::make_unique<LightPicture>(picture);
    m_sourceWidth = sourceSize.width();
    m_sourceHeight = sourceSize.height();
}

void ImageEngine::NormalizeColorDepth()
{
    requirePicture();
    // Works on whichever backend holds the picture, so this call by itself hands nothing to the
    // library.
    m_picture->normalizeColorDepth();
}

void ImageEngine::AutoCorrectColors()
{
    inLibrary().autoCorrectColors();
}

void ImageEngine::Sharpen(int amount)
{
    inLibrary().sharpen(amount);
}

void ImageEngine::Rotate(double angle, quint32 background)
{
    inLibrary().rotate(angle, background);
}

void ImageEngine::FlipHorizontal()
{
    inLibrary().flipHorizontal();
}

void ImageEngine::FlipVertical()
{
    inLibrary().flipVertical();
}

void ImageEngine::Resize(int width, int height)
{
    // Both checks come before inLibrary(), so an empty engine reports ErrorNoPicture whatever the
    // size, and a refused size costs no second reading of the file.
    requirePicture();
    checkTargetSize(width, height);
    inLibrary().resize(width, height);
}

void ImageEngine::computeInMemory()
{
    requirePicture();
    drawing([this] { m_picture->computeInMemory(); }, [this] { m_picture->computeInMemory(); });
}

void ImageEngine::Crop(const QRect& area)
{
    requirePicture();
    // On a 100 x 80 picture, an area of 50 x 50 at 90,70 is clipped to 10 x 10 at 90,70; one
    // starting at 100,0 leaves nothing and throws.
    const QRect kept = area & QRect(0, 0, m_picture->width(), m_picture->height());
    if (kept.isEmpty())
        throw Error(ErrorArgument, QStringLiteral("Область обрезки лежит за пределами изображения."));
    // kept lies inside the picture, so an equal size means that nothing would be trimmed.
    if (kept.size() == QSize(m_picture->width(), m_picture->height()))
        return;
    m_picture->crop(kept);
}

ImageEngine ImageEngine::sideBySide(const ImageEngine& left, const ImageEngine& right)
{
    // Both sources are themselves handed over, despite being const. The same engine may be given
    // twice: the second call finds a library picture and leaves the first reference valid.
    const PictureBackend& leftPicture = left.inLibrary();
    const PictureBackend& rightPicture = right.inLibrary();
    ImageEngine joined;
    joined.m_picture = library().sideBySide(leftPicture, rightPicture);
    joined.m_sourceWidth = joined.m_picture->width();
    joined.m_sourceHeight = joined.m_picture->height();
    return joined;
}

void ImageEngine::requirePicture() const
{
    if (!m_picture)
        throw Error(ErrorNoPicture, QStringLiteral("Нет изображения."));
}

int ImageEngine::Width() const { return m_picture ? m_picture->width() : 0; }
int ImageEngine::Height() const { return m_picture ? m_picture->height() : 0; }
int ImageEngine::SourceWidth() const { return m_picture ? m_sourceWidth : 0; }
int ImageEngine::SourceHeight() const { return m_picture ? m_sourceHeight : 0; }
bool ImageEngine::isEmpty() const { return !m_picture; }

void ImageEngine::clear()
{
    m_picture.reset();
    m_sourceWidth = 0;
    m_sourceHeight = 0;
}

QImage ImageEngine::toQImage() const
{
    // Drawing an empty engine gives a null image, where the operations that change a picture
    // throw.
    if (!m_picture)
        return QImage();
    return drawing([this] { return m_picture->toQImage(); }, [this] { return m_picture->toQImage(); });
}

QImage ImageEngine::toQImageScaled(int width, int height, bool smooth, const std::function<bool()>& stop) const
{
    if (!m_picture)
        return QImage();
    checkTargetSize(width, height);
    const auto draw = [&] { return m_picture->toQImageScaled(width, height, smooth, stop); };
    return drawing(draw, draw);
}

void ImageEngine::SaveFile(const QString& path, const EncodeOptions& options) const
{
    inLibrary().save(path, options);
}

bool ImageEngine::isSupportedImage(const QString& path)
{
    QFile file(path);
    // A known signature is enough here; the rest of the file may still fail to decode.
    return file.open(QIODevice::ReadOnly) && FormatProbe::sniff(file.read(FormatProbe::HeadSize)) != FormatProbe::Kind::Unknown;
}

QByteArray ImageEngine::EncodePng(const QImage& picture, int compression, bool bilevel)
{
    return library().encodePng(picture, compression, bilevel);
}

QString ImageEngine::libraryVersion()
{
    try {
        return library().libraryVersion();
    } catch (const Error&) {
        return QString();
    }
}

const PictureBackend* ImageEngine::libraryPicture() const
{
    // The engine keeps ownership, so the pointer lasts only until the picture is replaced or
    // cleared. The hand-over can throw.
    return m_picture ? &inLibrary() : nullptr;
}

void ImageEngine::adoptLibraryPicture(std::unique_ptr<PictureBackend> picture)
{
    // A null picture is accepted and leaves the engine empty, with a source size of 0 x 0.
    m_picture = std::move(picture);
    m_sourceWidth = m_picture ? m_picture->width() : 0;
    m_sourceHeight = m_picture ? m_picture->height() : 0;
}

void initImageEngine(const char* argv0)
{
    EngineModuleLoader::module().start(argv0);
}

} // namespace strivela
