#pragma once

#include <QString>

// Small path and text helpers shared by loading, saving and the thumbnail strip.
// Paths use "/" as the separator. GetExt, GetName and GetPath answer in lower case and are
// meant for what is shown or compared; code that reaches the file system uses the
// case-preserving forms (fileNameOf, parentOf).
namespace strivela {

QString GetExt(const QString& path);
QString GetName(const QString& path);
QString GetPath(const QString& path);
QString AddBackslash(const QString& text);
QString StripExtension(const QString& text);
QString ZeroPad(qint64 number, int width);
bool FolderExists(const QString& path);

// Case-preserving last component (one trailing "/" dropped first) and parent folder.
QString fileNameOf(const QString& path);
QString parentOf(const QString& path);

} // namespace strivela
