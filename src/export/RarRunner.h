#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace strivela {

// Runs the outside "rar" program to pack files into a new archive and waits for it. The
// password never appears on its command line: rar is asked to prompt for it ("-hp" alone)
// and the prompt is answered through a pseudo-terminal that only this process holds.
class RarRunner {
public:
    struct Outcome {
        bool started = false;
        int exitCode = -1;
    };
    // Asked now and then while rar runs; true stops it.
    using Cancelled = std::function<bool()>;

    // The full path of "rar" on PATH; empty when there is none.
    static QString findProgram();

    // The arguments rar gets: add, names without paths, no empty folders, "-hp" when a
    // password is given, then "--" so that no name is ever read as a switch.
    static QStringList arguments(const QString& archive, const QStringList& files, bool withPassword);

    static Outcome run(const QString& program, const QString& archive, const QStringList& files,
                       const QString& password, const Cancelled& cancelled);
};

} // namespace strivela
