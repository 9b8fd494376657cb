/*
 * Checks how the program reads its arguments, first through the parsing functions and then through
 * the built viewer itself. The parsing tests cover three separate questions about the same
 * argument list: what to open, whether to start a window or answer on the terminal, and whether
 * private reading was asked for. The last two tests start the viewer as a child process with the
 * display variables removed and compare its exit code and both output streams. Paths known only at
 * run time stand in the tables as placeholders and are put in just before use.
 */
#include "app/CommandLine.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

class tst_CommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void forms_data();
    void forms();
    void startActions_data();
    void startActions();
    void privateRequest_data();
    void privateRequest();
    void answersOnTheTerminalWithoutDisplay_data();
    void answersOnTheTerminalWithoutDisplay();
    void detectsPanelsWithoutDisplay_data();
    void detectsPanelsWithoutDisplay();
};

void tst_CommandLine::forms_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("folder");
    QTest::newRow("nothing") << QStringList{} << "" << false;
    QTest::newRow("blank") << QStringList{"   "} << "" << false;
    // A pair of quotes with nothing between them counts as no path, just like blank text.
    QTest::newRow("quotes only") << QStringList{"\"\""} << "" << false;
    QTest::newRow("file") << QStringList{"/comics/A.cbz"} << "/comics/A.cbz" << false;
    QTest::newRow("quoted file keeps its case") << QStringList{"\"/Comics/A.cbz\""} << "/Comics/A.cbz" << false;
    // The switch alone makes the path a folder, so nothing needs to exist under that name.
    QTest::newRow("folder switch") << QStringList{"/comics/Set", "/d"} << "/comics/Set" << true;
    QTest::newRow("dash switch") << QStringList{"/comics/Set", "-d"} << "/comics/Set" << true;
    // The path and its switch may arrive as a single argument. The quotes keep the space inside
    // the path, and the switch is accepted in upper case too.
    QTest::newRow("one text with switch") << QStringList{"\"/comics/My Set\" /D"} << "/comics/My Set" << true;
    // Here the disk decides: the placeholder becomes a directory that exists, so it counts as a
    // folder with no switch given.
    QTest::newRow("existing folder without switch") << QStringList{"@TMP@"} << "@TMP@" << true;
    // The path is made absolute and tidied: sub/../A.cbz becomes A.cbz in the working directory,
    // whether or not sub exists.
    QTest::newRow("relative path made whole") << QStringList{"sub/../A.cbz"} << "@CWD@/A.cbz" << false;
    QTest::newRow("end of options dropped") << QStringList{"--", "/comics/--odd.cbz"} << "/comics/--odd.cbz" << false;
    QTest::newRow("private before a file") << QStringList{"--private", "/comics/A.cbz"} << "/comics/A.cbz" << false;
    QTest::newRow("private after a folder") << QStringList{"/comics/Set", "--private", "/d"} << "/comics/Set" << true;
    // After the end of options even a known option is a file name, so it is completed with the
    // working directory like any relative path.
    QTest::newRow("private after end of options is a path") << QStringList{"--", "--private"} << "@CWD@/--private"
                                                            << false;
    // The folder switch is still recognised behind the end of options, unlike --private.
    QTest::newRow("end of options before a folder") << QStringList{"--", "/comics/Set", "/d"} << "/comics/Set" << true;
}

void tst_CommandLine::forms()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    QFETCH(bool, folder);
    // Each row gets its own directory, which has to live until the arguments are parsed, since the
    // parser must find it on disk.
    QTemporaryDir tmp;
    const QString dir = QDir(tmp.path()).absolutePath();
    arguments.replaceInStrings("@TMP@", dir);
    path.replace("@TMP@", dir);
    // Only the expected path has this placeholder; the arguments stay relative so that the parser
    // does the completing.
    path.replace("@CWD@", QDir::currentPath());
    const LaunchRequest request = parseCommandLine(arguments);
    QCOMPARE(request.path, path);
    QCOMPARE(request.folder, folder);
}

void tst_CommandLine::startActions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<StartAction>("action");
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("nothing") << QStringList{} << StartAction::OpenWindow << "" << 0;
    QTest::newRow("a path") << QStringList{"/comics/A.cbz"} << StartAction::OpenWindow << "" << 0;
    QTest::newRow("a folder and its switches") << QStringList{"/comics/Set", "/d", "-d"} << StartAction::OpenWindow << ""
                                               << 0;
    // Options with a single dash are left to Qt, and neither -platform nor its value may be
    // rejected or keep the window from opening.
    QTest::newRow("qt's own option") << QStringList{"-platform", "offscreen", "/comics/A.cbz"} << StartAction::OpenWindow
                                     << "" << 0;
    QTest::newRow("help") << QStringList{"--help"} << StartAction::PrintHelp << "" << 0;
    QTest::newRow("version after a path") << QStringList{"/comics/A.cbz", "--version"} << StartAction::PrintVersion << ""
                                          << 0;
    QTest::newRow("unknown option") << QStringList{"--fullscreen"} << StartAction::RejectOption << "--fullscreen" << 2;
    // The arguments are judged from left to right: --nope comes first and is rejected, so the
    // --help after it is not answered.
    QTest::newRow("first option decides") << QStringList{"--nope", "--help"} << StartAction::RejectOption << "--nope" << 2;
    // The known option does not match once a value is attached, and the whole argument is reported
    // back, value included.
    QTest::newRow("help spelled with a value") << QStringList{"--help=all"} << StartAction::RejectOption << "--help=all"
                                               << 2;
    QTest::newRow("path after end of options") << QStringList{"--", "--help"} << StartAction::OpenWindow << "" << 0;
    QTest::newRow("private with a path") << QStringList{"--private", "/comics/A.cbz"} << StartAction::OpenWindow << ""
                                         << 0;
    // The private option does not settle the action; the search goes on to the argument after it,
    // here and in the unknown case below.
    QTest::newRow("private then help") << QStringList{"--private", "--help"} << StartAction::PrintHelp << "" << 0;
    QTest::newRow("private then unknown") << QStringList{"--private", "--nope"} << StartAction::RejectOption << "--nope"
                                          << 2;
}

void tst_CommandLine::startActions()
{
    QFETCH(QStringList, arguments);
    QFETCH(StartAction, action);
    QFETCH(QString, option);
    QFETCH(int, exitCode);
    const StartRequest request = classifyArguments(arguments);
    QCOMPARE(request.action, action);
    QCOMPARE(request.option, option);
    // The exit code depends on the action alone: 2 for a rejected option and 0 for the others in
    // this table.
    QCOMPARE(exitCodeFor(request.action), exitCode);
}

void tst_CommandLine::privateRequest_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("privately");
    QTest::newRow("a path alone") << QStringList{"/comics/A.cbz"} << false;
    QTest::newRow("before the path") << QStringList{"--private", "/comics/A.cbz"} << true;
    QTest::newRow("after the path") << QStringList{"/comics/A.cbz", "--private"} << true;
    QTest::newRow("with the library") << QStringList{"--private", "--library"} << true;
    // The same word after the end of options is a path, so it must not switch to private reading.
    QTest::newRow("a path after end of options") << QStringList{"--", "--private"} << false;
    // Only the exact spelling counts; an attached value makes it a different option.
    QTest::newRow("spelled otherwise") << QStringList{"--private=1", "/comics/A.cbz"} << false;
}

void tst_CommandLine::privateRequest()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, privately);
    QCOMPARE(privateRequested(arguments), privately);
}

void tst_CommandLine::answersOnTheTerminalWithoutDisplay_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // Only the beginning of the help is given, because the output is compared by its start and the
    // rest of the text may change freely.
    QTest::newRow("help") << "--help" << 0 << "Использование: strivela [ПУТЬ [/d]]" << "";
    // The version macro is a string literal that the compiler joins with its neighbours, so the
    // test follows the version of the build.
    QTest::newRow("version") << "--version" << 0 << "Strivela " STRIVELA_VERSION "\n" << "";
    QTest::newRow("unknown option") << "--zoom=200" << 2 << "" << "strivela: неизвестный параметр «--zoom=200»";
}

// The real program, with no display to reach and no platform chosen: a window opened by
// mistake makes Qt abort, so the exit code alone shows that none was tried.
void tst_CommandLine::answersOnTheTerminalWithoutDisplay()
{
    QFETCH(QString, argument);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(STRIVELA_VIEWER), {argument});
    // Also false if the program could not be started; the limit of a minute keeps a hanging viewer
    // from blocking the run.
    QVERIFY(program.waitForFinished(60000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    const QString printed = QString::fromUtf8(program.readAllStandardOutput());
    const QString complained = QString::fromUtf8(program.readAllStandardError());
    // An expected empty stream needs its own branch, since every text starts with an empty string
    // and the other check would pass on anything.
    if (out.isEmpty())
        QVERIFY2(printed.isEmpty(), qPrintable(printed));
    else
        QVERIFY2(printed.startsWith(out), qPrintable(printed));
    if (err.isEmpty())
        QVERIFY2(complained.isEmpty(), qPrintable(complained));
    else
        QVERIFY2(complained.startsWith(err), qPrintable(complained));
}

void tst_CommandLine::detectsPanelsWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // The numbers are x, y, width and height, the same as in the rectangles painted onto the test
    // page.
    const QString left = QStringLiteral("[40, 40, 240, 320]");
    const QString right = QStringLiteral("[320, 40, 240, 320]");
    const QString head = QStringLiteral("{\"file\": \"PAGE\", \"width\": 600, \"height\": 400, \"panels\": [");
    QTest::newRow("two panels, left first") << QStringList{"--panels", "PAGE"} << 0
                                            << head + left + ", " + right + "]}\n" << "";
    QTest::newRow("manga: right first") << QStringList{"--panels", "--manga", "PAGE"} << 0
                                        << head + right + ", " + left + "]}\n" << "";
    QTest::newRow("manga before the option") << QStringList{"--manga", "--panels", "PAGE"} << 0
                                             << head + right + ", " + left + "]}\n" << "";
    // One bad file changes the exit code to 1, but the page after it is still reported on standard
    // output.
    QTest::newRow("unreadable file, the rest still read")
        << QStringList{"--panels", "BROKEN", "PAGE"} << 1 << head + left + ", " + right + "]}\n"
        << "Не удалось прочитать изображение «BROKEN»: ";
    // With no picture to work on, the usage text goes to the error stream and the exit code is 2.
    QTest::newRow("no picture named") << QStringList{"--panels"} << 2 << ""
                                      << "Использование: strivela --panels [--manga] ИЗОБРАЖЕНИЕ...";
}

// Two grey panels on white paper, and a file that only claims to be a picture.
void tst_CommandLine::detectsPanelsWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The panels leave white on all sides: the left one spans x 40 to 279, the right one 320 to
    // 559, so the gap between them and the outer margins are all 40 pixels wide.
    QImage page(600, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.fillRect(QRect(40, 40, 240, 320), QColor(100, 100, 100));
    painter.fillRect(QRect(320, 40, 240, 320), QColor(60, 90, 140));
    // Painting must be finished before the image is saved.
    painter.end();
    const QString pagePath = folder.filePath(QStringLiteral("page.png"));
    QVERIFY(page.save(pagePath));
    const QString brokenPath = folder.filePath(QStringLiteral("broken.png"));
    QFile broken(brokenPath);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("\x89PNG\r\n\x1a\n not really");
    // Closing writes out the buffered bytes, so that the child process finds them in the file.
    broken.close();
    // The match is case-sensitive, so the option --panels is not touched by the replacement.
    arguments.replaceInStrings(QStringLiteral("PAGE"), pagePath);
    arguments.replaceInStrings(QStringLiteral("BROKEN"), brokenPath);
    out.replace(QStringLiteral("PAGE"), pagePath);
    err.replace(QStringLiteral("BROKEN"), brokenPath);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(STRIVELA_VIEWER), arguments);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    // Unlike the help, this output is compared whole, down to the spaces and the closing line
    // break.
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), out);
    const QString complained = QString::fromUtf8(program.readAllStandardError());
    if (err.isEmpty())
        QVERIFY2(complained.isEmpty(), qPrintable(complained));
    else // the image library may warn before our message
        QVERIFY2(complained.contains(err), qPrintable(complained));
}

// The test process itself gets no GUI application, so these tests can run where there is no
// display; painting rectangles onto a QImage does not need one.
QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_CommandLine.moc"
