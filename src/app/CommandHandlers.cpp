/*
 * Carries out the commands of the program by calling on the host, which owns the comic, the
 * controls and the dialogs' parent window. One switch picks the handler for a command. Handlers of
 * check buttons read the button's state and pass it on, while page turns go through the reader.
 * Work on the shown picture is handed to the host as up to two steps: one on the page itself, on a
 * worker, and one that takes the result. Those steps can run after the handler has returned, so
 * they own or share what they use. The printer is the one thing kept here between commands.
 */
#include "app/CommandHandlers.h"

#include "app/CommandHost.h"
#include "app/Enablement.h"
#include "app/OpenDialogs.h"
#include "app/Options.h"
#include "app/RuntimeVersions.h"
#include "app/UserMessages.h"
#include "chrome/AboutBox.h"
#include "export/PageSaver.h"
#include "export/SaveCommands.h"
#include "fullscreen/IntervalText.h"
#include "fullscreen/Slideshow.h"
#include "common/PathHelpers.h"
#include "print/PagePrinter.h"
#include "print/PrintDialog.h"
#include "print/PrintProcess.h"
#include "engine/ImageEngine.h"
#include "loading/ComicState.h"
#include "reading/Reader.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPrinter>
#include <QSettings>
#include <QUrl>

namespace strivela {

CommandHandlers::CommandHandlers(CommandHost& host)
    : m_host(host)
{
}

// Defaulted here rather than in the class, because the unique_ptr member can delete a QPrinter
// only where that type is complete.
CommandHandlers::~CommandHandlers() = default;

void CommandHandlers::run(Command command, Press press)
{
    // False for the repeats of a held key. Opening a neighbouring comic and toggling the bookmark
    // ask for a fresh press; without that, holding the key would run through the folder or flip
    // the mark on and off.
    const bool fresh = press == Press::Fresh;
    // There is no default label, so a command added to the enum without a case here does nothing
    // when run.
    switch (command) {
    case Command::Open: OpenFile(); break;
    case Command::OpenFolder: OpenFolder(); break;
    case Command::SavePic: savePic(); break;
    case Command::SaveAs: saveAs(); break;
    case Command::Print: print(); break;
    case Command::Thumbs: showThumbs(); break;
    case Command::SmoothScaling: smoothScalingChanged(); break;
    case Command::ColourCorrection:
    case Command::Sharpening: correctionsChanged(); break;
    case Command::FullScreen: enterFullScreen(); break;
    case Command::LeaveFullScreen: leaveFullScreen(); break;
    case Command::NextComic: if (fresh) m_host.openSiblingComic(+1); break;
    case Command::PreviousComic: if (fresh) m_host.openSiblingComic(-1); break;
    case Command::Quit: m_host.quit(); break;
    case Command::Library: m_host.switchLibrary(); break;
    case Command::Bookmark: if (fresh) m_host.toggleBookmark(); break;
    case Command::Loupe: m_host.toggleLoupe(); break;
    case Command::ScrollDown:
    case Command::ScrollUp:
    case Command::ScreenDown:
    case Command::ScreenUp:
    case Command::FirstPage:
    case Command::LastPage: m_host.scrollLikeReaders(command, press); break;
    case Command::Panels: m_host.togglePanels(); break;
    // Steps by panel, taken before any command runs while reading by panels.
    case Command::FirstPanel:
    case Command::LastPanel: break;
    case Command::Slides: showSlideshowGroup(); break;
    case Command::SlideRun: startSlideshow(); break;
    case Command::SlideStop: stopSlideshow(); break;
    case Command::Copy: copy(); break;
    case Command::About: about(); break;
    case Command::Prev: previousPage(); break;
    case Command::Next: nextPage(press); break;
    case Command::RotateLeft: rotateLeft(); break;
    case Command::RotateRight: rotateRight(); break;
    case Command::Rotate180: rotate180(); break;
    case Command::FlipHorizontal: flipHorizontal(); break;
    case Command::FlipVertical: flipVertical(); break;
    }
}

void CommandHandlers::OpenFile()
{
    QFileDialog dialog(m_host.dialogParent());
    configureOpenDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The flag tells the host what was chosen: false for a comic file, true for a folder, as in
    // OpenFolder.
    m_host.LoadArc(dialog.selectedFiles().first(), false);
}

void CommandHandlers::OpenFolder()
{
    const ComicState& comic = m_host.comic();
    QString start = QStringLiteral("/");
    // A source path ending in a slash is itself a folder, so the dialog starts there. For an open
    // comic file it starts in the folder holding the file, and with neither it stays at the root.
    if (comic.sourcePath.endsWith(QLatin1Char('/')))
        start = comic.sourcePath;
    else if (comic.isOpen())
        start = AddBackslash(parentOf(comic.sourcePath));
    QFileDialog dialog(m_host.dialogParent());
    configureFolderDialog(dialog, start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_host.LoadArc(dialog.selectedFiles().first(), true);
}

void CommandHandlers::showThumbs()
{
    // A click has flipped the check button before the command arrives, so isPressed gives the
    // state now wanted. Inverting it here would undo the click.
    m_host.setThumbsShown(m_host.isPressed(Command::Thumbs));
}

void CommandHandlers::smoothScalingChanged()
{
    // The whole set of options is read, one field changed and the set given back, so the others
    // keep their values. It is stored even with no page shown, and before the redraw, which has to
    // see the new value.
    ViewOptions options = m_host.viewOptions();
    options.smoothScaling = m_host.isPressed(Command::SmoothScaling);
    m_host.setViewOptions(options);
    if (m_host.hasPage())
        m_host.redrawScaled();
}

void CommandHandlers::correctionsChanged()
{
    // Both buttons lead here and both states are read, so it doesn't matter which of them was
    // clicked.
    ViewOptions options = m_host.viewOptions();
    options.colourCorrection = m_host.isPressed(Command::ColourCorrection);
    options.sharpening = m_host.isPressed(Command::Sharpening);
    m_host.setViewOptions(options);
    // Corrections are applied as a page is loaded, so the page is shown again from its file.
    if (m_host.hasPage())
        m_host.showAgain();
}

// A running slideshow goes on whatever the group's visibility.
void CommandHandlers::showSlideshowGroup()
{
    m_host.setSlideshowGroupShown(m_host.isPressed(Command::Slides));
}

void CommandHandlers::enterFullScreen()
{
    m_host.SetFullScreen(true);
}

void CommandHandlers::leaveFullScreen()
{
    m_host.SetFullScreen(false);
}

void CommandHandlers::startSlideshow()
{
    if (m_host.comic().pages.count() < 2) {
        m_host.showWarning(QStringLiteral("Для показа слайдшоу необходимо не менее 2-х страниц."));
        return;
    }
    // A typed value never confirmed with Enter is taken as it stands.
    m_host.slideshow()->start(Combo3toSeconds(m_host.slideInterval()));
    m_host.setSlideshowRunning(true);
}

void CommandHandlers::stopSlideshow()
{
    m_host.slideshow()->stop();
    m_host.setSlideshowRunning(false);
}

void CommandHandlers::confirmTypedInterval()
{
    // The typed text becomes seconds, is checked against the bounds, and is written back in its
    // standard form. A refused value brings a warning and the box is not rewritten.
    const int seconds = Combo3toSeconds(m_host.slideInterval());
    if (!intervalAcceptable(seconds)) {
        m_host.showWarning(intervalWarning());
        return;
    }
    m_host.showTypedInterval(typedIntervalText(seconds));
}

void CommandHandlers::copy()
{
    if (!m_host.hasPage())
        return;
    withShownQImage([](const QImage& picture) { QGuiApplication::clipboard()->setImage(picture); });
}

void CommandHandlers::withShownQImage(std::function<void(const QImage&)> done)
{
    // Converted on the worker too: a page's QImage is tens of megabytes.
    auto picture = std::make_shared<QImage>();
    // Both steps hold the same shared picture: the first fills it, the second reads it, so it
    // outlives this call. The reference given to done is good only during that call; a callback
    // that needs the picture longer must copy the QImage.
    m_host.workOnShownPicture({[picture](ImageEngine& page) { *picture = page.toQImage(); },
                               [picture, done = std::move(done)](const ImageEngine&) { done(*picture); }});
}

void CommandHandlers::savePic()
{
    if (!m_host.hasPage())
        return;
    QSettings settings = openSettings();
    const SaveCommands::Ui ui = m_host.saveUi(settings);
    // Asked first, then the page is read and written on a worker: whatever the view lets go of
    // meanwhile, the picture comes from the page's file.
    const std::optional<PageSaver::Plan> plan = SaveCommands::askPicPage(m_host.currentPageFile(), ui);
    // Without a plan there is nothing to write, and no work is started.
    if (!plan)
        return;
    // The plan is captured by value, since settings and ui are gone once this method returns.
    // Writing is done on a copy, so whatever it changes stays out of the engine handed in.
    m_host.workOnShownPicture({[plan = *plan](ImageEngine& page) {
                                   ImageEngine written = page;
                                   PageSaver::write(written, plan);
                               },
                               {}});
}

void CommandHandlers::saveAs()
{
    const ComicState& comic = m_host.comic();
    if (!comic.isOpen())
        return;
    auto show = [this](QMessageBox::Icon icon, const QString& text) { m_host.messages().show(icon, text); };
    // The pages are read from their files, which exist only once unpacked.
    if (m_host.isUnpacking()) {
        show(QMessageBox::Information, QStringLiteral("Комикс ещё распаковывается. Повторите сохранение позже."));
        return;
    }
    SaveCommands::Comic source;
    source.sourcePath = comic.sourcePath;
    source.isExtendedFormat = comic.isExtendedFormat;
    source.correctColours = m_host.viewOptions().colourCorrection;
    source.pageFiles = comic.pageFilesToSave();
    source.comicInfo = m_host.reader().info().file;
    QSettings settings = openSettings();
    SaveCommands::SaveComix(m_host.dialogParent(), source, m_host.saveUi(settings));
}

void CommandHandlers::previousPage()
{
    // The kind of press matters only when stepping past the last place, so going back can pass
    // Fresh for every press.
    turnPage(-1, Press::Fresh);
}

void CommandHandlers::nextPage(Press press)
{
    turnPage(+1, press);
}

void CommandHandlers::turnPage(int step, Press press)
{
    Reader& reader = m_host.reader();
    const int count = reader.layout().count();
    if (count == 0)
        return;
    // turnPastTheEnd acts as well as answers, so it stands last and is reached only on a forward
    // step from the last place. With 10 places and index 9, Next asks it; at index 4 it is skipped
    // and the reader gets turnedPage(4, 10, +1). True means the press was dealt with there.
    if (step > 0 && reader.currentIndex() >= 0 && !reader.hasNext() && m_host.turnPastTheEnd(press))
        return;
    reader.goToPlace(turnedPage(reader.currentIndex(), count, step));
}

void CommandHandlers::rotateLeft()
{
    transform([](ImageEngine& page) { page.Rotate(90, 0xFFFFFF); });
}

void CommandHandlers::rotateRight()
{
    // A left turn is 90, so a right turn is the other 270 of the full 360, and one undoes the
    // other.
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
    // Turns and flips are of the single page shown; the continuous view draws files as they are.
    if (!m_host.hasPage() || m_host.isContinuous())
        return;
    // The change works directly on the page, so the second step is left empty.
    m_host.workOnShownPicture({change, {}, true});
}

void CommandHandlers::openLinks()
{
    QSettings settings = openSettings();
    // The built-in address serves only when the key is absent; a stored value wins, even an empty
    // one.
    const QString address =
        settings.value(settingsGroup() + QStringLiteral("/linksurl"), QStringLiteral("https://comicbookplus.com/"))
            .toString();
    QDesktopServices::openUrl(QUrl(address));
}

void CommandHandlers::about()
{
    AboutInfo info = AboutInfo::fromSettings(openSettings(), settingsGroup());
    info.version = programVersion();
    info.libraries = runtimeLibraries();
    // The box belongs to the window the user is in. activeWindow is null when no window of the
    // program has the focus, and then the usual dialog parent is taken.
    QWidget* front = QApplication::activeWindow();
    AboutBox box(info, [](const QUrl& target) { return QDesktopServices::openUrl(target); },
                 front ? front : m_host.dialogParent());
    box.exec();
}

void CommandHandlers::print()
{
    if (!m_host.hasPage())
        return;
    // The dialog opens only once the picture has been converted. The callback holds this, so the
    // handlers must outlive the work under way.
    withShownQImage([this](const QImage& picture) { printPicture(picture); });
}

void CommandHandlers::printPicture(const QImage& page)
{
    // Made on the first print and kept, so later print dialogs get the same printer object, with
    // what was set on it before.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    PrintDialog dialog(*m_printer, page, m_host.dialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintProcess process(m_host.dialogParent());
    process.showNow();
    // The failure comes back as a value and is thrown from here; unwinding destroys the progress
    // window on the way out.
    if (const std::optional<Error> failure = PagePrinter::print(*m_printer, page, dialog.copies()))
        throw *failure;
}

} // namespace strivela
