#pragma once

#include <QString>
#include <QStringList>

// The comics a soak run opens: archives and books, and folders of pictures opened as folders.
struct SoakSample {
    QString path;
    bool folder = false;
};

namespace SoakSamples {

// Every comic, book and office file under root and each folder of pictures there.
QList<SoakSample> fromFixtures(const QString& root);
// A CBZ, an extended-format comic and a folder of pages made in folder.
QList<SoakSample> generated(const QString& folder);

} // namespace SoakSamples
