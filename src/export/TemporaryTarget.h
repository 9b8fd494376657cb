#pragma once

#include "common/Error.h"

#include <QString>

namespace strivela {

// A file written beside its target under a hidden, unused name, which replaces the target in
// one rename once it is complete. Until then the target stays as it was; a temporary file that
// was never committed is removed when this goes.
class TemporaryTarget {
public:
    explicit TemporaryTarget(const QString& target);
    ~TemporaryTarget();
    TemporaryTarget(const TemporaryTarget&) = delete;
    TemporaryTarget& operator=(const TemporaryTarget&) = delete;

    QString path() const { return m_path; }
    // Creates the temporary file empty, so that a folder that cannot be written to is known
    // before any work is done. Throws Error, in the reader's words: the file, the folder it
    // was to go into and why it could not be written.
    void reserve();
    // Removes it again, for a writer that must make the file itself.
    void release();
    // Writes the bytes of source (a file made elsewhere) into the reserved file and onto the
    // disk. Throws the same Error, or one naming source when it cannot be read.
    void fillFrom(const QString& source);
    // Throws the same Error with the errno of the rename.
    void commit();

private:
    QString m_target;
    QString m_path;
    bool m_committed = false;
};

} // namespace strivela
