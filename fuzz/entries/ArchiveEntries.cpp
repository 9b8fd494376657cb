/*
 * Runs raw bytes through listing and unpacking and gathers the rules broken on the way. The
 * entries differ only in the file extension the bytes are stored under; a shared helper checks the
 * listed names, unpacks, and then looks at what is on disk.
 */
#include "FuzzEntries.h"
#include "FuzzScratch.h"
#include "FuzzUnrar.h"

#include "archives/ComicUnpacker.h"
#include "archives/UnpackTarget.h"

#include <QSet>

namespace strivela::fuzz {

namespace {

// Answers as a user would who knows the password most samples use, so that the decrypting
// paths are reached too; messages are dropped.
class SilentUi : public ExtractionUi {
public:
    QString askPassword(const QString&) override { return QStringLiteral("password"); }
    void showPlainMessage(const QString&) override {}
    void showWarning(const QString&) override {}
};

// The work folder may hold only plain files, so each page needs a plain name of its own. A name
// joins the set after the test: a.jpg, b.jpg, a.jpg gives one fault, for the third.
QStringList listingFaults(const QStringList& names)
{
    QStringList faults;
    QSet<QString> seen;
    for (const QString& name : names) {
        if (!UnpackTarget::isPlainName(name))
            faults << QStringLiteral("listed a name that is not a plain file name: ") + name;
        if (seen.contains(name))
            faults << QStringLiteral("listed a name twice: ") + name;
        seen.insert(name);
    }
    return faults;
}

QStringList unpackComic(const QByteArray& input, const QString& fileName)
{
    FuzzScratch scratch(fileName, input);
    // Reported as a broken rule, so that runInput aborts instead of counting an input that was
    // never read as passed.
    if (!scratch.isReady())
        return {QStringLiteral("the scratch folder could not be made")};
    SilentUi ui;
    // Declared after the scratch and the ui it is given, so it is destroyed before them, while the
    // folder still exists.
    ComicUnpacker unpacker(scratch.inputPath(), scratch.workFolder(), sharedUnrar(), ui, DiskSpaceGuard::unlimited());
    const QStringList names = unpacker.list();
    QStringList faults = listingFaults(names);
    if (!names.isEmpty()) {
        unpacker.unpack({}, nullptr, nullptr);
        unpacker.reportProblems();
    }
    // The folder is checked even when nothing was listed, since listing must not leave strays
    // either.
    return faults + scratch.strayEntries();
}

} // namespace

QStringList unpackZipComic(const QByteArray& input)
{
    return unpackComic(input, QStringLiteral("comic.cbz"));
}

QStringList unpackRarComic(const QByteArray& input)
{
    return unpackComic(input, QStringLiteral("comic.cbr"));
}

QStringList unpackSevenZipComic(const QByteArray& input)
{
    return unpackComic(input, QStringLiteral("comic.cb7"));
}

QStringList unpackTarComic(const QByteArray& input)
{
    return unpackComic(input, QStringLiteral("comic.cbt"));
}

} // namespace strivela::fuzz
