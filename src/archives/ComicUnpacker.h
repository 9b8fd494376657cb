#pragma once

#include "archives/ArchiveExtraction.h"
#include "archives/ArchivePassword.h"
#include "archives/ComicArchive.h"
#include "archives/DiskSpaceGuard.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace strivela {

class CTKUnrar;

// One comic archive turned into page files in two steps: list() reads the member names
// without unpacking anything, so the pages are known at once, and unpack() then writes the
// members, possibly in several calls (the page to be shown first, then the rest). Members are
// unpacked flat into the work folder by the archive readers' rules (a ComicArchive of the
// file's family); passwords are asked through ui once per open and forgotten when the
// unpacker goes.
class ComicUnpacker {
public:
    using Unpacked = std::function<void(const QString& name)>;
    using StopRequested = std::function<bool()>;

    ComicUnpacker(const QString& path, const QString& workFolder, const CTKUnrar& unrar, ExtractionUi& ui,
                  const DiskSpaceGuard& guard = DiskSpaceGuard::system());
    ~ComicUnpacker();
    ComicUnpacker(const ComicUnpacker&) = delete;
    ComicUnpacker& operator=(const ComicUnpacker&) = delete;

    // The flat names unpacking will write, in archive order, each once. Empty when the
    // archive holds no images or cannot be read (what went wrong has been told through ui).
    QStringList list();

    // Unpacks the listed members whose flat names are in names, or every listed member
    // still to do when names is empty. unpacked is told of each member complete on disk;
    // stop is asked between members. A RAR archive is read in one pass whatever names says.
    void unpack(const QStringList& names, const Unpacked& unpacked, const StopRequested& stop);
    // Writes the listed member whose flat name is name and nothing else, RAR included, and
    // stops reading the archive once it is written; true when it was. For a single page
    // wanted on its own, such as a cover.
    bool unpackAlone(const QString& name);
    // True once every listed member was tried, or unpacking cannot go on (a full disk).
    bool isDone() const { return m_done; }
    // Tells the user what went wrong while unpacking, if anything; once, at the end.
    void reportProblems();

private:
    QString m_path;
    ArchiveFamily m_family = ArchiveFamily::None;
    ArchivePassword m_password;
    std::unique_ptr<ComicArchive> m_archive;
    QStringList m_names;
    bool m_done = false;
};

} // namespace strivela
