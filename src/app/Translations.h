#pragma once

class QApplication;
class QTranslator;

namespace strivela {

// Qt's own texts (the buttons and labels of its dialogs) in Russian, like the rest of the
// program, whatever the system's language. Returns the installed translator, owned by the
// application, or null when Qt's Russian translations are not installed.
QTranslator* installRussianTranslations(QApplication& app);

} // namespace strivela
