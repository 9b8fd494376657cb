#include "thumbnailer/ThumbnailerCommand.h"

#include <QCoreApplication>
#include <QTextStream>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>

int main(int argc, char* argv[])
{
    // No display is needed: file managers run thumbnailers in the background.
    QCoreApplication app(argc, argv);
    // Archive member names come through the C library's locale; under a plain "C" locale
    // libarchive loses every name that is not ASCII.
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    QTextStream output(stdout);
    QTextStream errors(stderr);
    return strivela::ThumbnailerCommand::run(app.arguments(), output, errors);
}
