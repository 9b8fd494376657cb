#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace strivela {

// What a comic's ComicInfo.xml says that the reader uses: the title shown in place of the
// file name, the reading direction, and the page hints for spreads. Page numbers are as the
// file gives them: from 0, in page order. Everything is optional; a file that is not a
// ComicInfo document, or that cannot be trusted, gives an empty ComicInfo.
struct ComicInfo {
    // A larger file is refused before it is parsed: real ones are a few KiB.
    static constexpr qint64 MaxFileSize = 1024 * 1024;
    // Each text is cut to this many characters, so that no title bar gets a book.
    static constexpr int MaxTextLength = 200;
    static QString fileName() { return QStringLiteral("ComicInfo.xml"); }

    QString series;
    QString number;
    QString title;
    bool mangaRightToLeft = false;   // <Manga>YesAndRightToLeft</Manga>
    QVector<int> frontCovers;        // <Page Image="N" Type="FrontCover"/>, ascending
    QVector<int> doublePages;        // <Page Image="N" DoublePage="True"/>, ascending
    // The file as the archive holds it, whatever was made of it: a saved copy of the comic
    // carries it unchanged. Read by fromArchive only.
    QByteArray file;

    bool isEmpty() const;
    // "Series #Number — Title", leaving out what is missing: "Series #Number",
    // "Series — Title", "Title"; a number without a series means nothing and is left out, and
    // a title that only repeats the series is too. Empty when there is nothing to show.
    QString caption() const;

    // Parses the bytes of a ComicInfo.xml. No document type declaration is accepted, so no
    // entity is ever defined, expanded or fetched; any fault in the XML gives an empty result.
    static ComicInfo parse(const QByteArray& xml);
    // The ComicInfo.xml (any letter case) at the top level of a comic archive, with its bytes
    // in file; empty when the archive has none, it is larger than MaxFileSize, or cannot be
    // read.
    static ComicInfo fromArchive(const QString& archivePath);
};

} // namespace strivela
