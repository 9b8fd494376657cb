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

    // Not created yet: the writer makes it.
    QString path() const { return m_path; }
    // Throws Error with the errno of the rename.
    void commit();

private:
    QString m_target;
    QString m_path;
    bool m_committed = false;
};

} // namespace strivela
