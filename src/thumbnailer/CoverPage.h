#pragma once

#include "archives/DiskSpaceGuard.h"

#include <QString>

#include <memory>

namespace strivela {

class CTKUnrar;
class WorkFolder;

// The first page of a comic archive or a folder of pages as one file on disk. From an archive
// only that page's member is unpacked, by the viewer's own readers and rules, into a private
// work folder that goes with this object. DjVu books are not pages of files: see CoverPicture.
class CoverPage {
public:
    // Throws Error when there is no first page to read: not a comic, no pages, a damaged or
    // encrypted member (no password is asked).
    CoverPage(const QString& path, CTKUnrar& unrar, const DiskSpaceGuard& guard = DiskSpaceGuard::system());
    ~CoverPage();
    CoverPage(const CoverPage&) = delete;
    CoverPage& operator=(const CoverPage&) = delete;

    QString file() const { return m_file; }
    // Where the member was unpacked; empty for a folder, whose page is read in place.
    QString workFolder() const;

private:
    void openFolder(const QString& path);
    void unpackFirstPage(const QString& path, CTKUnrar& unrar, const DiskSpaceGuard& guard);

    // Removes the folder with everything in it, also when the constructor gives up half way.
    struct FolderRemover {
        void operator()(WorkFolder* folder) const;
    };
    std::unique_ptr<WorkFolder, FolderRemover> m_workFolder;
    QString m_file;
};

} // namespace strivela
