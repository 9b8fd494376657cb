#include "app/CommandLine.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

class tst_CommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void forms_data();
    void forms();
};

void tst_CommandLine::forms_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("folder");
    QTest::newRow("nothing") << QStringList{} << "" << false;
    QTest::newRow("blank") << QStringList{"   "} << "" << false;
    QTest::newRow("quotes only") << QStringList{"\"\""} << "" << false;
    QTest::newRow("file") << QStringList{"/comics/A.cbz"} << "/comics/A.cbz" << false;
    QTest::newRow("quoted file keeps its case") << QStringList{"\"/Comics/A.cbz\""} << "/Comics/A.cbz" << false;
    QTest::newRow("folder switch") << QStringList{"/comics/Set", "/d"} << "/comics/Set" << true;
    QTest::newRow("dash switch") << QStringList{"/comics/Set", "-d"} << "/comics/Set" << true;
    QTest::newRow("one text with switch") << QStringList{"\"/comics/My Set\" /D"} << "/comics/My Set" << true;
    QTest::newRow("existing folder without switch") << QStringList{"@TMP@"} << "@TMP@" << true;
    QTest::newRow("relative path made whole") << QStringList{"sub/../A.cbz"} << "@CWD@/A.cbz" << false;
}

void tst_CommandLine::forms()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    QFETCH(bool, folder);
    QTemporaryDir tmp;
    const QString dir = QDir(tmp.path()).absolutePath();
    arguments.replaceInStrings("@TMP@", dir);
    path.replace("@TMP@", dir);
    path.replace("@CWD@", QDir::currentPath());
    const LaunchRequest request = parseCommandLine(arguments);
    QCOMPARE(request.path, path);
    QCOMPARE(request.folder, folder);
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_CommandLine.moc"
