#include "FuzzEntries.h"
#include "FuzzScratch.h"

#include "common/Error.h"
#include "loading/DjvuDocument.h"

#include <QImage>

#include <algorithm>

namespace strivela::fuzz {

namespace {

// Enough to reach every kind of page in a small book without rendering a long one whole.
constexpr int kPagesRendered = 3;

QStringList pageFaults(const QImage& page, int index)
{
    if (page.isNull())
        return {QStringLiteral("page %1 rendered as nothing without an error").arg(index + 1)};
    QStringList faults;
    if (page.format() != QImage::Format_Grayscale8 && page.format() != QImage::Format_RGB888)
        faults << QStringLiteral("page %1 rendered in format %2").arg(index + 1).arg(int(page.format()));
    if (qint64(page.width()) * page.height() > DjvuDocument::kMaxPixels)
        faults << QStringLiteral("page %1 rendered at %2x%3").arg(index + 1).arg(page.width()).arg(page.height());
    return faults;
}

} // namespace

QStringList renderDjvu(const QByteArray& input)
{
    FuzzScratch scratch(QStringLiteral("book.djvu"), input);
    if (!scratch.isReady())
        return {QStringLiteral("the scratch folder could not be made")};
    QStringList faults;
    try {
        DjvuDocument book(scratch.inputPath());
        if (book.pageCount() < 0)
            faults << QStringLiteral("a page count below zero");
        for (int i = 0; i < std::min(book.pageCount(), kPagesRendered); ++i) {
            try {
                faults << pageFaults(book.renderPage(i), i);
            } catch (const Error&) {
                // A damaged page is told and the next one is still tried, as the import does.
            }
        }
    } catch (const Error&) {
    } catch (const std::exception& other) {
        faults << QStringLiteral("threw something other than an Error: ") + QString::fromLocal8Bit(other.what());
    }
    return faults;
}

} // namespace strivela::fuzz
