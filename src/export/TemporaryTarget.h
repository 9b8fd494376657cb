#pragma once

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
    // before any work is done. Throws Error with the errno.
    void reserve();
    // Removes it again, for a writer that must make the file itself.
    void release();
    // Throws Error with the errno of the rename.
    void commit();

private:
    QString m_target;
    QString m_path;
    bool m_committed = false;
};

} // namespace strivela
