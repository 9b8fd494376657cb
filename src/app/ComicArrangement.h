#pragma once

#include "decoder/PageSizeReader.h"
#include "reading/PageArrangement.h"

#include <QObject>
#include <QVector>

#include <functional>

namespace strivela {

class Reader;

// Keeps the reader's layout in step with the open comic's pages as their sizes become
// known: spreads pair portrait pages, and a page that turns out wide stands alone. Header
// sizes only, so pairs are known as the pages are listed or unpacked, not once they are
// decoded, and do not move while reading. The pages about the place to show are read at
// once, so that it is laid out right when it first shows; the others on a worker.
class ComicArrangement : public QObject {
    Q_OBJECT
public:
    using WayNow = std::function<PageArrangement::Way()>;

    ComicArrangement(Reader& reader, WayNow way, QObject* parent = nullptr);

    // A comic of pageCount pages, none of whose sizes is known; 0 when it was closed.
    void reset(int pageCount);
    // Lays the pages out for the reading set now, the place around (the current one when
    // negative) read first.
    void layOut(int around = -1);
    // A page now unpacked may turn out wide: it stands alone, and the pairs after it follow.
    void pageReady(int page);

private:
    void readSizes(int around);
    void onSizesRead(const QVector<PageSize>& sizes);

    Reader& m_reader;
    WayNow m_way;
    PageArrangement m_arrangement;
    // The pages whose headers were asked of the worker.
    QVector<bool> m_asked;
    PageSizeReader m_sizes;
};

} // namespace strivela
