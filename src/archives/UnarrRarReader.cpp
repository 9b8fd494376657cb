/*
 * Wraps unarr's stream and archive handles in a reader whose state is the current member
 * (m_onMember) and the bytes already unpacked from it (m_done). next() or seek() has to land on a
 * member before name(), size() and read() give anything. Moving to a member resets m_done, from
 * which read() works out what is left.
 */
#include "archives/UnarrRarReader.h"

#include <QFile>

#include <unarr.h>

#include <algorithm>

namespace strivela {

void UnarrRarReader::StreamClose::operator()(ar_stream_s* stream) const
{
    ar_close(stream);
}

void UnarrRarReader::ArchiveClose::operator()(ar_archive_s* archive) const
{
    ar_close_archive(archive);
}

std::unique_ptr<UnarrRarReader> UnarrRarReader::open(const QString& path)
{
    std::unique_ptr<UnarrRarReader> reader(new UnarrRarReader);
    reader->m_stream.reset(ar_open_file(QFile::encodeName(path).constData()));
    if (!reader->m_stream)
        return nullptr;
    reader->m_archive.reset(ar_open_rar_archive(reader->m_stream.get()));
    if (!reader->m_archive)
        return nullptr;
    return reader;
}

UnarrRarReader::~UnarrRarReader()
{
    // The archive reads from the stream up to its close.
    m_archive.reset();
    m_stream.reset();
}

bool UnarrRarReader::atEnd() const
{
    return ar_at_eof(m_archive.get());
}

bool UnarrRarReader::next()
{
    m_done = 0;
    m_onMember = ar_parse_entry(m_archive.get());
    return m_onMember;
}

bool UnarrRarReader::seekAhead(const QString& name)
{
    while (next()) {
        if (this->name() == name)
            return true;
    }
    return false;
}

bool UnarrRarReader::seek(const QString& name)
{
    // A member already partly read does not count as found, since read() only goes forward. The
    // search from the start finds it again, unless a later member of the same name is met first.
    if (m_onMember && this->name() == name && m_done == 0)
        return true;
    if (seekAhead(name))
        return true;
    m_done = 0;
    m_onMember = ar_parse_entry_for(m_archive.get(), name.toUtf8().constData());
    return m_onMember;
}

QString UnarrRarReader::name() const
{
    const char* name = m_onMember ? ar_entry_get_name(m_archive.get()) : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}

qint64 UnarrRarReader::size() const
{
    return m_onMember ? static_cast<qint64>(ar_entry_get_size(m_archive.get())) : 0;
}

qint64 UnarrRarReader::read(char* buffer, qint64 capacity)
{
    if (!m_onMember || capacity <= 0)
        return -1;
    // unarr unpacks exactly the count asked for, so the last chunk is cut to what is left.
    const qint64 count = std::min(capacity, size() - m_done);
    // For a member of 100,000 bytes and a capacity of 65,536, the calls return 65,536, 34,464 and
    // then 0.
    if (count <= 0)
        return 0;
    if (!ar_entry_uncompress(m_archive.get(), buffer, static_cast<size_t>(count)))
        return -1;
    m_done += count;
    return count;
}

} // namespace strivela
