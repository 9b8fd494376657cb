#pragma once

// The set-up the main window's tests share: settings and temporary files (work folders among
// them) in folders of the test's own, the image library started, and main windows whose
// message boxes are recorded instead of shown.

#include "app/MainWindow.h"
#include "app/Options.h"
#include "engine/ImageEngine.h"

#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QSettings>
#include <QSize>
#include <QStringList>
#include <QVector>

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace fixtures {

// What the window says when an archive gave no page.
inline const QString noPagesMessage =
    QStringLiteral("Файл не содержит страниц для просмотра\r\nили введен неверный пароль для зашифрованного файла.");

// A folder of pages 0001.png, 0002.png... under root, each of its own colour.
inline QString writePageFolder(const QString& root, const QString& name, int pages, QSize size)
{
    const QString folder = root + "/" + name;
    QDir().mkpath(folder);
    QImage img(size, QImage::Format_RGB32);
    for (int i = 1; i <= pages; ++i) {
        img.fill(QColor::fromHsv(i * 37 % 360, 180, 220));
        img.save(folder + QStringLiteral("/%1.png").arg(i, 4, 10, QLatin1Char('0')));
    }
    return folder;
}

class WindowFixture {
public:
    // Once per test program: settings under configFolder, temporary files under tempFolder,
    // member names in UTF-8 as the program's start sets them, and the image library started.
    static void setUpProcess(const char* program, const QString& configFolder, const QString& tempFolder)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configFolder);
        qputenv("TMPDIR", QFile::encodeName(tempFolder));
        if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
            std::setlocale(LC_CTYPE, "C.UTF-8");
        strivela::initImageEngine(program);
    }

    // The options an earlier case left behind are forgotten.
    static void clearSettings()
    {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, strivela::settingsOrganization(),
                  strivela::settingsApplication())
            .clear();
    }

    WindowFixture() = default;
    ~WindowFixture() { closeWindow(); }
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    // A new main window (the one before it closed), its messages recorded from here on, not
    // shown yet; archiveToList is listed while it is built, as the command line's archive is.
    // A private run is the one strivela --private starts.
    strivela::MainWindow* makeWindow(const QString& archiveToList = QString(), bool privateRun = false)
    {
        closeWindow();
        messages.clear();
        icons.clear();
        m_window = new strivela::MainWindow(nullptr, archiveToList, privateRun);
        m_window->setMessageSink([this](QMessageBox::Icon icon, const QString& text) {
            messages << text;
            icons << icon;
        });
        return m_window;
    }

    // makeWindow, then shown at size.
    strivela::MainWindow* openWindow(QSize size, bool privateRun = false)
    {
        strivela::MainWindow* window = makeWindow(QString(), privateRun);
        window->resize(size);
        window->show();
        return window;
    }

    // The window's shutdown runs as on a close of the program.
    void closeWindow()
    {
        delete m_window;
        m_window = nullptr;
    }

    strivela::MainWindow* window() const { return m_window; }

    // The texts of the message boxes the window showed, in order, and their icons.
    QStringList messages;
    QVector<QMessageBox::Icon> icons;

private:
    strivela::MainWindow* m_window = nullptr;
};

} // namespace fixtures
