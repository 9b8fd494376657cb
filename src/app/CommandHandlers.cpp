#include "app/CommandHandlers.h"

#include "app/ComicController.h"
#include "app/CommandBar.h"
#include "app/Enablement.h"
#include "app/MainWindow.h"
#include "app/OpenDialogs.h"
#include "app/Options.h"
#include "app/RuntimeVersions.h"
#include "app/ViewMenu.h"
#include "chrome/AboutBox.h"
#include "export/SaveCommands.h"
#include "fullscreen/IntervalText.h"
#include "fullscreen/Slideshow.h"
#include "common/PathHelpers.h"
#include "print/PagePrinter.h"
#include "print/PrintDialog.h"
#include "print/PrintProcess.h"
#include "view/PageView.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFrame>
#include <QPrinter>
#include <QSettings>
#include <QUrl>

namespace strivela {

namespace {

// The wait cursor for as long as a transform runs, whether it ends well or throws.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

CommandHandlers::CommandHandlers(MainWindow& window)
    : m_window(window)
{
}

CommandHandlers::~CommandHandlers() = default;

void CommandHandlers::OpenFile()
{
    QFileDialog dialog(&m_window);
    configureOpenDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_window.LoadArc(dialog.selectedFiles().first(), false);
}

void CommandHandlers::OpenFolder()
{
    const ComicState& comic = m_window.comic();
    QString start = QStringLiteral("/");
    if (comic.sourcePath.endsWith(QLatin1Char('/')))
        start = comic.sourcePath;
    else if (comic.isOpen())
        start = AddBackslash(parentOf(comic.sourcePath));
    QFileDialog dialog(&m_window);
    configureFolderDialog(dialog, start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_window.LoadArc(dialog.selectedFiles().first(), true);
}

void CommandHandlers::showThumbs()
{
    m_window.thumbFrame()->setVisible(m_window.mainBar()->isPressed(Command::Thumbs));
    m_window.layoutClientArea();
}

void CommandHandlers::smoothScalingChanged()
{
    m_window.viewMenu()->fsmInterpolation->setChecked(m_window.mainBar()->isPressed(Command::SmoothScaling));
    if (m_window.pageView()->hasPage())
        m_window.pageView()->RefreshPic(true, false);
}

void CommandHandlers::correctionsChanged()
{
    const CommandBar* bar = m_window.mainBar();
    m_window.viewMenu()->mnuColorCorr->setChecked(bar->isPressed(Command::ColourCorrection));
    m_window.viewMenu()->fsmSharpen->setChecked(bar->isPressed(Command::Sharpening));
    // Corrections are applied as a page is loaded, so the page is shown again from its file.
    if (m_window.pageView()->hasPage())
        m_window.comicLife().showAgain();
}

// A running slideshow goes on whatever the group's visibility.
void CommandHandlers::showSlideshowGroup()
{
    const bool shown = m_window.mainBar()->isPressed(Command::Slides);
    m_window.mainBar()->setRangeVisible(QStringLiteral("sliderun"), QStringLiteral("slidesep"), shown);
}

void CommandHandlers::enterFullScreen()
{
    m_window.SetFullScreen(true);
}

void CommandHandlers::leaveFullScreen()
{
    m_window.SetFullScreen(false);
}

void CommandHandlers::startSlideshow()
{
    if (m_window.comic().pages.count() < 2) {
        m_window.showWarning(QStringLiteral("Для показа слайдшоу необходимо не менее 2-х страниц."));
        return;
    }
    // A typed value never confirmed with Enter is taken as it stands.
    m_window.slideshow()->start(Combo3toSeconds(m_window.intervalBox()->currentText()));
    setSlideshowControls(true);
}

void CommandHandlers::stopSlideshow()
{
    m_window.slideshow()->stop();
    setSlideshowControls(false);
}

void CommandHandlers::setSlideshowControls(bool running)
{
    m_window.mainBar()->setButtonEnabled(Command::SlideRun, !running);
    m_window.mainBar()->setButtonEnabled(Command::SlideStop, running);
    m_window.intervalBox()->setEnabled(!running);
    ViewMenu* menu = m_window.viewMenu();
    menu->fsmSlidesInterval->setEnabled(!running);
    menu->fsmSlideRun->setEnabled(!running);
    menu->fsmSlideStop->setEnabled(running);
    m_window.FSMenuEn(!running);
}

void CommandHandlers::confirmTypedInterval()
{
    QComboBox* box = m_window.intervalBox();
    const int seconds = Combo3toSeconds(box->currentText());
    if (!intervalAcceptable(seconds)) {
        m_window.showWarning(intervalWarning());
        return;
    }
    const QSignalBlocker block(box);
    box->setCurrentIndex(-1);
    box->setEditText(typedIntervalText(seconds));
}

void CommandHandlers::copy()
{
    if (m_window.pageView()->hasPage()) {
        m_window.pageView()->ensurePageImage();
        m_window.pageImage().CopyToClipboard();
    }
}

void CommandHandlers::savePic()
{
    if (!m_window.pageView()->hasPage())
        return;
    QSettings settings = openSettings();
    const auto ui = m_window.saveUi(settings);
    // The page's own copy: the view lets go of its full picture once the page is drawn, which
    // may well happen while the dialogs are open.
    m_window.pageView()->ensurePageImage();
    ImageEngine page = m_window.pageImage();
    SaveCommands::SavePicPage(page, m_window.pageView()->currentPageFile(), ui);
}

void CommandHandlers::saveAs()
{
    const ComicState& comic = m_window.comic();
    if (!comic.isOpen())
        return;
    auto show = [this](QMessageBox::Icon icon, const QString& text) { m_window.messages().show(icon, text); };
    // The pages are read from their files, which exist only once unpacked.
    if (m_window.isUnpacking()) {
        show(QMessageBox::Information, QStringLiteral("Комикс ещё распаковывается. Повторите сохранение позже."));
        return;
    }
    SaveCommands::Comic source;
    source.sourcePath = comic.sourcePath;
    source.isExtendedFormat = comic.isExtendedFormat;
    source.correctColours = m_window.mainBar()->isPressed(Command::ColourCorrection);
    for (int i = 0; i < comic.pages.count(); ++i)
        source.pageFiles << comic.pageFile(i);
    QSettings settings = openSettings();
    SaveCommands::SaveComix(&m_window, source,
                            m_window.saveUi(settings));
}

void CommandHandlers::previousPage()
{
    turnPage(-1);
}

void CommandHandlers::nextPage()
{
    turnPage(+1);
}

void CommandHandlers::turnPage(int step)
{
    Reader& reader = m_window.reader();
    const int count = reader.layout().count();
    if (count == 0)
        return;
    if (step > 0 && reader.currentIndex() >= 0 && !reader.hasNext() && m_window.comicLife().turnPastTheEnd())
        return;
    reader.goToPage(reader.layout().at(turnedPage(reader.currentIndex(), count, step)).page);
}

void CommandHandlers::rotateLeft()
{
    transform([](ImageEngine& page) { page.Rotate(90, 0xFFFFFF); });
}

void CommandHandlers::rotateRight()
{
    transform([](ImageEngine& page) { page.Rotate(270, 0xFFFFFF); });
}

void CommandHandlers::rotate180()
{
    transform([](ImageEngine& page) { page.Rotate(180, 0xFFFFFF); });
}

void CommandHandlers::flipHorizontal()
{
    transform([](ImageEngine& page) { page.FlipHorizontal(); });
}

void CommandHandlers::flipVertical()
{
    transform([](ImageEngine& page) { page.FlipVertical(); });
}

// A failing transform leaves the page as it was; the dispatcher reports the error.
void CommandHandlers::transform(const std::function<void(ImageEngine& page)>& change)
{
    if (!m_window.pageView()->hasPage())
        return;
    const WaitCursor wait;
    change(m_window.pageView()->pageForChange());
    m_window.ApplyZoom();
}

void CommandHandlers::openLinks()
{
    QSettings settings = openSettings();
    const QString address =
        settings.value(settingsGroup() + QStringLiteral("/linksurl"), QStringLiteral("https://comicbookplus.com/"))
            .toString();
    QDesktopServices::openUrl(QUrl(address));
}

void CommandHandlers::about()
{
    AboutInfo info = AboutInfo::fromSettings(openSettings(), settingsGroup());
    info.version = MainWindow::VersionText();
    info.libraries = runtimeLibraries();
    QWidget* front = QApplication::activeWindow();
    AboutBox box(info, [](const QUrl& target) { return QDesktopServices::openUrl(target); },
                 front ? front : &m_window);
    box.exec();
}

void CommandHandlers::print()
{
    if (!m_window.pageView()->hasPage())
        return;
    m_window.pageView()->ensurePageImage();
    const QImage page = m_window.pageImage().toQImage();
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    PrintDialog dialog(*m_printer, page, &m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintProcess process(&m_window);
    process.showNow();
    if (const std::optional<Error> failure = PagePrinter::print(*m_printer, page, dialog.copies()))
        throw *failure;
}

} // namespace strivela
