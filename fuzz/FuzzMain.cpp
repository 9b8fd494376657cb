// What every fuzz target shares: the Qt application made once, and a broken rule turned into
// a crash so that libFuzzer keeps the input that broke it.

#include "FuzzMain.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Nothing here may need a display. The application keeps argc by reference.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "strivela-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return 0;
}

namespace strivela::fuzz {

int runInput(Entry entry, const uint8_t* data, size_t size)
{
    const QStringList broken = entry(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (broken.isEmpty())
        return 0;
    for (const QString& rule : broken)
        std::fprintf(stderr, "broken: %s\n", rule.toLocal8Bit().constData());
    std::abort();
}

} // namespace strivela::fuzz
