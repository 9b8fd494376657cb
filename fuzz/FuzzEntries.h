#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace strivela::fuzz {

// An entry feeds one input to a reader through the call the program itself makes and returns
// the rules the reader broke on it, one text each; empty when it held to all of them. A crash
// or a sanitizer report on the way is a fault of its own.
using Entry = QStringList (*)(const QByteArray& input);

// A comic archive: its pages listed, then every one unpacked into a fresh work folder.
QStringList unpackZipComic(const QByteArray& input);
QStringList unpackRarComic(const QByteArray& input);
QStringList unpackSevenZipComic(const QByteArray& input);
QStringList unpackTarComic(const QByteArray& input);
// A RAR 4 archive read member by member through the reader of solid archives.
QStringList readSolidRar(const QByteArray& input);
// A RAR5 volume's block headers read for what is encrypted.
QStringList scanRar5Headers(const QByteArray& input);
// A ZIP's member list read from its central directory alone, beside libarchive's.
QStringList readZipDirectory(const QByteArray& input);
// A comic handed to the thumbnailer: its first page unpacked alone and decoded small.
QStringList makeCover(const QByteArray& input);
// A page file loaded whole by the image engine and drawn.
QStringList loadPicture(const QByteArray& input);
// A DjVu book opened and its first pages rendered.
QStringList renderDjvu(const QByteArray& input);
// A settings file read as the options kept between runs.
QStringList readOptionsFile(const QByteArray& input);
// A ComicInfo.xml parsed; an input that starts as an archive is also searched for one.
QStringList readComicInfo(const QByteArray& input);

// The entry of the fuzz target of that name ("zip", "rar"...); null for an unknown name.
Entry entryOfTarget(const QString& target);

} // namespace strivela::fuzz
