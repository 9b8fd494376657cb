#pragma once

#include <QString>

#include <memory>

namespace strivela {

class WorkFolder;

// The scratch folder of one save in the user's temporary folder, where pages are encoded
// before they go beside the target; removed whatever way the save ends.
class StagingFolder {
public:
    // Throws Error when no folder can be made.
    StagingFolder();
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    QString file(const QString& name) const;

private:
    std::unique_ptr<WorkFolder> m_folder;
};

} // namespace strivela
