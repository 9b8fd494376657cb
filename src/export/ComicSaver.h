#pragma once

#include "common/Error.h"
#include "export/CompressionSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace strivela {

// Writes the open comic out as an archive: CBZ/ZIP, the extended format or CBR/RAR. Pages are
// decoded again from their files and encoded into a scratch folder of their own; the archive
// is written beside the target under a temporary name and replaces it only when complete, so
// a failure or a cancel leaves an existing file as it was and no scratch folder behind.
// Nothing here touches a window: it runs on any thread.
class ComicSaver {
public:
    enum class Kind { Zip, Extended, Rar, None };

    struct Job {
        QStringList sources;          // the picture file of each page, in page order
        bool numberedNames = false;   // the comic is in the extended format: members 00001, 00002...
        bool correctColours = false;  // the "corr" toggle
        QString target;
        CompressionChoice choice;
        QString rarProgram;           // for CBR/RAR: the archiver found on PATH
        QByteArray comicInfo;         // the comic's ComicInfo.xml, carried into the archive as it is
    };

    enum class Status { Saved, Cancelled, ArchiveFailed, RarMissing, Failed };
    struct Result {
        Status status = Status::Failed;
        Error error{ 0, QString() };   // for Failed and ArchiveFailed
        QString lastAdded;             // for ArchiveFailed: the last file handed to the writer
    };

    // Told the pages done and their count; returns true to stop.
    using Progress = std::function<bool(int done, int total)>;

    // What can be written at path: the kinds of comic there is a writer for.
    static Kind kindOf(const QString& path);
    // The save-options window's set-up for a kind: JPEG first, PNG only for plain archives.
    static CompressionSetup setupFor(Kind kind);
    // The name proposed for the open comic's new file.
    static QString proposedName(const QString& sourcePath);
    static QStringList dialogFilters();

    // One member name (without extension) per page: numbered for an extended comic, else the
    // page file's lower-case name, with a suffix where two pages would get the same name.
    static QStringList memberNames(const QStringList& sources, bool numbered);
    // The extended format's member names for page number k (from 1).
    static QString fullPictureName(int k);
    static QString thumbnailName(int k);

    // Runs on a worker: whatever fails, progress's own exceptions included, comes back as a
    // Failed result, never as an exception.
    static Result SaveArc(const Job& job, const Progress& progress);

private:
    static Result write(const Job& job, const Progress& progress);
};

} // namespace strivela
