#include "thumbnailer/ThumbnailerCommand.h"

#include "archives/CTKUnrar.h"
#include "common/Error.h"
#include "engine/ImageEngine.h"
#include "thumbnailer/CoverPicture.h"

#include <QTextStream>

namespace strivela {

namespace {

const QString kUsage = QStringLiteral("Использование: strivela-thumbnailer -s РАЗМЕР ВХОД ВЫХОД");

// The size as "-s N" or "-sN"; the position of the last argument read comes back in index.
std::optional<int> readSize(const QStringList& arguments, int& index, QString& problem)
{
    QString text = arguments.at(index).mid(2);
    if (text.isEmpty()) {
        if (index + 1 >= arguments.size()) {
            problem = QStringLiteral("после «-s» нужен размер");
            return std::nullopt;
        }
        text = arguments.at(++index);
    }
    bool isNumber = false;
    const int size = text.toInt(&isNumber);
    if (!isNumber || size < 1) {
        problem = QStringLiteral("размер должен быть целым числом больше нуля, а не «%1»").arg(text);
        return std::nullopt;
    }
    return size;
}

} // namespace

std::optional<ThumbnailerCommand::Arguments> ThumbnailerCommand::parse(const QStringList& arguments,
                                                                       QString& problem)
{
    Arguments parsed;
    std::optional<int> size;
    QStringList files;
    bool optionsEnded = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" is a file name by custom; after "--" everything is.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            files << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            parsed.helpAsked = true;
            return parsed;
        } else if (argument.startsWith(QLatin1String("-s"))) {
            size = readSize(arguments, i, problem);
            if (!size)
                return std::nullopt;
        } else {
            problem = QStringLiteral("неизвестный параметр «%1»").arg(argument);
            return std::nullopt;
        }
    }
    if (!size) {
        problem = QStringLiteral("не задан размер обложки (-s РАЗМЕР)");
        return std::nullopt;
    }
    if (files.size() != 2) {
        problem = QStringLiteral("нужны два файла, входной и выходной, а дано %1").arg(files.size());
        return std::nullopt;
    }
    parsed.size = *size;
    parsed.input = files.at(0);
    parsed.output = files.at(1);
    return parsed;
}

QString ThumbnailerCommand::helpText()
{
    return kUsage + QStringLiteral(
        "\n"
        "Записывает обложку комикса, папки с изображениями или книги DjVu ВХОД\n"
        "в файл PNG ВЫХОД, как этого ждут файловые менеджеры.\n"
        "\n"
        "  -s РАЗМЕР   наибольшая сторона обложки в пикселях\n"
        "  --help      показать эту справку и выйти\n");
}

int ThumbnailerCommand::run(const QStringList& arguments, QTextStream& output, QTextStream& errors)
{
    QString problem;
    const std::optional<Arguments> parsed = parse(arguments, problem);
    if (!parsed) {
        errors << QStringLiteral("strivela-thumbnailer: ") << problem << Qt::endl << kUsage << Qt::endl;
        return WrongArguments;
    }
    if (parsed->helpAsked) {
        output << helpText() << Qt::flush;
        return Written;
    }
    try {
        initImageEngine(arguments.isEmpty() ? nullptr : arguments.first().toLocal8Bit().constData());
        CTKUnrar unrar;
        const QImage cover = CoverPicture::make(parsed->input, parsed->size, unrar);
        CoverPicture::savePng(cover, parsed->output);
        return Written;
    } catch (const std::exception& caught) {
        const Error e = toError(caught);
        errors << QStringLiteral("strivela-thumbnailer: не удалось сделать обложку файла %1 (ошибка %2): %3")
                      .arg(parsed->input)
                      .arg(e.number)
                      .arg(e.description)
               << Qt::endl;
        return Failed;
    }
}

} // namespace strivela
