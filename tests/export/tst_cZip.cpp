/*
 * Writes zip archives from small generated files and reads them back with independent readers to
 * check names, order, contents and encryption. A test sets the archive path, adds the input files,
 * installs callbacks for the password or for cancelling where it needs them, and then calls Zip().
 * The run reports through Success(), result() and errorText() instead of throwing, so these are
 * looked at before the archive is opened. Failing, refused and cancelled runs must leave no
 * archive behind.
 */
#include "export/cZip.h"

#include "support/ArchiveFixtures.h"
#include "support/ZipReading.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace strivela;

class tst_cZip : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Files in a fresh sub-folder, each holding its own name a number of times.
    QStringList makeFiles(const QString& sub, const QStringList& names)
    {
        // mkpath() also makes the folders in between, as "plain/deep" needs, and succeeds when the
        // folder is already there, as happens with the rows of one data table.
        QDir(m_dir.path()).mkpath(sub);
        QStringList paths;
        for (const QString& name : names) {
            const QString path = m_dir.filePath(sub + QLatin1Char('/') + name);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            // The content follows from the name, so a member read back can be checked by its own
            // name, and two members with swapped contents would be noticed.
            f.write(name.toUtf8().repeated(100));
            paths << path;
        }
        return paths;
    }

    // Answers every password request with the same text and accepts it, ignoring the other two
    // arguments. It has to be called before Zip(), which is when the question is asked.
    static void answerWith(cZip& zip, const QString& password)
    {
        zip.onPasswordRequest([password](QString& answer, int, bool) {
            answer = password;
            return true;
        });
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Members under their bare names, in list order, no folder entries, contents intact.
    void plainArchiveReadsBack()
    {
        // The nested folder would show up in the member names if paths were kept. "b.jpg" stands
        // before "a.jpg" so that sorted output would differ from list order, and the last name
        // tests letters outside ASCII.
        const QStringList files = makeFiles(QStringLiteral("plain/deep"),
                                            { QStringLiteral("b.jpg"), QStringLiteral("a.jpg"), QStringLiteral("Страница 3.png") });
        cZip zip;
        zip.setZipFile(m_dir.filePath(QStringLiteral("plain.cbz")));
        for (const QString& f : files)
            zip.AddFileSpec(f);
        QCOMPARE(zip.FileSpecCount(), 3);
        // FileSpec() counts from 1, so index 1 is the first file added.
        QCOMPARE(zip.FileSpec(1), files.first());
        zip.Zip();
        QVERIFY2(zip.Success(), qPrintable(zip.errorText()));

        const fixtures::ReadArchive back = fixtures::readArchive(zip.ZipFile());
        QVERIFY2(back.ok, qPrintable(back.error));
        QCOMPARE(back.names(), QStringList({ QStringLiteral("b.jpg"), QStringLiteral("a.jpg"), QStringLiteral("Страница 3.png") }));
        for (const auto& m : back.members) {
            QVERIFY(!m.encrypted);
            QCOMPARE(m.data, m.name.toUtf8().repeated(100));
        }
    }

    void encryptedArchive_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << QStringLiteral("secret");
        // Quotes and blanks inside the password belong to the key. They must reach both the
        // archive and the external program unchanged.
        QTest::newRow("quotes and spaces") << QStringLiteral("a \"b\" 'c' d");
        QTest::newRow("cyrillic") << QStringLiteral("пароль");
    }

    // Every member encrypted with the traditional method: libarchive and 7-Zip open it with
    // the password, and not without it.
    void encryptedArchive()
    {
        QFETCH(QString, password);
        const QStringList files = makeFiles(QStringLiteral("enc"), { QStringLiteral("1.jpg"), QStringLiteral("2.jpg") });
        cZip zip;
        // The three rows use the same path, so from the second row on the archive of the row
        // before is replaced.
        zip.setZipFile(m_dir.filePath(QStringLiteral("enc.zip")));
        zip.setEncrypt(true);
        for (const QString& f : files)
            zip.AddFileSpec(f);
        answerWith(zip, password);
        zip.Zip();
        QVERIFY2(zip.Success(), qPrintable(zip.errorText()));

        // The reader is given the password as UTF-8 bytes, so the Cyrillic row fixes that encoding
        // for the key as well.
        const fixtures::ReadArchive back = fixtures::readArchive(zip.ZipFile(), password.toUtf8());
        QVERIFY2(back.ok, qPrintable(back.error));
        QCOMPARE(back.members.size(), 2);
        for (const auto& m : back.members) {
            QVERIFY(m.encrypted);
            QCOMPARE(m.data, m.name.toUtf8().repeated(100));
        }
        // An archive that opens with a wrong password would not really be encrypted, however its
        // members are flagged.
        QVERIFY(!fixtures::readArchive(zip.ZipFile(), "wrong").ok);

        const QString sevenZip = fixtures::sevenZipProgram();
        QVERIFY2(!sevenZip.isEmpty(), "7zz is a build dependency");
        QProcess test;
        // The "t" command makes 7-Zip unpack and verify each member without writing it. The
        // arguments go as a list with no shell between, so the password needs no quoting.
        test.start(sevenZip, { QStringLiteral("t"), QStringLiteral("-p") + password, zip.ZipFile() });
        // The exit code has a meaning only once the program has ended. The limit is 60 seconds,
        // and zero stands for success.
        QVERIFY(test.waitForFinished(60000));
        QCOMPARE(test.exitCode(), 0);
        QProcess slt;
        slt.start(sevenZip, { QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-p") + password, zip.ZipFile() });
        QVERIFY(slt.waitForFinished(60000));
        // The detailed listing names the method of each member. ZipCrypto is what 7-Zip calls the
        // traditional zip encryption, and an AES archive would be listed differently.
        QVERIFY(slt.readAllStandardOutput().contains("Method = ZipCrypto"));
    }

    // Leading and trailing blanks are not part of the key.
    void passwordIsTrimmed()
    {
        const QStringList files = makeFiles(QStringLiteral("trim"), { QStringLiteral("1.jpg") });
        cZip zip;
        zip.setZipFile(m_dir.filePath(QStringLiteral("trim.zip")));
        zip.setEncrypt(true);
        zip.AddFileSpec(files.first());
        // Two blanks stand on each side, and the archive must then open with plain "key".
        answerWith(zip, QStringLiteral("  key  "));
        zip.Zip();
        QVERIFY(zip.Success());
        QVERIFY(fixtures::readArchive(zip.ZipFile(), "key").ok);
    }

    void refusedPasswordWritesNothing_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("answered");
        // The blank answer is accepted by the callback but has nothing left after trimming. The
        // cancelled one holds a usable "x", but the callback returns false, and that decides.
        QTest::newRow("blank") << QStringLiteral("   ") << true;
        QTest::newRow("cancelled") << QStringLiteral("x") << false;
    }

    void refusedPasswordWritesNothing()
    {
        QFETCH(QString, password);
        QFETCH(bool, answered);
        const QStringList files = makeFiles(QStringLiteral("refuse"), { QStringLiteral("1.jpg") });
        cZip zip;
        zip.setZipFile(m_dir.filePath(QStringLiteral("refused.zip")));
        zip.setEncrypt(true);
        zip.AddFileSpec(files.first());
        zip.onPasswordRequest([&](QString& answer, int, bool) {
            answer = password;
            return answered;
        });
        zip.Zip();
        QVERIFY(!zip.Success());
        // A refused password must not lead to an unencrypted archive, so no file at all may
        // appear.
        QVERIFY(!QFile::exists(zip.ZipFile()));
    }

    // The old writer stopped at 1022 names; a 600-page extended comic needs 1200.
    void largeComicHasNoNameLimit()
    {
        QStringList names;
        // Pads the number to five digits with zeros, giving 00001.jpg to 01200.jpg.
        for (int i = 1; i <= 1200; ++i)
            names << QStringLiteral("%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        const QStringList files = makeFiles(QStringLiteral("many"), names);
        cZip zip;
        zip.setZipFile(m_dir.filePath(QStringLiteral("many.zip")));
        for (const QString& f : files)
            zip.AddFileSpec(f);
        zip.Zip();
        QVERIFY2(zip.Success(), qPrintable(zip.errorText()));
        const fixtures::ReadArchive back = fixtures::readArchive(zip.ZipFile());
        QVERIFY(back.ok);
        // Compares the whole list, so a missing, repeated or misplaced name fails, not just a
        // wrong count.
        QCOMPARE(back.names(), names);
    }

    // A full disk shows as a failed run with the system's reason. The archive goes to
    // /dev/full through a link, so that the clean-up removes only the link.
    void fullDiskFails()
    {
        // On Linux this device refuses each write with "no space left", which imitates a full disk
        // without filling one. Other systems may lack it, so the test is skipped there.
        if (!QFileInfo(QStringLiteral("/dev/full")).exists())
            QSKIP("no /dev/full here");
        QStringList names;
        for (int i = 0; i < 20; ++i)
            names << QStringLiteral("full%1.jpg").arg(i);
        const QStringList files = makeFiles(QStringLiteral("full"), names);
        const QString link = m_dir.filePath(QStringLiteral("full.zip"));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), link));
        cZip zip;
        zip.setZipFile(link);
        for (const QString& f : files)
            zip.AddFileSpec(f);
        zip.Zip();
        QVERIFY(!zip.Success());
        // result() carries the system's error number, so a full disk can be told from other
        // failures.
        QCOMPARE(zip.result(), ENOSPC);
        QVERIFY(!zip.errorText().isEmpty());
        // Removing the archive after the failure must take away the link and not the device it
        // points to, which could really happen when the tests run as root.
        QVERIFY(QFileInfo(QStringLiteral("/dev/full")).exists());
    }

    void failedRunLeavesNoFile_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("missing input") << false;
        QTest::newRow("cancelled") << true;
    }

    void failedRunLeavesNoFile()
    {
        QFETCH(bool, cancel);
        const QStringList files = makeFiles(QStringLiteral("fail"), { QStringLiteral("1.jpg"), QStringLiteral("2.jpg") });
        cZip zip;
        zip.setZipFile(m_dir.filePath(QStringLiteral("failed.zip")));
        zip.AddFileSpec(files.at(0));
        // In the cancelled row both files exist, so nothing but the callback can stop the run. In
        // the other row the second file is missing.
        zip.AddFileSpec(cancel ? files.at(1) : m_dir.filePath(QStringLiteral("fail/none.jpg")));
        int asked = 0;
        // Answers no to the first question and yes to the second, so the run is stopped after it
        // has begun. In the missing-input row the left side is false, so it never cancels and
        // asked stays 0.
        zip.onCancel([&](const QString&) { return cancel && ++asked == 2; });
        zip.Zip();
        QVERIFY(!zip.Success());
        // One comparison serves both rows: the cancelled run must report ResultCancelled, and the
        // missing input must fail with some other result.
        QCOMPARE(zip.result() == cZip::ResultCancelled, cancel);
        QVERIFY(!QFile::exists(zip.ZipFile()));
    }
};

QTEST_GUILESS_MAIN(tst_cZip)
#include "tst_cZip.moc"
