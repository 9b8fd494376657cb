/*
 * Checks how RarVolumeChain derives the next volume's name from a given name, and how it gathers a
 * set from the files that exist. The naming rows use paths that are never created; the set test
 * works in a temporary folder.
 */
#include "archives/RarVolumeChain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using strivela::RarVolumeChain;

class tst_RarVolumeChain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesTheNextVolume_data();
    void namesTheNextVolume();
    void setStopsAtTheFirstMissingVolume();
};

void tst_RarVolumeChain::namesTheNextVolume_data()
{
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("next");
    QTest::newRow("part numbers") << "/c/x.part1.rar" << "/c/x.part2.rar";
    QTest::newRow("part numbers keep their width") << "/c/x.part09.rar" << "/c/x.part10.rar";
    QTest::newRow("part numbers in capitals") << "/c/X.PART1.RAR" << "/c/X.PART2.RAR";
    QTest::newRow("old style first") << "/c/x.rar" << "/c/x.r00";
    QTest::newRow("old style first in capitals") << "/c/X.RAR" << "/c/X.R00";
    QTest::newRow("old style on") << "/c/x.r07" << "/c/x.r08";
    // Two digits run out at 99, so the letter moves on and the count starts again at 00.
    QTest::newRow("old style past r99") << "/c/x.r99" << "/c/x.s00";
    QTest::newRow("no volume name") << "/c/x.cbz" << "";
}

void tst_RarVolumeChain::namesTheNextVolume()
{
    QFETCH(QString, volume);
    QFETCH(QString, next);
    QCOMPARE(RarVolumeChain::nextVolumeName(volume), next);
}

void tst_RarVolumeChain::setStopsAtTheFirstMissingVolume()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Part 3 is left out but part 4 exists, so a search that jumped the gap would return a third
    // name. The files stay empty, since only their presence matters here.
    for (const char* name : { "x.part1.rar", "x.part2.rar", "x.part4.rar" }) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(RarVolumeChain::volumeSet(dir.filePath("x.part1.rar")),
             (QStringList{ dir.filePath("x.part1.rar"), dir.filePath("x.part2.rar") }));
}

QTEST_GUILESS_MAIN(tst_RarVolumeChain)
#include "tst_RarVolumeChain.moc"
