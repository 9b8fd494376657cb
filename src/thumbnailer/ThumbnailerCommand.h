#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

namespace strivela {

// strivela-thumbnailer -s SIZE INPUT OUTPUT: the cover of INPUT as a PNG at OUTPUT, SIZE pixels
// at most on its longer side, as file managers call a thumbnailer. Its help and its complaints
// are Russian, like the rest of the program.
class ThumbnailerCommand {
public:
    enum ExitCode { Written = 0, Failed = 1, WrongArguments = 2 };

    struct Arguments {
        bool helpAsked = false; // the rest is then empty
        int size = 0;
        QString input;
        QString output;
    };

    // arguments[0] is the program's name. Nothing when they do not fit; problem says why.
    static std::optional<Arguments> parse(const QStringList& arguments, QString& problem);
    static QString helpText();
    // Makes the cover; on failure nothing is written at OUTPUT and the reason goes to errors.
    // The help goes to output.
    static int run(const QStringList& arguments, QTextStream& output, QTextStream& errors);
};

} // namespace strivela
