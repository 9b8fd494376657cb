#pragma once

#include "export/CompressionSettings.h"

#include <QString>

#include <functional>
#include <optional>

namespace strivela {

class ImageEngine;

// Saving the page as shown as a picture file: the format follows the name's extension.
namespace PageSaver {

enum class Kind { Jpeg, Gif, Png, Tiff, Unknown };
enum class Outcome { Saved, Cancelled, UnknownFormat };

// Compared in lower case; only jpg, gif, png and tif are known.
Kind kindOf(const QString& path);
// The options window's set-up for a kind that has options; none for GIF.
std::optional<CompressionSetup> setupFor(Kind kind);
// The name proposed for the page file: its lower-case name without the extension.
QString proposedName(const QString& currentPageFile);

// The save-page dialog's filters, in the order offered; the first is selected.
QStringList dialogFilters();

using AskOptions = std::function<CompressionChoice(const CompressionSetup& setup)>;

// Writes page to path with the options the window gives. An existing file is replaced only
// once the new one is complete. Throws Error when the engine fails.
Outcome SavePic(ImageEngine& page, const QString& path, const AskOptions& askOptions);

} // namespace PageSaver

} // namespace strivela
