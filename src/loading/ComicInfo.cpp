/*
 * Turns the bytes of a comic's XML description into a ComicInfo, and builds the caption from it.
 * One forward pass of a QXmlStreamReader does the work: parse checks the root element, then hands
 * each child to readField, which stores a text or the reading direction, or passes on to readPages
 * for the page hints. The helpers share the reader's position, so each must leave it at the end
 * tag of the element it was given.
 */
#include "loading/ComicInfo.h"

#include "archives/ArchiveMemberReader.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace strivela {

namespace {

bool named(QStringView name, const char* wanted)
{
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

// Bidirectional overrides and isolates would reorder the rest of the title bar.
bool isDirectionControl(QChar c)
{
    return (c.unicode() >= 0x202A && c.unicode() <= 0x202E) || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
}

// Direction controls go first and whitespace is collapsed next, so the length is measured on what
// will be shown. A text of 250 characters keeps at most its first 199 and gains an ellipsis, which
// makes 200.
QString cleanText(const QString& text)
{
    QString clean = text;
    clean.removeIf([](QChar c) { return isDirectionControl(c); });
    clean = clean.simplified();
    if (clean.size() > ComicInfo::MaxTextLength)
        clean = clean.left(ComicInfo::MaxTextLength - 1).trimmed() + QChar(0x2026);
    return clean;
}

bool isTrue(QStringView value)
{
    const QStringView v = value.trimmed();
    return named(v, "true") || v == QLatin1String("1");
}

// Keeps the list ascending and free of duplicates whatever order the pages come in: adding 3 to
// {2, 5} gives {2, 3, 5}, adding 5 changes nothing.
void addSorted(QVector<int>& pages, int page)
{
    const auto at = std::lower_bound(pages.begin(), pages.end(), page);
    if (at == pages.end() || *at != page)
        pages.insert(at, page);
}

void readPage(const QXmlStreamAttributes& attributes, ComicInfo& info)
{
    bool ok = false;
    const int page = attributes.value(QLatin1String("Image")).trimmed().toInt(&ok);
    // A missing or non-numeric Image leaves ok false, and the entry is skipped with all its hints.
    if (!ok || page < 0)
        return;
    // The type is a list: "FrontCover Story" is a front cover too.
    const QStringView types = attributes.value(QLatin1String("Type"));
    for (const QStringView type : types.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (named(type, "FrontCover"))
            addSorted(info.frontCovers, page);
    }
    if (isTrue(attributes.value(QLatin1String("DoublePage"))))
        addSorted(info.doublePages, page);
}

void readPages(QXmlStreamReader& xml, ComicInfo& info)
{
    while (xml.readNextStartElement()) {
        if (named(xml.name(), "Page"))
            readPage(xml.attributes(), info);
        // Moves to the end tag of this child; otherwise the next readNextStartElement would meet
        // that tag, return false and end the loop early.
        xml.skipCurrentElement();
    }
}

void readField(QXmlStreamReader& xml, ComicInfo& info)
{
    const QStringView name = xml.name();
    if (named(name, "Pages")) {
        readPages(xml, info);
        return;
    }
    // The name is a view into the reader's data, so it is compared before the element's text is
    // read.
    QString* text = named(name, "Series") ? &info.series
        : named(name, "Number")            ? &info.number
        : named(name, "Title")             ? &info.title
                                           : nullptr;
    if (text) {
        *text = cleanText(xml.readElementText(QXmlStreamReader::SkipChildElements));
    } else if (named(name, "Manga")) {
        info.mangaRightToLeft = named(xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed(),
                                      "YesAndRightToLeft");
    } else {
        xml.skipCurrentElement();
    }
}

} // namespace

bool ComicInfo::isEmpty() const
{
    // The raw bytes in file don't count: a file that gave nothing usable still leaves this true.
    return series.isEmpty() && number.isEmpty() && title.isEmpty() && !mangaRightToLeft && frontCovers.isEmpty()
        && doublePages.isEmpty();
}

QString ComicInfo::caption() const
{
    QString text = series;
    if (!series.isEmpty() && !number.isEmpty())
        text += QStringLiteral(" #") + number;
    if (!title.isEmpty() && title.compare(series, Qt::CaseInsensitive) != 0) {
        if (!text.isEmpty())
            text += QStringLiteral(" — ");
        text += title;
    }
    return text;
}

ComicInfo ComicInfo::parse(const QByteArray& bytes)
{
    if (bytes.size() > MaxFileSize)
        return {};
    QXmlStreamReader xml(bytes);
    ComicInfo info;
    bool root = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // A document type declaration is where entities are defined: refused whole, so only
        // XML's own entities and character references are ever replaced.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return {};
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (root || !named(xml.name(), "ComicInfo"))
            return {};
        root = true;
        // Ends at the root's end tag or on an error; the outer loop then reads on, so faults after
        // the root are noticed too.
        while (xml.readNextStartElement())
            readField(xml, info);
    }
    // An error anywhere discards the fields already read.
    if (xml.hasError() || !root)
        return {};
    return info;
}

ComicInfo ComicInfo::fromArchive(const QString& archivePath)
{
    const QByteArray file = ArchiveMemberReader::readTopLevel(archivePath, fileName(), MaxFileSize);
    ComicInfo info = parse(file);
    info.file = file;
    return info;
}

} // namespace strivela
