#pragma once

#include <QString>
#include <QStringList>

namespace strivela {

// What the command line asks to open.
struct LaunchRequest {
    QString path;        // empty: nothing to open
    bool folder = false;
};

// argv after the program name: "PATH", "PATH /d" (or "-d"), or one text holding both as the
// original single command line did ("\"PATH\" /d"). A PATH that is a folder opens as a folder.
LaunchRequest parseCommandLine(const QStringList& arguments);

} // namespace strivela
