/*
 * Checks the sentence shown for a system error number. Common numbers map to a fixed Russian
 * sentence, which may depend on whether the file was being read or written; rare ones fall back to
 * the text of strerror. Each half has its own table, so a number given its own sentence has to
 * move from the second table to the first.
 */
#include "common/SystemErrorReason.h"

#include <QTest>

#include <cerrno>
#include <cstring>

using namespace strivela;

// Lets FileAccess travel through the test table, whose columns store their values by meta type.
Q_DECLARE_METATYPE(FileAccess)

// The reasons the messages give when the system refuses a file.
class tst_SystemErrorReason : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commonFailuresHaveTheirOwnSentence_data();
    void commonFailuresHaveTheirOwnSentence();
    void rareFailuresKeepTheSystemsText_data();
    void rareFailuresKeepTheSystemsText();
};

void tst_SystemErrorReason::commonFailuresHaveTheirOwnSentence_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<FileAccess>("access");
    QTest::addColumn<QString>("reason");
    const FileAccess write = FileAccess::Write;
    const FileAccess read = FileAccess::Read;
    // EACCES and EPERM share a sentence, while the access decides between the folder to write in
    // and the file to read. The literals enter the QString column as UTF-8, so the source must
    // stay in that encoding.
    QTest::newRow("EACCES, writing") << EACCES << write << "нет прав на запись в эту папку";
    QTest::newRow("EPERM, writing") << EPERM << write << "нет прав на запись в эту папку";
    QTest::newRow("EACCES, reading") << EACCES << read << "нет прав на чтение этого файла";
    QTest::newRow("EPERM, reading") << EPERM << read << "нет прав на чтение этого файла";
    QTest::newRow("EROFS") << EROFS << write << "диск или папка доступны только для чтения";
    QTest::newRow("ENOSPC") << ENOSPC << write << "на диске не осталось свободного места";
    QTest::newRow("EDQUOT") << EDQUOT << write << "на диске не осталось места, отведённого вам";
    QTest::newRow("ENOENT, writing") << ENOENT << write << "такой папки нет";
    QTest::newRow("ENOENT, reading") << ENOENT << read << "такого файла нет";
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << write << "слишком длинное имя файла";
    QTest::newRow("EEXIST") << EEXIST << write << "файл с таким именем уже есть";
    QTest::newRow("EISDIR") << EISDIR << read << "это папка, а не файл";
}

void tst_SystemErrorReason::commonFailuresHaveTheirOwnSentence()
{
    QFETCH(int, number);
    QFETCH(FileAccess, access);
    QFETCH(QString, reason);
    QCOMPARE(systemErrorReason(number, access), reason);
    // Never the system's own words for these: they are English under most locales.
    QVERIFY(!systemErrorReason(number, access).contains(QString::fromLocal8Bit(std::strerror(number))));
}

void tst_SystemErrorReason::rareFailuresKeepTheSystemsText_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("EIO") << EIO;
    QTest::newRow("ELOOP") << ELOOP;
    QTest::newRow("EMFILE") << EMFILE;
}

void tst_SystemErrorReason::rareFailuresKeepTheSystemsText()
{
    QFETCH(int, number);
    const QString system = QString::fromLocal8Bit(std::strerror(number));
    // An empty system text would let the comparisons pass on two empty strings.
    QVERIFY(!system.isEmpty());
    // The expected text is fetched at run time, so the test holds in any locale, and the access
    // must make no difference.
    QCOMPARE(systemErrorReason(number, FileAccess::Write), system);
    QCOMPARE(systemErrorReason(number, FileAccess::Read), system);
}

QTEST_GUILESS_MAIN(tst_SystemErrorReason)
#include "tst_SystemErrorReason.moc"
