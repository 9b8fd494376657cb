#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVector>

#include <cstdio>

namespace strivela {

// "strivela --panels [--manga] IMAGE...": the panel detector for scripts. Prints one line of
// JSON a picture, {"file": ..., "width": W, "height": H, "panels": [[x, y, w, h], ...]}, panels
// in reading order. Runs before any window or display: pictures are read with Qt's readers.
class PanelsCommand {
public:
    // argv after the program name. The exit code: 0, 1 when a picture could not be read (its
    // message on err, the others still printed), 2 when no picture is named.
    static int run(const QStringList& arguments, std::FILE* out, std::FILE* err);

    // The JSON line for one picture, without the newline.
    static QByteArray jsonLine(const QString& file, QSize size, const QVector<QRect>& panels);
};

} // namespace strivela
