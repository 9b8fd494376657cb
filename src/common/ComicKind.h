#pragma once

#include <QString>

namespace strivela {

// What a comic file is, by its name. Which reader then opens an archive is decided from its
// first bytes where they say (see archiveFamilyOfFile); the name decides whether it is
// offered to a reader at all and how its pages are listed.
enum class ComicKind {
    None,            // not a comic the program reads
    Zip,             // "cbz", "zip"
    OfficePackage,   // "docx", "xlsx", "pptx": a ZIP whose pictures are the pages
    Extended,        // "mvok": a ZIP of full pictures and their thumbnails
    Rar,             // "cbr", "rar"
    SevenZip,        // "cb7", "7z"
    Tar,             // "cbt", "tar"
    Djvu,            // "djvu", "djv": rendered into page files
};

// The kind of the comic at path, from its extension in any case.
ComicKind comicKindOf(const QString& path);

} // namespace strivela
