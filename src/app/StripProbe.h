#pragma once

#include "decoder/PageSizeReader.h"

#include <QObject>

namespace strivela {

class Reader;

// Tells a strip comic (pages far taller than wide) by the headers of its first pages, read
// off the window's thread in one batch once they are unpacked. A close drops what is still
// to come.
class StripProbe : public QObject {
    Q_OBJECT
public:
    // Enough pages to tell a strip comic by, few enough to be read at once.
    static constexpr int Sample = 16;

    explicit StripProbe(Reader& reader, QObject* parent = nullptr);

    // Reads the sample once all of it is unpacked; a comic of a document's pages is no strip.
    void probe();
    bool isStrip() const { return m_strip; }
    void reset();

Q_SIGNALS:
    void found();

private:
    void onSampleRead(const QVector<PageSize>& sizes);

    Reader& m_reader;
    bool m_strip = false;
    bool m_asked = false;
    PageSizeReader m_sizes;
};

} // namespace strivela
