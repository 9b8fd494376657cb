#include "view/LoupeFeed.h"

#include "decoder/PageDecoder.h"
#include "view/Loupe.h"

#include <QMetaObject>
#include <QWheelEvent>

#include <cmath>

namespace strivela {

LoupeFeed::LoupeFeed(PageDecoder& decoder, QWidget* view)
    : m_decoder(decoder)
    , m_loupe(new Loupe(view))
{
    m_loupe->hide();
}

void LoupeFeed::setShown(bool shown)
{
    m_shown = shown;
    empty();
    if (!shown)
        m_loupe->hide();
}

void LoupeFeed::setLook(LoupeLook look)
{
    m_look = LoupeLook::bounded(look.power, look.size);
    m_file.clear();
}

std::optional<LoupeLook> LoupeFeed::lookAfterWheel(const QWheelEvent& wheel) const
{
    if (!m_shown)
        return std::nullopt;
    return m_look.afterWheel(wheel.modifiers(), wheel.angleDelta());
}

void LoupeFeed::empty()
{
    ++*m_generation;
    m_pending = false;
    m_file.clear();
    m_wanted = QRect();
    if (m_loupe)
        m_loupe->clearPixels();
}

void LoupeFeed::place(QPoint at, const std::optional<Under>& under, qreal ratio)
{
    m_at = at;
    if (!m_shown)
        return;
    const int side = m_look.size;
    m_loupe->setGeometry(QRect(at - QPoint(side / 2, side / 2), QSize(side, side)));
    m_loupe->show();
    m_loupe->raise();
    if (!under) {
        empty();
        return;
    }
    const PageFile page = under->page;
    const int power = m_look.power;
    const QRect wanted = loupeFileRect(under->onFile, int(std::lround(side * ratio)), power);
    if (page.path == m_file && wanted == m_wanted)
        return;
    m_file = page.path;
    m_wanted = wanted;
    const QRect got = wanted & QRect(QPoint(0, 0), page.shown());
    m_pending = true;
    const quint64 generation = ++*m_generation;
    QPointer<Loupe> loupe = m_loupe;
    // The file's own pixels at its own size, off the window's thread: the drawing on screen
    // holds less than the loupe shows. Only the region under the loupe is read, so a huge
    // page costs no more.
    m_decoder.run(PageDecoder::Priority::Shown, [this, loupe, live = m_generation, generation, page, got, wanted,
                                                 power] {
        if (live->load() != generation)
            return;
        QImage pixels;
        try {
            pixels = page.loadPart(page.shown(), got);
        } catch (...) {
            // The page's own drawing reports what is wrong with its file.
        }
        QMetaObject::invokeMethod(
            loupe.data(),
            [this, loupe, live, generation, pixels, got, wanted, power] {
                // The loupe goes with its view, the feed with it: past this check both stand.
                if (!loupe || live->load() != generation)
                    return;
                m_pending = false;
                if (pixels.isNull())
                    loupe->clearPixels();
                else
                    loupe->setPixels(pixels, got, wanted, power);
            },
            Qt::QueuedConnection);
    });
}

} // namespace strivela
