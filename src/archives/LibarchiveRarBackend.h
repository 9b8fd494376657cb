#pragma once

#include "archives/RarLibrary.h"

#include <QStringList>

namespace strivela {

// The built-in RAR library: libarchive reads RAR4 and RAR5, volume sets included, but
// decrypts neither. Its failures are reported with the unrar library's codes; an encrypted
// member or encrypted headers give RarCode::CannotDecrypt, a part of the format libarchive
// lacks (solid RAR4, RAR4 filters) RarCode::Unsupported.
class LibarchiveRarBackend : public RarLibrary {
public:
    std::unique_ptr<RarArchive> open(RarOpenData& data) override;
    QString name() const override;
};

} // namespace strivela
