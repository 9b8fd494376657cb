/*
 * Runs the thumbnailer as a separate process and judges it from outside, by its exit code, its two
 * output streams and the files it leaves. runThumbnailer starts the process and stores what it
 * printed in m_printed and m_complained, which the tests read before the next run replaces them.
 * m_redComic is made once in initTestCase and shared by the later tests. The output folder is
 * shared too, so the test that succeeds removes its PNG, because the others expect to find the
 * folder empty.
 */
#include "support/ArchiveFixtures.h"
#include "support/CoverFixtures.h"
#include "support/DjvuFixtures.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using fixtures::file;

// The installed program as a file manager runs it: no display, the cover written at OUTPUT
// only on success.
class tst_ThumbnailerCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void writesThePngOfTheCover();
    void failureWritesNothing_data();
    void failureWritesNothing();
    void wrongArgumentsWriteNothing_data();
    void wrongArgumentsWriteNothing();
    void helpIsRussian();

private:
    // The exit code; -1 when the program did not end normally. What it printed is kept.
    int runThumbnailer(const QStringList& arguments);
    // Whatever now lies in the output folder, hidden files included, so a half-written file under
    // another name would be seen as well.
    QStringList outputFolderEntries() const;

    QTemporaryDir m_inputs;
    QTemporaryDir m_outputs;
    // Given to the program as its TMPDIR, to see whether it cleans up after itself.
    QTemporaryDir m_temp;
    QString m_redComic;
    // Standard output and standard error of the latest run.
    QString m_printed;
    QString m_complained;
};

void tst_ThumbnailerCommand::initTestCase()
{
    QVERIFY(m_inputs.isValid() && m_outputs.isValid() && m_temp.isValid());
    m_redComic = m_inputs.filePath(QStringLiteral("red.cbz"));
    // The blue page is stored first but named 02, so a red cover proves that the page was chosen
    // by name.
    QCOMPARE(fixtures::writeZip(m_redComic, {file("02.jpg", fixtures::pagePicture(Qt::blue, QSize(1000, 1500), "JPEG")),
                                             file("01.jpg", fixtures::pagePicture(Qt::red, QSize(1000, 1500), "JPEG"))}),
             QString());
}

int tst_ThumbnailerCommand::runThumbnailer(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The program would otherwise inherit these from the test's session. QT_QPA_PLATFORM goes too,
    // since a platform chosen there could hide a need for a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    // Changed in the copy handed to the program; the test's own environment stays as it was.
    environment.insert(QStringLiteral("TMPDIR"), m_temp.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(STRIVELA_THUMBNAILER), arguments);
    // Waits up to two minutes. False means that the program did not start or is still running, and
    // both end as -1 below.
    const bool finished = process.waitForFinished(120000);
    // Both streams are read before the result is judged, so a failed run leaves its messages for
    // the test to show.
    m_printed = QString::fromUtf8(process.readAllStandardOutput());
    m_complained = QString::fromUtf8(process.readAllStandardError());
    // A crash has no meaningful exit code; -1 keeps it apart from a refusal, for which the tests
    // expect a positive code.
    if (!finished || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

QStringList tst_ThumbnailerCommand::outputFolderEntries() const
{
    return QDir(m_outputs.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

void tst_ThumbnailerCommand::writesThePngOfTheCover()
{
    const QString output = m_outputs.filePath(QStringLiteral("cover.png"));
    QCOMPARE(runThumbnailer({QStringLiteral("-s"), QStringLiteral("256"), m_redComic, output}), 0);
    QCOMPARE(outputFolderEntries(), QStringList{"cover.png"});
    QImage cover;
    QVERIFY(cover.load(output, "PNG"));
    // 1000 x 1500 fitted into 256 gives a width of 1000 * 256 / 1500 = 170.67, rounded to 171.
    QCOMPARE(cover.size(), QSize(171, 256));
    // The middle of the picture, far from its edges; the limits below allow for the small colour
    // errors of JPEG.
    const QColor centre = cover.pixelColor(85, 128);
    QVERIFY2(centre.red() > 240 && centre.green() < 16 && centre.blue() < 16, qPrintable(centre.name()));
    QVERIFY(QDir(m_temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // failureWritesNothing expects an empty output folder, so this file must not stay.
    QVERIFY(QFile::remove(output));
}

void tst_ThumbnailerCommand::failureWritesNothing_data()
{
    // The inputs are built here, while the rows are made, and the test function gets just their
    // paths.
    QTest::addColumn<QString>("input");
    const QByteArray red = fixtures::pagePicture(Qt::red);
    const QDir dir(m_inputs.path());

    const QString damaged = dir.filePath(QStringLiteral("damaged.cbz"));
    // 1.png is the cover although it is stored second; the sound 2.png must not be used instead of
    // it.
    QVERIFY(fixtures::writeZip(damaged, {file("2.png", red), file("1.png", red)}).isEmpty()
            && fixtures::damageZipMember(damaged, "1.png"));
    QTest::newRow("damaged cover member") << damaged;

    const QString cut = dir.filePath(QStringLiteral("cut.cbz"));
    // A zip keeps its directory of members at the end, so the first 400 bytes hold none of it.
    QVERIFY(fixtures::writeFolder(dir.path(), {file("cut.cbz", fixtures::readAll(m_redComic).left(400))}));
    QTest::newRow("cut short") << cut;

    const QString locked = dir.filePath(QStringLiteral("locked.cbz"));
    // The password is not given on the command line, so the cover cannot be read.
    QCOMPARE(fixtures::writeZip(locked, {file("1.png", red)}, "secret"), QString());
    QTest::newRow("encrypted zip") << locked;

    const QString book = fixtures::makePhotoPage(dir, QStringLiteral("photo"), true);
    QVERIFY(!book.isEmpty());
    // The page is made whole first and then cut to 60 bytes, so the file still begins as a DjVu
    // file does.
    QVERIFY(fixtures::writeFolder(dir.path(), {file("cut.djvu", fixtures::readAll(book).left(60))}));
    QTest::newRow("djvu cut short") << dir.filePath(QStringLiteral("cut.djvu"));

    // Nothing creates this file.
    QTest::newRow("missing") << dir.filePath(QStringLiteral("gone.cbz"));

    // These rows are added when the sample files are there. REQUIRE_REAL_FIXTURES would give up on
    // the whole function, and with it on the rows above that need no samples.
    if (QDir(fixtures::realFixturesFolder()).exists()) {
        QTest::newRow("encrypted rar headers")
            << fixtures::realFixture(QStringLiteral("rar/rar4_encrypted_headers_pw-12345678.rar"));
        QTest::newRow("damaged rar") << fixtures::realFixture(QStringLiteral("rar/damaged_rar5_truncated_huffman.rar"));
        QTest::newRow("djvu cut mid chunk") << fixtures::realFixture(QStringLiteral("djvu/damaged_truncated_mid_chunk.djvu"));
    }
}

void tst_ThumbnailerCommand::failureWritesNothing()
{
    QFETCH(QString, input);
    const int exitCode = runThumbnailer({QStringLiteral("-s"), QStringLiteral("128"), input, m_outputs.filePath(QStringLiteral("cover.png"))});
    // Above zero rules out both success and the -1 of a crash or a timeout.
    QVERIFY2(exitCode > 0, qPrintable(QString::number(exitCode)));
    // A Russian sentence naming the file comes first; the detail after it may be the system's.
    QVERIFY2(m_complained.startsWith(QStringLiteral("strivela-thumbnailer: не удалось сделать обложку файла ") + input
                                     + QStringLiteral(" (ошибка ")),
             qPrintable(m_complained));
    QCOMPARE(outputFolderEntries(), QStringList());
    QVERIFY(QDir(m_temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void tst_ThumbnailerCommand::wrongArgumentsWriteNothing_data()
{
    // The complaint column holds the part that differs; the test adds the program's name before it
    // and the usage line after it. The input is a good comic, so a failure can come from the
    // arguments alone.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    const QString output = m_outputs.filePath(QStringLiteral("cover.png"));
    QTest::newRow("no size") << QStringList{m_redComic, output} << "не задан размер обложки (-s РАЗМЕР)";
    QTest::newRow("size not a number") << QStringList{"-s", "big", m_redComic, output}
                                       << "размер должен быть целым числом больше нуля, а не «big»";
    // The size may be joined to the option: "-s0" is read as the size 0, and the message quotes
    // just that part.
    QTest::newRow("size zero") << QStringList{"-s0", m_redComic, output}
                               << "размер должен быть целым числом больше нуля, а не «0»";
    // The option comes last, with no word after it to serve as the size.
    QTest::newRow("size missing") << QStringList{m_redComic, output, "-s"} << "после «-s» нужен размер";
    QTest::newRow("no output") << QStringList{"-s", "256", m_redComic} << "нужны два файла, входной и выходной, а дано 1";
    QTest::newRow("unknown option") << QStringList{"-s", "256", "-x", m_redComic, output} << "неизвестный параметр «-x»";
    QTest::newRow("unknown long option") << QStringList{"--size=256", m_redComic, output}
                                         << "неизвестный параметр «--size=256»";
}

void tst_ThumbnailerCommand::wrongArgumentsWriteNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    // Wrong usage has the exit code 2 in each of these rows.
    QCOMPARE(runThumbnailer(arguments), 2);
    // The whole text is compared, so any further line on standard error fails the test.
    QCOMPARE(m_complained, QStringLiteral("strivela-thumbnailer: ") + complaint
                               + QStringLiteral("\nИспользование: strivela-thumbnailer -s РАЗМЕР ВХОД ВЫХОД\n"));
    QCOMPARE(m_printed, QString());
    QCOMPARE(outputFolderEntries(), QStringList());
}

void tst_ThumbnailerCommand::helpIsRussian()
{
    // No files are named here, which would be an error without --help; asking for help wins and
    // counts as success.
    QCOMPARE(runThumbnailer({QStringLiteral("-s"), QStringLiteral("64"), QStringLiteral("--help")}), 0);
    // Help was asked for, so it goes to standard output, while the usage line after a mistake goes
    // to standard error.
    QVERIFY2(m_printed.startsWith(QStringLiteral("Использование: strivela-thumbnailer -s РАЗМЕР ВХОД ВЫХОД\n")),
             qPrintable(m_printed));
    QVERIFY(m_printed.contains(QStringLiteral("  --help      показать эту справку и выйти\n")));
    QCOMPARE(m_complained, QString());
    QCOMPARE(outputFolderEntries(), QStringList());
}

QTEST_GUILESS_MAIN(tst_ThumbnailerCommand)
#include "tst_ThumbnailerCommand.moc"
