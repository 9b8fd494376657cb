#pragma once

#include "archives/RarLibrary.h"

#include <memory>

namespace strivela {

// The system's unrar library (libunrar.so), loaded at run time when it is installed. It
// reads every RAR archive, encrypted ones included, so it is preferred to libarchive; the
// program does not depend on it being there.
class UnrarSoBackend : public RarLibrary {
public:
    struct Functions;

    UnrarSoBackend();
    ~UnrarSoBackend() override;

    bool isAvailable() const { return m_functions != nullptr; }
    std::unique_ptr<RarArchive> open(RarOpenData& data) override;
    QString name() const override;

private:
    struct LibraryClose {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, LibraryClose> m_handle;
    std::unique_ptr<Functions> m_functions;
    QString m_loadedName;
};

} // namespace strivela
