/*
 * Gathers the files of the first pages in probe(), hands them to m_sizes, and judges the sizes in
 * onSampleRead(), which sets m_strip and emits found(). Once a sample is asked for, further
 * probe() calls do nothing until reset().
 */
#include "app/StripProbe.h"

#include "reading/ReadingSettings.h"
#include "reading/Reader.h"

#include <algorithm>
#include <numeric>

namespace strivela {

static_assert(StripProbe::Sample <= PageSizeReader::BatchSize, "the sample is read and told in one batch");

StripProbe::StripProbe(Reader& reader, QObject* parent)
    : QObject(parent)
    , m_reader(reader)
{
    connect(&m_sizes, &PageSizeReader::sizesRead, this, &StripProbe::onSampleRead);
}

void StripProbe::probe()
{
    if (m_asked || m_reader.pageSource())
        return;
    const int sample = std::min(m_reader.pageCount(), Sample);
    QStringList files;
    for (int page = 0; page < sample; ++page) {
        // Returns with m_asked still false, so a later call tries again: of 200 pages the first 16
        // must be ready, of 10 all 10.
        if (!m_reader.isPageReady(page))
            return;
        files << m_reader.pageFile(page);
    }
    if (files.isEmpty())
        return;
    m_asked = true;
    // A file the close took away has no size and counts for nothing.
    QVector<int> pages(files.size());
    std::iota(pages.begin(), pages.end(), 0);
    m_sizes.read(pages, files, 0);
}

void StripProbe::reset()
{
    m_strip = false;
    m_asked = false;
    m_sizes.cancel();
}

void StripProbe::onSampleRead(const QVector<PageSize>& sizes)
{
    QVector<QSize> headers;
    headers.reserve(sizes.size());
    for (const PageSize& size : sizes)
        headers << size.size;
    // No signal tells of a negative answer; m_strip just stays false.
    if (SettingsResolution::isStrip(headers)) {
        m_strip = true;
        Q_EMIT found();
    }
}

} // namespace strivela
