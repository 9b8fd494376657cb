/*
 * Loads Qt's qtbase catalogue for Russian from the folder Qt reports for its translations and
 * installs it in the application.
 */
#include "app/Translations.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace strivela {

QTranslator* installRussianTranslations(QApplication& app)
{
    auto* translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder)
        || !QCoreApplication::installTranslator(translator)) {
        // A failed load and a failed installation both end here, so the caller never gets a
        // translator that is not in use.
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace strivela
