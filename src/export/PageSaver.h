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

// What a save of the page writes: where, in which format, with the options chosen.
struct Plan {
    QString path;
    Kind kind = Kind::Unknown;
    CompressionChoice choice;
};
// Asks the options for path's format: Saved with the plan, or why nothing is to be written.
Outcome plan(const QString& path, const AskOptions& askOptions, Plan& planned);
// Writes page as planned; an existing file is replaced only once the new one is complete.
// Any thread. Throws Error when the engine fails or the file cannot be written (then in the
// reader's words, naming the folder).
void write(ImageEngine& page, const Plan& plan);

// Both of them at once: writes page to path with the options the window gives.
Outcome SavePic(ImageEngine& page, const QString& path, const AskOptions& askOptions);

} // namespace PageSaver

} // namespace strivela
