/*
 * Keeps two working copies of the open comic's choices, its own and its folder's, beside the
 * global settings. open() loads both copies from the store, resolved() layers them afresh on each
 * call, and changed() and reset() update them and hand them to keep(), which decides whether they
 * are written.
 */
#include "reading/ReadingMemory.h"

namespace strivela {

ReadingMemory::ReadingMemory(const QString& stateFolder)
    : m_kept(stateFolder)
{
}

void ReadingMemory::open(const QString& comicKey, const QString& folderKey, bool privately)
{
    m_open = true;
    m_private = privately;
    m_key = comicKey;
    m_folderKey = folderKey;
    m_own = m_kept.settings(comicKey);
    m_folder = m_kept.settings(folderKey);
}

void ReadingMemory::close()
{
    m_open = false;
    m_key.clear();
    m_folderKey.clear();
    m_own = {};
    m_folder = {};
}

ReadingSettings ReadingMemory::resolved(bool comicInfoManga, bool strip) const
{
    return SettingsResolution::resolve({m_own, m_folder, m_global, comicInfoManga, strip});
}

void ReadingMemory::changed(const ReadingSettings& before, const ReadingSettings& after)
{
    const ComicSettings changes = SettingsResolution::changes(before, after);
    if (changes.isEmpty())
        return;
    // A pair shift belongs to the comics whose pairs came out offset, never to every comic.
    ComicSettings global = changes;
    global.shifted.reset();
    m_global = SettingsResolution::applied(m_global, global);
    if (!m_open)
        return;
    // Fields set in changes replace older ones and the rest stay: a new zoom leaves an earlier
    // manga order choice standing.
    m_own = changes.over(m_own);
    m_folder = changes.over(m_folder);
    keep(m_key, m_own);
    keep(m_folderKey, m_folder);
}

void ReadingMemory::reset()
{
    m_own = {};
    m_folder = {};
    keep(m_key, m_own);
    keep(m_folderKey, m_folder);
}

void ReadingMemory::keep(const QString& key, const ComicSettings& settings)
{
    // A private reading still changes the copies in memory, so resolved() follows it without a
    // write.
    if (m_private || key.isEmpty())
        return;
    m_kept.keep(key, settings);
}

} // namespace strivela
