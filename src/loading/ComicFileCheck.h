#pragma once

#include "common/ComicKind.h"

#include <QByteArray>
#include <QString>

namespace strivela {

// Why a comic file cannot be opened at all, found before any reader is tried: a file that is
// not there, cannot be read, is empty or holds no archive would only leave the readers with
// no pages, and the reader is told instead what is wrong with the file itself.
class ComicFileCheck {
public:
    enum class Verdict {
        Readable,     // the readers decide
        Missing,      // no such file
        Unreadable,   // it cannot be opened or read; error() says why
        Empty,        // 0 bytes
        NotAComic,    // a kind the program does not read, or no archive inside
    };

    // What the file system says of a file.
    struct Facts {
        bool exists = false;
        int readError = 0;          // the errno of finding, opening or reading it; 0 when none failed
        qint64 size = 0;
        bool contentRead = false;   // head holds what the file begins with
        QByteArray head;            // its first bytes, as many as the archive signatures need
    };

    ComicFileCheck() = default;

    // Where the file is, its kind of entry and its size; with readContent, also its first
    // bytes, which on a slow disk may take a while.
    static Facts factsOf(const QString& path, bool readContent = true);
    // The verdict on a file of this kind (by its name) with these facts; what it holds counts
    // only when it was read.
    static ComicFileCheck judge(ComicKind kind, const Facts& facts);
    static ComicFileCheck of(const QString& path);

    Verdict verdict() const { return m_verdict; }
    int error() const { return m_error; }
    bool isReadable() const { return m_verdict == Verdict::Readable; }
    // The message about the file at path, which names it and says what is wrong; empty for
    // a readable file.
    QString message(const QString& path) const;

private:
    ComicFileCheck(Verdict verdict, int error)
        : m_verdict(verdict)
        , m_error(error)
    {
    }

    Verdict m_verdict = Verdict::Readable;
    int m_error = 0;
};

} // namespace strivela
