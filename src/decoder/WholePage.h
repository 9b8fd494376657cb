#pragma once

#include "common/Error.h"
#include "decoder/PageDecoder.h"
#include "engine/ImageEngine.h"

#include <QImage>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace strivela {

// The page on screen whole, in memory: what is copied, saved, printed, turned and flipped.
// It is read only when something needs it, on the decoder's threads, and work on it runs there
// too, one piece after another, so that a second turn turns the first one's result. A new
// page drops the page held and whatever work was still to be done on the one before.
class WholePage : public QObject {
    Q_OBJECT
public:
    // Work on the page: onWorker runs on a decoder thread with the page whole; done runs on
    // this object's thread afterwards, unless the page changed meanwhile or onWorker failed.
    // A change keeps what onWorker made of the page as the page from then on.
    struct Work {
        std::function<void(ImageEngine& page)> onWorker;
        std::function<void(const ImageEngine& page)> done;
        bool changesPage = false;
    };
    // How the page is read whole; runs on a decoder thread, throws Error.
    using Reader = std::function<ImageEngine()>;

    explicit WholePage(PageDecoder& decoder, QObject* parent = nullptr);

    // The page changed: what it is read from from now on (none: no page).
    void setSource(Reader read);
    void run(Work work);

    // The page as held now; empty until something read it.
    bool isHeld() const { return !m_held.isEmpty(); }
    const ImageEngine& held() const { return m_held; }
    // Reads the page at once on this thread when it is not held; throws Error.
    const ImageEngine& readNow();
    // The page held as a picture for the screen at its own size; a changed page comes with it
    // made on the decoder's thread.
    const QImage& picture();
    // Lets go of the page held; the next use reads it again.
    void release()
    {
        m_held.clear();
        m_picture = QImage();
    }
    bool isWorking() const { return m_working; }

Q_SIGNALS:
    // A change was made to the page and is held now.
    void changed();
    void failed(const strivela::Error& error);

private:
    void startNext();
    void finish(quint64 generation, const ImageEngine& page, const QImage& picture, const Work& work,
                const std::optional<Error>& error);

    PageDecoder& m_decoder;
    Reader m_read;
    ImageEngine m_held;
    QImage m_picture;
    QList<Work> m_waiting;
    bool m_working = false;
    quint64 m_generation = 0;
};

} // namespace strivela
