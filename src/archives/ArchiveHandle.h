#pragma once

#include "archives/ArchiveProbe.h"

#include <QString>

#include <cerrno>
#include <cstddef>
#include <memory>

struct archive;
struct archive_entry;

// What the libarchive readers (the ZIP family and RAR) share: the owner of a read handle,
// the block size they read in and how a member's name is decoded.
namespace strivela {

struct ArchiveReadFree {
    void operator()(archive* a) const;
};
using ArchivePtr = std::unique_ptr<archive, ArchiveReadFree>;

constexpr size_t kArchiveBlockSize = 64 * 1024;
constexpr size_t kListingBlockSize = 4 * 1024;
// libarchive reports "not this format" with this errno on Linux (its headers leave the
// ARCHIVE_ERRNO_FILE_FORMAT name private).
constexpr int kFileFormatErrno = EILSEQ;

// A read handle that takes the formats of family (both RAR versions for Rar); null when the
// family names no archive or libarchive has no memory for a handle.
ArchivePtr newArchiveReader(ArchiveFamily family);

// The member's name as UTF-8 when libarchive has it so, else in the file system's encoding.
QString memberPath(archive_entry* entry);

} // namespace strivela
