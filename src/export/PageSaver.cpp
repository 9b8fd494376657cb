/*
 * Saves one page as a picture in two steps that can run apart: plan settles format and options by
 * asking the user, and write encodes and replaces the file without asking anything. The file
 * name's extension alone selects the format. That split lets the questions stay on the window's
 * thread while the encoding runs elsewhere. SavePic joins both steps for a caller that needs no
 * such split.
 */
#include "export/PageSaver.h"

#include "engine/ImageEngine.h"
#include "common/PathHelpers.h"
#include "export/StagingFolder.h"
#include "export/TemporaryTarget.h"

#include <QStringList>

namespace strivela::PageSaver {

// Only these exact spellings match: "page.jpg" is JPEG, while "page.jpeg" and "page.tiff" are
// Unknown.
Kind kindOf(const QString& path)
{
    const QString ext = GetExt(path);
    if (ext == QLatin1String("jpg"))
        return Kind::Jpeg;
    if (ext == QLatin1String("gif"))
        return Kind::Gif;
    if (ext == QLatin1String("png"))
        return Kind::Png;
    if (ext == QLatin1String("tif"))
        return Kind::Tiff;
    return Kind::Unknown;
}

// Enables just the one format that fits the extension, so the window cannot return options for a
// different one.
std::optional<CompressionSetup> setupFor(Kind kind)
{
    CompressionSetup setup;
    setup.jpegEnabled = kind == Kind::Jpeg;
    setup.pngEnabled = kind == Kind::Png;
    setup.tiffEnabled = kind == Kind::Tiff;
    switch (kind) {
    case Kind::Jpeg: setup.selected = CompressionFormat::Jpeg; return setup;
    case Kind::Png: setup.selected = CompressionFormat::Png; return setup;
    case Kind::Tiff: setup.selected = CompressionFormat::Tiff; return setup;
    case Kind::Gif:
    case Kind::Unknown: break;
    }
    return std::nullopt;
}

QString proposedName(const QString& currentPageFile)
{
    return StripExtension(GetName(currentPageFile));
}

QStringList dialogFilters()
{
    return { QStringLiteral("Изображение JPEG (*.jpg)"), QStringLiteral("Изображение PNG (*.png)"),
             QStringLiteral("Изображение TIFF (*.tif)"), QStringLiteral("Изображение GIF (*.gif)") };
}

namespace {

// Takes the codes of the options window, 10 for LZW and 11 for ZIP; 12 and other numbers mean no
// compression.
EncodeOptions::TiffCompression tiffCompressionOf(int code)
{
    switch (code) {
    case 10: return EncodeOptions::TiffCompression::Lzw;
    case 11: return EncodeOptions::TiffCompression::Zip;
    default: return EncodeOptions::TiffCompression::None;
    }
}

// The value's meaning depends on the kind: 80 is a quality for JPEG, 3 a level for PNG. GIF
// ignores it, as nothing was asked and it is still 0.
EncodeOptions encodeOptionsFor(const Plan& plan)
{
    const CompressionChoice& choice = plan.choice;
    switch (plan.kind) {
    case Kind::Jpeg: return EncodeOptions::jpeg(choice.compressionValue);
    case Kind::Gif: return EncodeOptions::gif();
    case Kind::Png: return EncodeOptions::png(choice.compressionValue);
    case Kind::Tiff: return EncodeOptions::tiff(tiffCompressionOf(choice.compressionValue));
    case Kind::Unknown: break;
    }
    return EncodeOptions();
}

} // namespace

// Saved means here that the plan is ready, with nothing written yet. With another outcome planned
// may be partly filled and should not be passed to write.
Outcome plan(const QString& path, const AskOptions& askOptions, Plan& planned)
{
    planned.path = path;
    planned.kind = kindOf(path);
    if (planned.kind == Kind::Unknown)
        return Outcome::UnknownFormat;
    // GIF has no set-up, so it skips the question and also the confirmed() test, which its value
    // of 0 would fail.
    if (const auto setup = setupFor(planned.kind)) {
        planned.choice = askOptions(*setup);
        if (!planned.choice.confirmed())
            return Outcome::Cancelled;
    }
    return Outcome::Saved;
}

// Failures while writing leave as exceptions from write, not as an outcome.
Outcome SavePic(ImageEngine& page, const QString& path, const AskOptions& askOptions)
{
    Plan planned;
    const Outcome outcome = plan(path, askOptions, planned);
    if (outcome == Outcome::Saved)
        write(page, planned);
    return outcome;
}

void write(ImageEngine& page, const Plan& plan)
{
    // A folder that cannot take the file is known before the page is encoded. The page is
    // encoded into a scratch file and its bytes written beside the target here, where the
    // system's reason for a failure (a full disk) is known and told; the target is replaced
    // only once the new file is whole.
    TemporaryTarget target(plan.path);
    target.reserve();
    const StagingFolder staging;
    const QString encoded = staging.file(QStringLiteral("page.") + GetExt(plan.path));
    page.SaveFile(encoded, encodeOptionsFor(plan));
    target.fillFrom(encoded);
    // An exception in an earlier step skips this call, so the target is not replaced.
    target.commit();
}

} // namespace strivela::PageSaver
