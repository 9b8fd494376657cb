#include "FuzzEntries.h"
#include "FuzzScratch.h"
#include "FuzzUnrar.h"

#include "common/Error.h"
#include "thumbnailer/CoverPicture.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <new>

namespace strivela::fuzz {

namespace {

constexpr int kCoverSize = 128;

// The cover's private work folder is made in the temporary folder; here that is the scratch's
// own, so that whatever it leaves behind is seen and nothing of another program is mistaken for it.
class TemporaryFolderSwap {
public:
    explicit TemporaryFolderSwap(const QString& folder)
        : m_had(qEnvironmentVariableIsSet("TMPDIR"))
        , m_before(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TemporaryFolderSwap()
    {
        if (m_had)
            qputenv("TMPDIR", m_before);
        else
            qunsetenv("TMPDIR");
    }
    TemporaryFolderSwap(const TemporaryFolderSwap&) = delete;
    TemporaryFolderSwap& operator=(const TemporaryFolderSwap&) = delete;

private:
    bool m_had;
    QByteArray m_before;
};

QStringList coverFaults(const QImage& cover)
{
    if (cover.isNull())
        return {QStringLiteral("no cover and no error")};
    if (cover.width() > kCoverSize || cover.height() > kCoverSize)
        return {QStringLiteral("a cover of %1x%2 for a size of %3").arg(cover.width()).arg(cover.height()).arg(kCoverSize)};
    return {};
}

QStringList leftBehind(const QString& folder)
{
    QStringList faults;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        faults << QStringLiteral("left behind in the temporary folder: ") + name;
    return faults;
}

} // namespace

QStringList makeCover(const QByteArray& input)
{
    // Named .cbz, the content still decides which reader takes it, as for a file manager's
    // mislabelled comics.
    FuzzScratch scratch(QStringLiteral("comic.cbz"), input);
    if (!scratch.isReady())
        return {QStringLiteral("the scratch folder could not be made")};
    QStringList faults;
    {
        const TemporaryFolderSwap swap(scratch.workFolder());
        try {
            faults << coverFaults(CoverPicture::make(scratch.inputPath(), kCoverSize, sharedUnrar(),
                                                     DiskSpaceGuard::unlimited()));
        } catch (const Error&) {
            // Told to the file manager as a failure; no cover is a fair answer to a bad file.
        } catch (const std::bad_alloc&) {
        } catch (const std::exception& other) {
            faults << QStringLiteral("threw something other than an Error: ") + QString::fromLocal8Bit(other.what());
        }
    }
    return faults + leftBehind(scratch.workFolder()) + scratch.strayEntries();
}

} // namespace strivela::fuzz
