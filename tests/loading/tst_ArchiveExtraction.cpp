/*
 * Builds a guiless Qt Test program around a class without slots.
 */
#include <QtTest>
class tst_ArchiveExtraction : public QObject {
    Q_OBJECT
};
QTEST_GUILESS_MAIN(tst_ArchiveExtraction)
#include "tst_ArchiveExtraction.moc"
