/*
 * Finds the panels of pictures named on a command line and writes them as JSON, one line a
 * picture. run() sorts the arguments into options and files, then takes the files in order: read,
 * detect, print. Results go to out and messages to err, so the JSON stream stays parseable when
 * some pictures fail. A picture that cannot be read changes the exit code but does not stop the
 * loop.
 */
#include "app/PanelsCommand.h"

#include "panels/PanelDetector.h"

#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRect>
#include <QVector>

namespace strivela {

namespace {

// A JSON string as JSON writes it, quotes and escapes included.
QByteArray quoted(const QString& text)
{
    // QJsonDocument takes an array or an object at its top, not a bare string, so the text is
    // wrapped in an array: ["a"] without its first and last byte is "a".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QString reasonOf(QImageReader::ImageReaderError error)
{
    switch (error) {
    case QImageReader::FileNotFoundError: return QStringLiteral("файл не найден");
    case QImageReader::DeviceError: return QStringLiteral("файл не открывается");
    case QImageReader::UnsupportedFormatError: return QStringLiteral("формат не поддерживается");
    default: return QStringLiteral("файл повреждён");
    }
}

void print(std::FILE* stream, const QByteArray& text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stream);
}

} // namespace

QByteArray PanelsCommand::jsonLine(const QString& file, QSize size, const QVector<QRect>& panels)
{
    QByteArrayList rects;
    // With no rectangles the join gives nothing and the line ends in "panels": [].
    for (const QRect& r : panels)
        rects << QByteArray("[") + QByteArray::number(r.x()) + ", " + QByteArray::number(r.y()) + ", "
                     + QByteArray::number(r.width()) + ", " + QByteArray::number(r.height()) + "]";
    return QByteArray("{\"file\": ") + quoted(file) + ", \"width\": " + QByteArray::number(size.width())
        + ", \"height\": " + QByteArray::number(size.height()) + ", \"panels\": [" + rects.join(", ") + "]}";
}

int PanelsCommand::run(const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    QStringList files;
    bool manga = false;
    bool optionsOver = false;
    for (const QString& argument : arguments) {
        // After the first "--" each argument is a file, even "--manga" or a second "--". Before
        // it, an unknown option also counts as a file.
        if (!optionsOver && argument == QLatin1String("--"))
            optionsOver = true;
        else if (!optionsOver && argument == QLatin1String("--panels"))
            continue;
        else if (!optionsOver && argument == QLatin1String("--manga"))
            manga = true;
        else
            files << argument;
    }
    if (files.isEmpty()) {
        print(err, QStringLiteral("Использование: strivela --panels [--manga] ИЗОБРАЖЕНИЕ...\n").toUtf8());
        return 2;
    }
    int result = 0;
    for (const QString& file : files) {
        QImageReader reader(file);
        // Must be set before read(): the orientation stored in the file is applied, so the size
        // and rectangles printed are those of the turned picture.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull()) {
            // Both values go into one arg() call, so a "%2" inside a file name is not replaced by
            // the reason.
            print(err, QStringLiteral("Не удалось прочитать изображение «%1»: %2\n").arg(file, reasonOf(reader.error())).toUtf8());
            result = 1;
            continue;
        }
        const QVector<QRect> panels = PanelDetector::detect(
            image, manga ? PanelDetector::Order::RightToLeft : PanelDetector::Order::LeftToRight);
        print(out, jsonLine(file, image.size(), panels) + "\n");
        std::fflush(out);
    }
    return result;
}

} // namespace strivela
