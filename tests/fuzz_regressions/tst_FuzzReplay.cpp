// Replays the inputs that once crashed a fuzz target, or broke one of its rules, through the
// same entry the fuzz target feeds, so that a fault once fixed stays fixed without fuzzing.
// The inputs live in tests/fuzz_regressions/<target>/.

#include "FuzzEntries.h"
#include "FuzzScratch.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace strivela::fuzz;

namespace {

QString regressionsFolder()
{
    return QStringLiteral(STRIVELA_FUZZ_REGRESSIONS);
}

QStringList targetFolders()
{
    return QDir(regressionsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class tst_FuzzReplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyFolderIsATarget();
    void savedInputsHoldTheRules_data();
    void savedInputsHoldTheRules();
    void strayEntriesAreFound();
};

void tst_FuzzReplay::everyFolderIsATarget()
{
    // An input filed under a misspelt target would never be replayed.
    const QStringList folders = targetFolders();
    QVERIFY(!folders.isEmpty());
    for (const QString& target : folders)
        QVERIFY2(entryOfTarget(target), qPrintable(target));
}

void tst_FuzzReplay::savedInputsHoldTheRules_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("input");
    int rows = 0;
    for (const QString& target : targetFolders()) {
        QDirIterator files(regressionsFolder() + QLatin1Char('/') + target, QDir::Files | QDir::Hidden);
        while (files.hasNext()) {
            const QString path = files.next();
            QTest::addRow("%s/%s", qPrintable(target), qPrintable(files.fileName())) << target << path;
            ++rows;
        }
    }
    if (rows == 0)
        QSKIP("no saved inputs");
}

void tst_FuzzReplay::savedInputsHoldTheRules()
{
    QFETCH(QString, target);
    QFETCH(QString, input);
    QFile file(input);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList broken = entryOfTarget(target)(file.readAll());
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

void tst_FuzzReplay::strayEntriesAreFound()
{
    // The rule that no input may write outside its work folder, nor folders or links in it,
    // must itself see such things, or every fuzzed archive would pass it.
    FuzzScratch scratch(QStringLiteral("comic.cbz"), "PK");
    QVERIFY(scratch.isReady());
    QCOMPARE(scratch.strayEntries(), QStringList());

    QFile page(scratch.workFolder() + QStringLiteral("/page.jpg"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    QCOMPARE(scratch.strayEntries(), QStringList());

    const QDir root = QFileInfo(scratch.inputPath()).dir();
    QVERIFY(QDir(scratch.workFolder()).mkdir(QStringLiteral("sub")));
    QVERIFY(QFile::link(QStringLiteral("/etc/passwd"), scratch.workFolder() + QStringLiteral("/link.jpg")));
    QFile outside(root.filePath(QStringLiteral("escaped.jpg")));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.close();
    const QStringList stray = scratch.strayEntries();
    QCOMPARE(stray.size(), 3);
    QVERIFY(stray.join(QLatin1Char('\n')).contains(QLatin1String("escaped.jpg")));
    QVERIFY(stray.join(QLatin1Char('\n')).contains(QLatin1String("sub")));
    QVERIFY(stray.join(QLatin1Char('\n')).contains(QLatin1String("link.jpg")));
}

QTEST_GUILESS_MAIN(tst_FuzzReplay)
#include "tst_FuzzReplay.moc"
