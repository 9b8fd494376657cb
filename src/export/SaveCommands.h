#pragma once

#include "export/ComicSaver.h"
#include "export/CompressionSettings.h"
#include "export/PageSaver.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QSettings;
class QWidget;

namespace strivela {

// The two saving commands as the user meets them: the save dialog, the options window, the
// work itself (the comic behind a progress window with "Отмена") and the messages.
class SaveCommands {
public:
    // What the commands ask of the user; tests answer these themselves.
    struct Ui {
        // A save-file dialog: "" when cancelled.
        std::function<QString(const QString& title, const QStringList& filters, const QString& proposed,
                              const QString& defaultSuffix)>
            askTarget;
        std::function<CompressionChoice(const CompressionSetup& setup)> askOptions;
        std::function<void(QMessageBox::Icon icon, const QString& text)> message;
    };

    // The open comic as saving sees it.
    struct Comic {
        QString sourcePath;
        QStringList pageFiles;   // the picture of each page, full pictures for the extended format
        bool isExtendedFormat = false;
        bool correctColours = false;
        QByteArray comicInfo;    // its ComicInfo.xml, when it has one
    };

    // The dialogs of the platform and the options window over the settings under keyPrefix.
    static Ui standardUi(QWidget* parent, QSettings& settings, const QString& keyPrefix,
                         std::function<void(QMessageBox::Icon, const QString&)> message);

    // The questions of the save-page command: where and how the page is to be saved, or
    // nothing when there is nothing to write (no page, cancelled, a name of no known format,
    // which is told). The caller writes the page as planned.
    static std::optional<PageSaver::Plan> askPicPage(const QString& currentPageFile, const Ui& ui);
    // The whole save-comic command; the comic is written off the window's thread behind a
    // progress window with "Отмена".
    static void SaveComix(QWidget* parent, const Comic& comic, const Ui& ui);
};

} // namespace strivela
