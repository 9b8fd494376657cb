/*
 * Turns a command line into one cover file and an exit code. Arguments are checked first, so a
 * wrong call ends before any comic is opened; then the cover is made and saved. Exceptions from
 * those two steps end here as one message and the Failed code.
 */
#include "thumbnailer/ThumbnailerCommand.h"

#include "archives/CTKUnrar.h"
#include "thumbnailer/CoverPicture.h"
#include "common/Error.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace strivela {

std::optional<ThumbnailerCommand::Arguments> ThumbnailerCommand::parse(const QStringList& arguments,
                                                                       QString& problem)
{
    QCommandLineParser parser;
    const QCommandLineOption sizeOption(QStringLiteral("s"), QString(), QStringLiteral("SIZE"));
    parser.addOption(sizeOption);
    // parse leaves errors to the caller, where QCommandLineParser's process would print them and
    // end the program itself.
    if (!parser.parse(arguments)) {
        problem = parser.errorText();
        return std::nullopt;
    }
    bool isNumber = false;
    Arguments parsed;
    // A missing or non-numeric size leaves isNumber false. "-s 128 a.cbz a.png" passes the test
    // below, while "-s 0" or a third file name gets the usage text.
    parsed.size = parser.value(sizeOption).toInt(&isNumber);
    const QStringList files = parser.positionalArguments();
    if (!parser.isSet(sizeOption) || !isNumber || parsed.size < 1 || files.size() != 2) {
        problem = QStringLiteral("Использование: strivela-thumbnailer -s РАЗМЕР ВХОД ВЫХОД");
        return std::nullopt;
    }
    parsed.input = files.at(0);
    parsed.output = files.at(1);
    return parsed;
}

int ThumbnailerCommand::run(const QStringList& arguments, QTextStream& errors)
{
    QString problem;
    const std::optional<Arguments> parsed = parse(arguments, problem);
    if (!parsed) {
        errors << problem << Qt::endl;
        return WrongArguments;
    }
    try {
        // Created inside the try, so that a failure to set it up is reported like any other.
        CTKUnrar unrar;
        const QImage cover = CoverPicture::make(parsed->input, parsed->size, unrar);
        CoverPicture::savePng(cover, parsed->output);
        return Written;
    } catch (const std::exception& caught) {
        errors << errorMessage(toError(caught), QStringLiteral(":")) << Qt::endl;
        return Failed;
    }
}

} // namespace strivela
