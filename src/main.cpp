#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/PanelsCommand.h"
#include "app/StartTrace.h"
#include "app/TerminationSignals.h"
#include "app/Translations.h"

#include "archives/ArchiveExtraction.h"
#include "chrome/ExtensionArrowStyle.h"
#include "common/ComicKind.h"
#include "common/Error.h"
#include "loading/WorkFolder.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>

#include <fontconfig/fontconfig.h>

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <malloc.h>
#include <optional>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// --help, --version and a wrong option are answered on the terminal before Qt connects to a
// display, so they work over ssh and in scripts. Nothing when the window is to open.
std::optional<int> answerOnTerminal(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const strivela::StartRequest request = strivela::classifyArguments(arguments);
    switch (request.action) {
    case strivela::StartAction::OpenWindow: return std::nullopt;
    case strivela::StartAction::DetectPanels: {
        // Image plugins need an application object; a core one needs no display.
        QCoreApplication core(argc, argv);
        return strivela::PanelsCommand::run(arguments, stdout, stderr);
    }
    case strivela::StartAction::PrintHelp: std::fputs(strivela::helpText().toUtf8().constData(), stdout); break;
    case strivela::StartAction::PrintVersion: std::fputs(strivela::versionText().toUtf8().constData(), stdout); break;
    case strivela::StartAction::RejectOption:
        std::fputs(strivela::rejectedOptionText(request.option).toUtf8().constData(), stderr);
        break;
    }
    return strivela::exitCodeFor(request.action);
}

bool listsOnAWorker(const strivela::LaunchRequest& request)
{
    return !request.path.isEmpty() && !request.folder && QFileInfo(request.path).isFile()
        && strivela::archiveFamilyOf(strivela::comicKindOf(request.path)) != strivela::ArchiveFamily::None;
}

} // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<int> answered = answerOnTerminal(argc, argv))
        return *answered;
    // Decoding runs on worker threads; without a cap glibc gives each its own malloc arena
    // and the freed page buffers stay mapped in all of them.
    mallopt(M_ARENA_MAX, 2);
    // Page pictures are large, short-lived blocks. Left to itself glibc raises its mmap
    // threshold after the first one is freed and serves the next ones from the heap, where
    // they stay mapped; a fixed threshold gives each back to the system when it is freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // The window draws without OpenGL. Under Wayland, Qt would otherwise load the EGL buffer
    // integration for it anyway, and with it Mesa and LLVM: some 60 MiB the viewer never uses.
    // A name that is no plugin leaves the window on shared-memory buffers alone.
    if (qEnvironmentVariableIsEmpty("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"))
        qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "shm");
    // The fonts' configuration and caches take milliseconds to read; read now, beside Qt's
    // connection to the display, they are ready when the window first draws text.
    std::thread fontsStart([] { FcInit(); });
    QApplication app(argc, argv);
    strivela::StartTrace trace;
    trace.mark("Qt up");
    QApplication::setStyle(new strivela::ExtensionArrowStyle);
    // Ties the windows to the installed menu entry, whose icon the desktop then shows for them.
    QGuiApplication::setDesktopFileName(QStringLiteral("strivela"));
    strivela::installRussianTranslations(app);
    // Archive member names come through the C library's locale; under a plain "C" locale
    // libarchive loses every name that is not ASCII.
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    // An archive named on the command line is listed and its first page unpacked on a worker
    // while the window is built. Anything else (a folder, a book with its import window, a
    // missing file and its message) waits until the window is on the screen.
    const std::optional<strivela::LibraryRequest> shelf = strivela::libraryRequest(app.arguments().mid(1));
    const strivela::LaunchRequest launch =
        shelf ? strivela::LaunchRequest{} : strivela::parseCommandLine(app.arguments().mid(1));
    const bool listedAhead = listsOnAWorker(launch);
    strivela::MainWindow window(nullptr, listedAhead ? launch.path : QString(),
                                strivela::privateRequested(app.arguments().mid(1)));
    trace.mark("window built");
    trace.watch(window.reader(), *window.pageView());
    // Ended from outside (logging out, kill, Ctrl+C), the program shuts down as on a close.
    strivela::TerminationSignals termination;
    QObject::connect(&termination, &strivela::TerminationSignals::received, &app, [] { QCoreApplication::exit(0); });
    // A copy that was killed or crashed never reached its shutdown purge: its work folder is
    // removed now, beside the window's start, since a big comic's pages take a while to delete.
    // Folders of copies still running, this one's included, are held by their locks and stay.
    // A purge that fails leaves the folders to the next start.
    std::thread leftoverPurge(
        [] { strivela::runCaught([] { strivela::PurgeWorkFolders(); }, [](const strivela::Error&) {}); });
    if (shelf)
        window.openLibrary(shelf->folder);
    else
        window.setCommandLine(app.arguments().mid(1));
    window.views().showAtStart(!launch.path.isEmpty() || shelf.has_value());
    if (listedAhead)
        window.takeCommandLine();
    // The window manager gives the window its maximized size as it maps it: the first page is
    // drawn once it is on the screen at that size, not first for the size it had before.
    window.pageView()->drawOnceOnScreen();
    window.showMaximized();
    trace.mark("window shown");
    // With no window manager to honour the request, take the screen's work area directly.
    QTimer::singleShot(300, &window, [&window] {
        const QScreen* screen = window.screen();
        if (screen && window.frameGeometry().width() < screen->availableGeometry().width() * 9 / 10)
            window.setGeometry(screen->availableGeometry());
    });
    // Without a window manager the window may never be activated; take the command line anyway.
    QTimer::singleShot(0, &window, &strivela::MainWindow::takeCommandLineWhenShown);
    const int result = app.exec();
    leftoverPurge.join();
    fontsStart.join();
    return result;
}
