#pragma once

#include <QString>
#include <QVector>

class QSettings;

namespace strivela {

// What the About box shows: the version, the author line, the credits and the two links.
// The author line and the links come from the settings, with the program's own as defaults.
struct AboutInfo {
    struct Library {
        QString name;
        QString version;   // empty when it could not be found
        QString use;
    };

    QString version;
    QString author;
    QString siteUrl;
    QString email;
    QString emailName;
    QVector<Library> libraries;

    // Keys "aboutauthor", "siteurl", "email" and "emailname" of the group.
    static AboutInfo fromSettings(const QSettings& settings, const QString& group);

    // The site link's caption: the host of its address.
    QString siteCaption() const;
    // "mailto:" with the display name and the address in angle brackets.
    QString mailTarget() const;
    // One line a library, each beginning with "- ".
    QString creditsText() const;
};

} // namespace strivela
