#pragma once

#include "common/Command.h"
#include "reading/PanelNavigator.h"
#include "reading/ReadingPosition.h"

#include <QHash>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace strivela {

class PageDecoder;
class PageView;
class PanelCamera;
class Reader;

// "По кадрам": the open comic read a panel at a time. The panels of the page shown and of its
// neighbours are found on the decoder's threads at its lowest priority, each page once for the
// comic (again only when the reading order changes), and kept until the comic closes. The next
// and previous commands step through them and on across pages; the page box and the strip still
// go to a page, at its first panel. The single view shows the panel through its camera; a page
// whose panels are not known yet, or that cannot be decoded, is shown as in page mode.
class PanelReading : public QObject {
    Q_OBJECT
public:
    using Step = PanelNavigator::Step;

    // mangaOrder says whether the comic is read right to left now (the option or its ComicInfo).
    PanelReading(Reader& reader, PageView& view, PageDecoder& decoder, std::function<bool()> mangaOrder,
                 QObject* parent = nullptr);
    ~PanelReading() override;

    void setOn(bool on);
    bool isOn() const { return m_on; }
    // Runs command as a step by panel: true when it was one. Off, with no comic, for a command
    // that is no step, or past either end of the comic it is not, and the command runs as in
    // page mode (the next comic is announced past the last panel).
    bool take(Command command);
    bool step(Step step);
    // The reading order changed: every page's panels are found again.
    void orderChanged();
    // The comic closed: nothing of it is kept.
    void clear();

    // The keys of reading by panels over the reader's own: Space and Right read on, Left and
    // Backspace go back, and the first and last panel commands (Home, End) act only in it.
    static std::optional<Command> keyCommand(std::optional<Command> mapped, int key, Qt::KeyboardModifiers modifiers,
                                             bool panelsOn);

    const PanelNavigator& navigator() const { return m_navigator; }
    PanelCamera& camera() const { return *m_camera; }
    // The panels found on page (its file's pixels, reading order); none while not known. A page
    // that could not be decoded has one, the whole page.
    std::optional<QVector<QRect>> panelsOf(int page) const;
    // Pages whose panels were looked for since the comic opened, for checks that a page is
    // analysed once.
    int analysesStarted() const { return m_analysesStarted; }

Q_SIGNALS:
    void panelsFound(int page);

private:
    struct Found {
        QString file;
        bool rightToLeft = false;
        QVector<QRect> panels;   // empty: the page could not be decoded
    };

    void onListed();
    void onPositionChanged(const ReadingPosition& position);
    void onPageReady(int page);
    void analyseAround(int page);
    void analyse(int page);
    void found(quint64 generation, int page, const Found& result);
    void showPlace(bool animated);
    bool isCurrent(int page, const QString& file, bool rightToLeft) const;

    Reader& m_reader;
    PageView& m_view;
    PageDecoder& m_decoder;
    std::function<bool()> m_mangaOrder;
    PanelCamera* m_camera = nullptr;
    PanelNavigator m_navigator;
    bool m_on = false;
    QHash<int, Found> m_found;
    QSet<int> m_underWay;
    // Raised when what was found no longer holds (a comic closed, the order changed): answers
    // of older analyses are dropped, and queued ones do not run.
    std::shared_ptr<std::atomic<quint64>> m_generation = std::make_shared<std::atomic<quint64>>(0);
    int m_analysesStarted = 0;
};

} // namespace strivela
