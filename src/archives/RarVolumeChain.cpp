/*
 * Feeds libarchive a RAR volume set through six C callbacks, with one Node per file. attach()
 * registers them and appends the nodes; libarchive then hands a node back with each callback, and
 * node->owner leads to the chain, whose openNode, closeNode and switchNode manage the descriptors.
 * Moving on goes through switchNode, which closes the old volume, asks the announcer and only then
 * opens the next. The static name functions need no chain: they find the set's files by counting
 * names upward.
 */
#include "archives/RarVolumeChain.h"

#include "archives/ArchiveHandle.h"
#include "common/OwnedFd.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <archive.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace strivela {

namespace {

// No callback throws into libarchive: one that can fail that way (it allocates, or reaches the
// reader's handlers) answers with a failure instead; the others only make system calls.
int openCallback(archive*, void* data) noexcept
{
    auto* node = static_cast<RarVolumeChain::Node*>(data);
    return node->owner->barrier().run(int(ARCHIVE_FATAL), [node] { return node->owner->openNode(*node); });
}

la_ssize_t readCallback(archive* a, void* data, const void** buffer) noexcept
{
    auto* node = static_cast<RarVolumeChain::Node*>(data);
    return node->owner->barrier().run(la_ssize_t(-1), [a, node, buffer]() -> la_ssize_t {
        for (;;) {
            const ssize_t n = ::read(node->fd, node->buffer.data(), static_cast<size_t>(node->buffer.size()));
            // Zero is passed on as well: it marks the end of this volume, upon which libarchive
            // switches to the next node. The bytes stay in the node's own buffer until that node
            // is read again.
            if (n >= 0) {
                *buffer = node->buffer.constData();
                return n;
            }
            // A signal that interrupts read() before any byte arrives is no error; the loop asks
            // again.
            if (errno != EINTR) {
                archive_set_error(a, errno, "Read error on %s", QFile::encodeName(node->path).constData());
                return -1;
            }
        }
    });
}

la_int64_t seekCallback(archive*, void* data, la_int64_t offset, int whence) noexcept
{
    auto* node = static_cast<RarVolumeChain::Node*>(data);
    const off_t result = ::lseek(node->fd, static_cast<off_t>(offset), whence);
    return result < 0 ? ARCHIVE_FATAL : static_cast<la_int64_t>(result);
}

la_int64_t skipCallback(archive*, void* data, la_int64_t request) noexcept
{
    auto* node = static_cast<RarVolumeChain::Node*>(data);
    const off_t here = ::lseek(node->fd, 0, SEEK_CUR);
    // 0 tells libarchive that nothing was skipped, and it reads through the bytes instead.
    if (here < 0 || request <= 0)
        return 0;
    // lseek() would go past the end of the file without complaint, so the step is cut to what this
    // volume still holds: at 900 of 1000 bytes, a request for 300 skips 100 and leaves the rest to
    // the caller.
    const la_int64_t step = std::min<la_int64_t>(request, node->size - here);
    return step > 0 && ::lseek(node->fd, static_cast<off_t>(step), SEEK_CUR) >= 0 ? step : 0;
}

int closeCallback(archive*, void* data) noexcept
{
    auto* node = static_cast<RarVolumeChain::Node*>(data);
    node->owner->closeNode(*node);
    return ARCHIVE_OK;
}

int switchCallback(archive*, void* from, void* to) noexcept
{
    auto* target = static_cast<RarVolumeChain::Node*>(to);
    return target->owner->barrier().run(int(ARCHIVE_FATAL), [from, target] {
        return target->owner->switchNode(static_cast<RarVolumeChain::Node*>(from), target);
    });
}

} // namespace

RarVolumeChain::RarVolumeChain(CallbackBarrier& barrier, Announce announce)
    : m_barrier(barrier)
    , m_announce(std::move(announce))
{
}

RarVolumeChain::~RarVolumeChain()
{
    for (const auto& node : m_nodes)
        closeNode(*node);
}

bool RarVolumeChain::attach(archive* a, const QStringList& volumes)
{
    m_archive = a;
    m_current = 0;
    archive_read_set_open_callback(a, openCallback);
    archive_read_set_read_callback(a, readCallback);
    archive_read_set_seek_callback(a, seekCallback);
    archive_read_set_skip_callback(a, skipCallback);
    archive_read_set_close_callback(a, closeCallback);
    archive_read_set_switch_callback(a, switchCallback);
    for (int i = 0; i < volumes.size(); ++i) {
        auto node = std::make_unique<Node>();
        node->owner = this;
        node->index = i;
        node->path = volumes[i];
        node->buffer.resize(static_cast<int>(kArchiveBlockSize));
        // libarchive keeps this bare pointer. The nodes live behind unique_ptr so that their
        // addresses hold while m_nodes grows.
        if (archive_read_append_callback_data(a, node.get()) != ARCHIVE_OK)
            return false;
        m_nodes.push_back(std::move(node));
    }
    return true;
}

int RarVolumeChain::openNode(Node& node)
{
    // The node takes the descriptor only once it is usable.
    OwnedFd fd(::open(QFile::encodeName(node.path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
        archive_set_error(m_archive, errno, "Cannot open %s", QFile::encodeName(node.path).constData());
        return ARCHIVE_FATAL;
    }
    node.fd = fd.release();
    node.size = info.st_size;
    // Set only after a successful open, so a refused or failed volume leaves currentVolume() at
    // the last one opened.
    m_current = node.index;
    return ARCHIVE_OK;
}

void RarVolumeChain::closeNode(Node& node)
{
    // -1 marks a closed node, so a second call, such as the destructor's after libarchive's own
    // close, does nothing. Without the mark it could close a descriptor number that has been given
    // out again.
    if (node.fd >= 0)
        ::close(node.fd);
    node.fd = -1;
}

int RarVolumeChain::switchNode(Node* from, Node* to)
{
    if (from)
        closeNode(*from);
    // Asked before the open, so a refused volume is not touched. The volume that openCallback
    // opens is not announced; only a switch is.
    if (m_announce && !m_announce(to->index, to->path)) {
        archive_set_error(m_archive, ECANCELED, "Volume refused");
        return ARCHIVE_FATAL;
    }
    return openNode(*to);
}

QString RarVolumeChain::nextVolumeName(const QString& volume)
{
    // Tried first, since "x.part1.rar" also ends in ".rar" and would otherwise give "x.part1.r00".
    static const QRegularExpression part(QStringLiteral("^(.*\\.part)(\\d+)(\\.rar)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = part.match(volume);
    if (m.hasMatch()) {
        const QString digits = m.captured(2);
        // The padding keeps the width of the number, and a carry may widen it: "part09" gives
        // "part10", and so does "part9".
        const QString next = QString::number(digits.toLongLong() + 1).rightJustified(digits.size(), QLatin1Char('0'));
        return m.captured(1) + next + m.captured(3);
    }
    static const QRegularExpression oldStyle(QStringLiteral("^(.*\\.)([a-z])(\\d\\d)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch o = oldStyle.match(volume);
    if (o.hasMatch()) {
        const int number = o.captured(3).toInt() + 1;
        // "x.r99" makes number 100, so the letter steps on and the digits start again: "x.s00".
        const QChar letter = number > 99 ? QChar(o.captured(2)[0].unicode() + 1) : o.captured(2)[0];
        return o.captured(1) + letter + QString::number(number % 100).rightJustified(2, QLatin1Char('0'));
    }
    if (volume.endsWith(QLatin1String(".rar"), Qt::CaseInsensitive))
        return volume.left(volume.size() - 3) + (volume.endsWith(QLatin1String(".RAR")) ? "R00" : "r00");
    return {};
}

QStringList RarVolumeChain::volumeSet(const QString& firstVolume)
{
    QStringList volumes{firstVolume};
    // Counting stops at the first name that is no file, so a gap ends the set even when later
    // volumes exist. The limit counts the first volume too.
    for (QString next = nextVolumeName(firstVolume);
         !next.isEmpty() && QFileInfo(next).isFile() && volumes.size() < kMaxVolumes;
         next = nextVolumeName(next))
        volumes.append(next);
    return volumes;
}

} // namespace strivela
