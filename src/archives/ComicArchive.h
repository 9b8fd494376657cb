#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace strivela {

// One comic archive as a reader of its family sees it: the names of its pages first, then
// their files, written flat into the work folder and handed to a sink as each is complete.
// The family's own rules (which members count, passwords, what a failure tells the user)
// live behind this; the caller never asks which family answered.
class ComicArchive {
public:
    using Unpacked = std::function<void(const QString& name)>;
    using StopRequested = std::function<bool()>;

    virtual ~ComicArchive() = default;

    // The flat names unpacking will write, in archive order, each once. Empty when the
    // archive holds no pages or cannot be read (what went wrong has been told).
    virtual QStringList list() = 0;
    // Writes the listed members named in names (all still to do when empty), telling unpacked
    // of each complete one and asking stop between members. True once nothing is left to do,
    // or nothing more can be done.
    virtual bool extract(const QStringList& names, const Unpacked& unpacked, const StopRequested& stop) = 0;
    // Writes the listed member name and nothing else, and stops reading once it is written.
    virtual bool extractAlone(const QString& name) = 0;
    // Tells the user what went wrong while unpacking, if anything; once.
    virtual void reportProblems() = 0;
};

} // namespace strivela
