/*
 * Reads the author, site and mail texts from the settings and forms the strings the about box
 * shows or opens.
 */
#include "chrome/AboutInfo.h"

#include <QSettings>
#include <QUrl>

namespace strivela {

namespace {

// A value that is missing, empty or only spaces gives the fallback.
QString setting(const QSettings& settings, const QString& group, const char* key, const QString& fallback)
{
    const QString value = settings.value(group + QLatin1Char('/') + QLatin1String(key)).toString().trimmed();
    return value.isEmpty() ? fallback : value;
}

} // namespace

AboutInfo AboutInfo::fromSettings(const QSettings& settings, const QString& group)
{
    // The version and the libraries are not read here and keep their defaults.
    AboutInfo info;
    info.author = setting(settings, group, "aboutauthor", QStringLiteral("Halvik Programming"));
    info.siteUrl = setting(settings, group, "siteurl", QStringLiteral("https://strivela.halvik.example/"));
    info.email = setting(settings, group, "email", QStringLiteral("strivela@halvik.example"));
    info.emailName = setting(settings, group, "emailname", QStringLiteral("Halvik Strivela"));
    return info;
}

QString AboutInfo::siteCaption() const
{
    const QString host = QUrl(siteUrl).host();
    // QUrl finds no host in an address without a scheme, so such text is shown whole.
    return host.isEmpty() ? siteUrl : host;
}

QString AboutInfo::mailTarget() const
{
    return QStringLiteral("mailto:") + emailName + QStringLiteral(" <") + email + QLatin1Char('>');
}

// Name X with version 1.2 and no use gives "- X 1.2". No newline follows the last library, and an
// empty list gives an empty string.
QString AboutInfo::creditsText() const
{
    QStringList lines;
    for (const Library& library : libraries) {
        QString line = QStringLiteral("- ") + library.name;
        if (!library.version.isEmpty())
            line += QLatin1Char(' ') + library.version;
        if (!library.use.isEmpty())
            line += QStringLiteral(" (") + library.use + QLatin1Char(')');
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace strivela
