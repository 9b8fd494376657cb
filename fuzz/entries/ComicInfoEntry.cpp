/*
 * Checks the limits a parsed comic description has to keep, whatever the bytes were. The input is
 * first parsed directly as a document; if its head looks like an archive, it is also written to a
 * scratch file, the description is read out of it, and the result goes through the same checks.
 */
#include "FuzzEntries.h"
#include "FuzzScratch.h"

#include "archives/ArchiveMemberReader.h"
#include "archives/ArchiveProbe.h"
#include "loading/ComicInfo.h"

namespace strivela::fuzz {

namespace {

// Pages have to rise strictly from 0 or more: 0, 3, 7 passes, while 3, 3 and 5, 2 fail. An empty
// list passes, and the first break ends the check.
QStringList pageListFaults(const char* what, const QVector<int>& pages)
{
    for (int i = 0; i < pages.size(); ++i) {
        if (pages.at(i) < 0 || (i > 0 && pages.at(i) <= pages.at(i - 1)))
            return {QLatin1String(what) + QStringLiteral(" pages out of order or negative")};
    }
    return {};
}

QStringList textFaults(const char* what, const QString& text)
{
    if (text.size() > ComicInfo::MaxTextLength)
        return {QLatin1String(what) + QStringLiteral(" longer than the cap: %1").arg(text.size())};
    // simplified() trims the ends and turns each inner run of whitespace into one blank, so any
    // text it would change is at fault.
    if (text != text.simplified())
        return {QLatin1String(what) + QStringLiteral(" keeps line breaks or outer blanks")};
    return {};
}

QStringList infoFaults(const ComicInfo& info)
{
    QStringList faults = textFaults("series", info.series) + textFaults("number", info.number)
        + textFaults("title", info.title) + pageListFaults("front cover", info.frontCovers)
        + pageListFaults("double", info.doublePages);
    const QString caption = info.caption();
    // Leaves room for three texts at their cap and 8 characters more.
    if (caption.size() > 3 * ComicInfo::MaxTextLength + 8)
        faults << QStringLiteral("caption of %1 characters").arg(caption.size());
    for (const QChar c : caption) {
        // These are Unicode's embedding, override and isolate controls, which could reorder the
        // text displayed around them.
        if ((c.unicode() >= 0x202A && c.unicode() <= 0x202E) || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069))
            faults << QStringLiteral("caption keeps a direction override");
    }
    return faults;
}

} // namespace

QStringList readComicInfo(const QByteArray& input)
{
    QStringList faults = infoFaults(ComicInfo::parse(input));
    // An input of exactly the cap may be parsed; from one byte more the result must be empty. The
    // size test comes first, so the second parse runs only for oversized inputs.
    if (input.size() > ComicInfo::MaxFileSize && !ComicInfo::parse(input).isEmpty())
        faults << QStringLiteral("a document over the cap was parsed");
    // An input that starts as an archive is also read as a comic carrying the file.
    if (ArchiveProbe::sniff(input.left(ArchiveProbe::HeadSize)) == ArchiveFamily::None)
        return faults;
    // The name stays .cbz whichever archive family was found.
    FuzzScratch scratch(QStringLiteral("comic.cbz"), input);
    if (!scratch.isReady())
        return faults << QStringLiteral("the scratch folder could not be made");
    const QByteArray member = ArchiveMemberReader::readTopLevel(scratch.inputPath(), ComicInfo::fileName(),
                                                                ComicInfo::MaxFileSize);
    if (member.size() > ComicInfo::MaxFileSize)
        faults << QStringLiteral("read a member of %1 bytes, over the cap").arg(member.size());
    // Only one member is read into memory here, so the stray check also shows whether that wrote
    // anything beside the input.
    return faults + infoFaults(ComicInfo::parse(member)) + scratch.strayEntries();
}

} // namespace strivela::fuzz
