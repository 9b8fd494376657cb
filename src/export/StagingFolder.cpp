/*
 * Ties one work folder to the object's lifetime; file() only joins a path and creates nothing on
 * disk.
 */
#include "export/StagingFolder.h"

#include "loading/WorkFolder.h"

namespace strivela {

StagingFolder::StagingFolder()
    : m_folder(WorkFolder::create(NewWorkFolderName()))
{
}

StagingFolder::~StagingFolder()
{
    m_folder->remove();
}

QString StagingFolder::file(const QString& name) const
{
    return m_folder->path() + QLatin1Char('/') + name;
}

} // namespace strivela
