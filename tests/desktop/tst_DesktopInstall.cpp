#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

// What `cmake --install` puts in place for a desktop, installed into a scratch prefix and read
// back as the desktop's own tools read it.
class tst_DesktopInstall : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void installsBothPrograms();
    void desktopEntryIsValid();
    void desktopEntryOpensComicTypes_data();
    void desktopEntryOpensComicTypes();
    void thumbnailerEntryCallsTheThumbnailer();
    void extendedFormatGetsItsOwnType();
    void iconsInTheHicolorTheme_data();
    void iconsInTheHicolorTheme();

private:
    QString installed(const QString& relative) const { return m_prefix.filePath(relative); }
    // The values of one key of a desktop-style file, split at ";".
    static QStringList entryList(const QString& path, const QString& key);

    QTemporaryDir m_prefix;
};

namespace {

struct Run {
    int exitCode = -1;
    QString output;
};

Run run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

} // namespace

void tst_DesktopInstall::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    const Run install = run(QStringLiteral(STRIVELA_CMAKE),
                            {QStringLiteral("--install"), QStringLiteral(STRIVELA_BUILD_DIR), QStringLiteral("--prefix"),
                             m_prefix.path()});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
}

QStringList tst_DesktopInstall::entryList(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString prefix = key + QLatin1Char('=');
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return {};
}

void tst_DesktopInstall::installsBothPrograms()
{
    for (const char* program : {"bin/strivela", "bin/strivela-thumbnailer"}) {
        const QFileInfo info(installed(QString::fromLatin1(program)));
        QVERIFY2(info.isFile() && info.isExecutable(), program);
    }
}

void tst_DesktopInstall::desktopEntryIsValid()
{
    const QString entry = installed(QStringLiteral("share/applications/strivela.desktop"));
    QVERIFY(QFileInfo(entry).isFile());
    const Run validate = run(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY2(validate.exitCode == 0 && !validate.output.contains(QStringLiteral("error")), qPrintable(validate.output));
    QCOMPARE(entryList(entry, QStringLiteral("Exec")), QStringList{"strivela %f"});
    QCOMPARE(entryList(entry, QStringLiteral("Icon")), QStringList{"strivela"});
}

void tst_DesktopInstall::desktopEntryOpensComicTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("thumbnailed");
    QTest::newRow("cbz") << "application/vnd.comicbook+zip" << true;
    QTest::newRow("cbr") << "application/vnd.comicbook-rar" << true;
    QTest::newRow("cbr, older name") << "application/x-cbr" << true;
    QTest::newRow("cbz, older name") << "application/x-cbz" << true;
    QTest::newRow("cb7") << "application/x-cb7" << true;
    QTest::newRow("cbt") << "application/x-cbt" << true;
    QTest::newRow("extended format") << "application/x-strivela-mvok" << true;
    QTest::newRow("djvu") << "image/vnd.djvu" << true;
    QTest::newRow("folder") << "inode/directory" << true;
    QTest::newRow("zip") << "application/zip" << false;
    QTest::newRow("rar") << "application/vnd.rar" << false;
}

void tst_DesktopInstall::desktopEntryOpensComicTypes()
{
    QFETCH(QString, type);
    QFETCH(bool, thumbnailed);
    QVERIFY(entryList(installed(QStringLiteral("share/applications/strivela.desktop")), QStringLiteral("MimeType"))
                .contains(type));
    // Every ZIP or RAR a file manager shows is not a comic: only the comic types get covers.
    QCOMPARE(entryList(installed(QStringLiteral("share/thumbnailers/strivela.thumbnailer")), QStringLiteral("MimeType"))
                 .contains(type),
             thumbnailed);
}

void tst_DesktopInstall::thumbnailerEntryCallsTheThumbnailer()
{
    const QString entry = installed(QStringLiteral("share/thumbnailers/strivela.thumbnailer"));
    QCOMPARE(entryList(entry, QStringLiteral("Exec")), QStringList{"strivela-thumbnailer -s %s %i %o"});
    QCOMPARE(entryList(entry, QStringLiteral("TryExec")), QStringList{"strivela-thumbnailer"});
}

void tst_DesktopInstall::extendedFormatGetsItsOwnType()
{
    const QString mime = installed(QStringLiteral("share/mime"));
    QVERIFY(QFileInfo(mime + QStringLiteral("/packages/strivela.xml")).isFile());
    const Run update = run(QStringLiteral("update-mime-database"), {mime});
    QVERIFY2(update.exitCode == 0, qPrintable(update.output));
    QFile globs(mime + QStringLiteral("/globs2"));
    QVERIFY(globs.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(globs.readAll()).contains(QStringLiteral(":application/x-strivela-mvok:*.mvok")));
    QFile subclasses(mime + QStringLiteral("/subclasses"));
    QVERIFY(subclasses.open(QIODevice::ReadOnly));
    QVERIFY(subclasses.readAll().contains("application/x-strivela-mvok application/zip"));
}

void tst_DesktopInstall::iconsInTheHicolorTheme_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("48") << 48;
    QTest::newRow("128") << 128;
    QTest::newRow("256") << 256;
    QTest::newRow("scalable") << 0;
}

void tst_DesktopInstall::iconsInTheHicolorTheme()
{
    QFETCH(int, size);
    if (size == 0) {
        QFile svg(installed(QStringLiteral("share/icons/hicolor/scalable/apps/strivela.svg")));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QXmlStreamReader reader(&svg);
        QVERIFY(reader.readNextStartElement());
        QCOMPARE(reader.name().toString(), QStringLiteral("svg"));
        while (!reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        return;
    }
    const QImage icon(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/strivela.png").arg(size)));
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
}

QTEST_GUILESS_MAIN(tst_DesktopInstall)
#include "tst_DesktopInstall.moc"
