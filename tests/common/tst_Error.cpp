/*
 * Checks how an Error becomes the text shown to the user, and how runCaught turns whatever a
 * function throws into one Error passed to a report function. runCaught answers true when the body
 * ran through and false when it threw, and lets nothing escape, even when the report itself
 * throws.
 */
#include "common/Error.h"

#include <QTest>

#include <cerrno>
#include <cstring>
#include <functional>

using namespace strivela;

// The program's errors and the seams no exception may cross.
class tst_Error : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messageText();
    void runCaughtReports_data();
    void runCaughtReports();
    void runCaughtWithoutFailure();
    void failingReportIsDropped();
};

void tst_Error::messageText()
{
    // The second argument follows the number directly, so it brings its own leading blank and its
    // colon.
    QCOMPARE(errorMessage(Error(2, QStringLiteral("No such file or directory")), QStringLiteral(" в LoadComix:")),
             QStringLiteral("Ошибка 2 в LoadComix:\nNo such file or directory"));
    QCOMPARE(errorMessage(Error(1001, QStringLiteral("Нет картинки.")), QStringLiteral(":")),
             QStringLiteral("Ошибка 1001:\nНет картинки."));
}

// Each row carries its own throwing function, so one test body covers every kind of exception.
void tst_Error::runCaughtReports_data()
{
    QTest::addColumn<std::function<void()>>("body");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    QTest::newRow("our own error") << std::function<void()>([] { throw Error(1005, QStringLiteral("не записано")); })
                                   << 1005 << QStringLiteral("не записано");
    // The expected text is built from strerror, because its wording depends on the system and
    // locale.
    QTest::newRow("out of memory") << std::function<void()>([] { throw std::bad_alloc(); }) << ENOMEM
                                   << (QStringLiteral("Не хватает памяти: ") + QString::fromLocal8Bit(std::strerror(ENOMEM)));
    QTest::newRow("a library's exception") << std::function<void()>([] { throw std::runtime_error("vips: broken"); })
                                           << 0 << QStringLiteral("vips: broken");
    // An int has no what() to ask, so a fixed text and the number 0 stand in.
    QTest::newRow("not an exception class") << std::function<void()>([] { throw 42; }) << 0
                                            << QStringLiteral("Неизвестная ошибка.");
}

void tst_Error::runCaughtReports()
{
    QFETCH(std::function<void()>, body);
    QList<Error> reported;
    // False tells the caller that the body failed; the list then shows that the failure was
    // reported exactly once.
    QVERIFY(!runCaught(body, [&reported](const Error& e) { reported << e; }));
    QCOMPARE(reported.size(), 1);
    QTEST(reported.first().number, "number");
    QTEST(reported.first().description, "description");
}

void tst_Error::runCaughtWithoutFailure()
{
    int runs = 0;
    int reports = 0;
    QVERIFY(runCaught([&runs] { ++runs; }, [&reports](const Error&) { ++reports; }));
    QCOMPARE(runs, 1);
    QCOMPARE(reports, 0);
}

void tst_Error::failingReportIsDropped()
{
    // No memory even for the message: the seam still holds, and says it failed.
    bool reportTried = false;
    // The report throws while the first failure is being handled. If that second exception left
    // runCaught, the checks below would not be reached.
    const bool ran = runCaught([] { throw std::bad_alloc(); }, [&reportTried](const Error&) {
        reportTried = true;
        throw std::bad_alloc();
    });
    QVERIFY(!ran);
    QVERIFY(reportTried);
}

QTEST_GUILESS_MAIN(tst_Error)
#include "tst_Error.moc"
