#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>

namespace strivela {

// A plain JPEG read with libjpeg-turbo itself, its rows one at a time from the top, as 8-bit
// RGB, at eighths/8 of its size (the decoder's own scaling: only the coefficients that size
// needs are worked out). Plain means what the image library would show as it is: grey or
// colour (not CMYK), not turned by its orientation tag. Any decoder warning or error stops the
// reading with LeftToLibrary, so that the library, which knows the rules for damaged data,
// decides about such a file.
class JpegRows {
public:
    struct Header {
        QSize size;
        bool plain = false;   // grey or colour, upright
    };
    // The header alone; LeftToLibrary when libjpeg cannot read it.
    static Header readHeader(const QString& path);
    // The size scaling to eighths/8 gives a picture of size.
    static QSize scaledSize(QSize size, int eighths);

    // Opens the file and starts the decoder; LeftToLibrary as above.
    JpegRows(const QString& path, int eighths);
    ~JpegRows();
    JpegRows(const JpegRows&) = delete;
    JpegRows& operator=(const JpegRows&) = delete;

    QSize size() const;
    // Row y (size().width() * 3 bytes), valid until the next call; y only ever increases.
    const uchar* row(int y);

private:
    struct Reading;
    std::unique_ptr<Reading> m_reading;
};

} // namespace strivela
