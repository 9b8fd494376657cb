#pragma once

#include "archives/ArchiveProbe.h"
#include "archives/DiskSpaceGuard.h"
#include "common/ComicKind.h"

#include <QString>
#include <QStringList>

namespace strivela {

// What extraction needs of the window that opens the comic.
class ExtractionUi {
public:
    virtual ~ExtractionUi() = default;
    // The password window in open mode; "" when cancelled.
    virtual QString askPassword(const QString& openingPath) = 0;
    // A plain message box (no icon, OK only): the RAR reader's error texts.
    virtual void showPlainMessage(const QString& text) = 0;
    // A warning box for our own messages: disk full, RAR decryption unavailable, damage.
    virtual void showWarning(const QString& text) = 0;
};

// The reader of a kind of comic: the ZIP kinds (the office packages and the extended format
// included) are read as ZIP; a DjVu book is no archive.
ArchiveFamily archiveFamilyOf(ComicKind kind);
// The reader for the file at path: a file whose extension names an archive is read as what
// its first bytes say it is, and by its extension when they say nothing (or it cannot be
// read); any other file is no archive.
ArchiveFamily archiveFamilyOfFile(const QString& path);

// The extensions of the members that are looked for in an archive. Narrower than the page
// patterns: TIFF and PSD pages are found only when a whole archive is unpacked.
bool isImageMemberName(const QString& name);

// The slots of the RAR name list, filled from the first.
constexpr int kRarNameSlots = 3001;
// How many of the listed names count as images: counting stops at the first empty slot.
int countImageNames(const QStringList& names);

} // namespace strivela
