#pragma once

// The real sample files, kept beside the project in ../shared/fixtures/real.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTest>

namespace fixtures {

inline QString realFixturesFolder()
{
    return QStringLiteral(STRIVELA_REAL_FIXTURES);
}

inline QString realFixture(const QString& relative)
{
    return realFixturesFolder() + QLatin1Char('/') + relative;
}

// True when the real sample files are here. Without them the running test is skipped, or
// failed under CI, where they must be; the caller then returns at once (REQUIRE_REAL_FIXTURES).
inline bool haveRealFixtures(const char* file, int line)
{
    if (QDir(realFixturesFolder()).exists())
        return true;
    const QByteArray message = "the real sample files are not at " + QFile::encodeName(realFixturesFolder());
    const QByteArray ci = qgetenv("CI").toLower();
    if (ci == "true" || ci == "1")
        QTest::qFail(message.constData(), file, line);
    else
        QTest::qSkip(message.constData(), file, line);
    return false;
}

} // namespace fixtures

#define REQUIRE_REAL_FIXTURES()                                       \
    do {                                                              \
        if (!fixtures::haveRealFixtures(__FILE__, __LINE__))          \
            return;                                                   \
    } while (false)
