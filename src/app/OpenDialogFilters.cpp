/*
 * Holds the open dialog's list of file types and rewrites it for QFileDialog. Descriptions already
 * carry a bracketed list of their own for the user, so the patterns that do the matching are
 * appended in a second pair of brackets.
 */
#include "app/OpenDialogFilters.h"

namespace strivela {

QList<OpenFilter> openFilters()
{
    return {
        {QStringLiteral("Все форматы Strivela  (*.cbr;*.cbz;*.mvok;*.rar;*.zip;*.docx;*.xlsx;*.pptx;*.djvu;*.djv)"),
         QStringLiteral("*.cbr;*.cbz;*.cb7;*.cbt;*.mvok;*.rar;*.zip;*.7z;*.tar;*.docx;*.xlsx;*.pptx;*.djvu;*.djv")},
        {QStringLiteral("Комиксы и диафильмы (*.cbr;*.cbz)"), QStringLiteral("*.cbr;*.cbz;*.cb7;*.cbt")},
        {QStringLiteral("Расширенный формат Strivela (*.mvok)"), QStringLiteral("*.mvok")},
        {QStringLiteral("Архивы с изображениями (*.rar;*.zip)"), QStringLiteral("*.rar;*.zip;*.7z;*.tar")},
        {QStringLiteral("Файлы MsOffice 2007 (*.docx;*.xlsx;*.pptx)"), QStringLiteral("*.docx;*.xlsx;*.pptx")},
        {QStringLiteral("DjVu-формат (*.djvu;*.djv)"), QStringLiteral("*.djvu;*.djv")},
    };
}

QStringList qtNameFilters(const QList<OpenFilter>& filters)
{
    QStringList result;
    for (const OpenFilter& f : filters) {
        QString patterns = f.patterns;
        // Works on a copy, so the given filters keep their semicolons. "*.djvu;*.djv" becomes
        // "*.djvu *.djv", and the entry ends in "(*.djvu;*.djv) (*.djvu *.djv)".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << f.description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return result;
}

} // namespace strivela
