/*
 * Installs the built program into a temporary prefix and checks the result with the tools and file
 * formats a desktop uses. The install happens once, before the other tests, and they all share
 * that prefix; one of them also runs the MIME database update inside it. Small helpers start
 * outside programs, pick keys out of desktop-style files and collect texts from XML, and the tests
 * compare what these return across files, so that the menu entry, the thumbnailer entry and the
 * metainfo cannot drift apart. The last test reads the build folder's packaging settings rather
 * than the prefix.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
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
    void listedTypesAreTheDesktopsOwn();
    void softwareCentresFindTheProgram();
    void packageNoticeHistoryAndManuals();
    void packageRecommendsWayland();

private:
    QString installed(const QString& relative) const { return m_prefix.filePath(relative); }
    // The values of one key of a desktop-style file, split at ";".
    static QStringList entryList(const QString& path, const QString& key);

    // Removed with everything in it when the test object goes, so the install leaves nothing
    // behind on the system.
    QTemporaryDir m_prefix;
};

namespace {

struct Run {
    // Stays -1 when the program could not be started, ran out of time or crashed, so a check for 0
    // covers those cases as well.
    int exitCode = -1;
    QString output;
};

// Runs a program to its end and returns its exit code with everything it printed. Error output is
// merged in, because the tests show this text as the reason when a check fails.
Run run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    // The limit is two minutes, given in milliseconds, in place of Qt's default of 30 seconds. A
    // program that never started also makes the wait return false.
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

} // namespace

// The other tests read what this step installs. When it fails, Qt Test runs none of them, so the
// install's own output is the message to look at.
void tst_DesktopInstall::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    const Run install = run(QStringLiteral(STRIVELA_CMAKE),
                            {QStringLiteral("--install"), QStringLiteral(STRIVELA_BUILD_DIR), QStringLiteral("--prefix"),
                             m_prefix.path()});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
}

// Takes the first line that starts with the key and "=", without regard to the group it stands in.
// "MimeType=a;b;" gives {a, b}: the empty piece after the last ";" is dropped. An unreadable file
// and an absent key both give an empty list, so callers that need a value must check for one.
QStringList tst_DesktopInstall::entryList(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // With the "=" included, asking for "Comment" does not match a "Comment[ru]=" line.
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
    // The output is searched as well as the exit code, so a message containing "error" fails the
    // test even if the tool ends with 0.
    QVERIFY2(validate.exitCode == 0 && !validate.output.contains(QStringLiteral("error")), qPrintable(validate.output));
    // Comparing with a list of one also fails if the line gains a ";", since entryList would then
    // return two pieces.
    QCOMPARE(entryList(entry, QStringLiteral("Exec")), QStringList{"strivela %f"});
    QCOMPARE(entryList(entry, QStringLiteral("Icon")), QStringList{"strivela"});
}

void tst_DesktopInstall::desktopEntryOpensComicTypes_data()
{
    QTest::addColumn<QString>("type");
    // Each type in the table must be in the menu entry; this column tells whether the thumbnailer
    // entry must list it too or must leave it out.
    QTest::addColumn<bool>("thumbnailed");
    QTest::newRow("cbz") << "application/vnd.comicbook+zip" << true;
    QTest::newRow("cbr") << "application/vnd.comicbook-rar" << true;
    QTest::newRow("cbr, older name") << "application/x-cbr" << true;
    QTest::newRow("cbz, older name") << "application/x-cbz" << true;
    QTest::newRow("cb7") << "application/x-cb7" << true;
    QTest::newRow("cbt") << "application/x-cbt" << true;
    QTest::newRow("extended format") << "application/x-strivela-mvok" << true;
    QTest::newRow("djvu") << "image/vnd.djvu" << true;
    QTest::newRow("djvu, older name") << "image/x-djvu" << true;
    // shared-mime-info gives a DjVu file of several pages a type of its own.
    QTest::newRow("djvu book") << "image/vnd.djvu+multipage" << true;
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
    // The install brings only the package's XML. This tool builds the globs2 and subclasses files
    // next to it, so it has to run before they are opened.
    const Run update = run(QStringLiteral("update-mime-database"), {mime});
    QVERIFY2(update.exitCode == 0, qPrintable(update.output));
    QFile globs(mime + QStringLiteral("/globs2"));
    QVERIFY(globs.open(QIODevice::ReadOnly));
    // The text starts at the colon after the weight, so the check holds whatever weight the
    // pattern was given.
    QVERIFY(QString::fromUtf8(globs.readAll()).contains(QStringLiteral(":application/x-strivela-mvok:*.mvok")));
    QFile subclasses(mime + QStringLiteral("/subclasses"));
    QVERIFY(subclasses.open(QIODevice::ReadOnly));
    // Being a subclass of ZIP lets a program that only knows ZIP archives open the file as one.
    QVERIFY(subclasses.readAll().contains("application/x-strivela-mvok application/zip"));
}

void tst_DesktopInstall::iconsInTheHicolorTheme_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("48") << 48;
    QTest::newRow("128") << 128;
    QTest::newRow("256") << 256;
    // 0 stands for the SVG, which has no pixel size of its own; the test branches on it.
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
        // The parser reports a fault only when it reaches it, so the whole document is read before
        // asking for errors. Stopping after the root element would let a broken picture pass.
        while (!reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        return;
    }
    const QImage icon(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/strivela.png").arg(size)));
    // A missing or unreadable icon loads as a null image of size 0 x 0, so this check catches it
    // too.
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
}

namespace {

// Every type shared-mime-info knows, by its name and by each of its aliases, with the name the
// aliases stand for.
QHash<QString, QString> knownTypes(const QStringList& files)
{
    QHash<QString, QString> known;
    for (const QString& path : files) {
        QFile file(path);
        // A file that cannot be opened is passed over in silence. The caller therefore looks up
        // one type it knows must be there before it relies on the table.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader reader(&file);
        QString current;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (reader.name() == QLatin1String("mime-type")) {
                current = reader.attributes().value(QLatin1String("type")).toString();
                // A type maps to itself and an alias to the type whose element it stands in, so
                // looking up either one gives the main name. An alias element comes inside its
                // mime-type element, which is why the last name seen is the right one.
                known.insert(current, current);
            } else if (reader.name() == QLatin1String("alias")) {
                known.insert(reader.attributes().value(QLatin1String("type")).toString(), current);
            }
        }
    }
    return known;
}

// In file order, the text of every element of that name in the language asked for ("" for
// the untranslated ones); a release is named by its version.
QStringList elementTexts(const QString& path, const QString& element, const QString& language = QString())
{
    QStringList texts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != element)
            continue;
        // Attributes have to be read before the element's text, because reading the text moves the
        // reader on to the closing tag. Only the element's own language counts; one set on a
        // parent is not looked up.
        const QString lang = reader.attributes().value(QLatin1String("xml:lang")).toString();
        const QString version = reader.attributes().value(QLatin1String("version")).toString();
        // Child elements are included because by default Qt treats a child inside the text as an
        // error, and elements such as a screenshot hold further elements.
        const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
        if (lang == language)
            texts << (version.isEmpty() ? text : version);
    }
    return texts;
}

} // namespace

// The desktop finds an entry by the type's name or by any of its aliases, but only by a type
// it knows: each listed type is shared-mime-info's (as installed here) or our own, and an
// alias comes with the name it stands for.
void tst_DesktopInstall::listedTypesAreTheDesktopsOwn()
{
    const QHash<QString, QString> known = knownTypes(
        {QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml"), installed(QStringLiteral("share/mime/packages/strivela.xml"))});
    QVERIFY2(known.contains(QStringLiteral("application/vnd.comicbook+zip")), "shared-mime-info is not installed");
    for (const char* entry : {"share/applications/strivela.desktop", "share/thumbnailers/strivela.thumbnailer"}) {
        const QStringList types = entryList(installed(QString::fromLatin1(entry)), QStringLiteral("MimeType"));
        // Without this check, an entry with no types at all would pass, as the loop below would
        // have nothing to do.
        QVERIFY(!types.isEmpty());
        for (const QString& type : types) {
            QVERIFY2(known.contains(type), qPrintable(QStringLiteral("%1: %2 is unknown").arg(entry, type)));
            QVERIFY2(types.contains(known.value(type)),
                     qPrintable(QStringLiteral("%1: %2 without %3").arg(entry, type, known.value(type))));
        }
    }
}

void tst_DesktopInstall::softwareCentresFindTheProgram()
{
    const QString metainfo = installed(QStringLiteral("share/metainfo/example.halvik.strivela.metainfo.xml"));
    QVERIFY(QFileInfo(metainfo).isFile());
    // The option keeps the validator from looking up web links, so the result does not depend on a
    // network.
    const Run validate = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    QVERIFY2(validate.exitCode == 0, qPrintable(validate.output));

    QCOMPARE(elementTexts(metainfo, QStringLiteral("launchable")), QStringList{"strivela.desktop"});
    const QString entry = installed(QStringLiteral("share/applications/strivela.desktop"));
    // The menu entry's comment and the summary must be the same sentence in both languages.
    // entryList splits at ";", so a comment containing one would not match here.
    QCOMPARE(elementTexts(metainfo, QStringLiteral("summary")), entryList(entry, QStringLiteral("Comment")));
    QCOMPARE(elementTexts(metainfo, QStringLiteral("summary"), QStringLiteral("ru")), entryList(entry, QStringLiteral("Comment[ru]")));
    QVERIFY(!elementTexts(metainfo, QStringLiteral("p")).isEmpty());
    QVERIFY(!elementTexts(metainfo, QStringLiteral("p"), QStringLiteral("ru")).isEmpty());
    QCOMPARE(elementTexts(metainfo, QStringLiteral("screenshot")).size(), 1);
    QCOMPARE(elementTexts(metainfo, QStringLiteral("content_rating")).size(), 1);
    // The newest release named is the one built.
    QCOMPARE(elementTexts(metainfo, QStringLiteral("release")).value(0), QStringLiteral(STRIVELA_VERSION));

    // The comic types the menu entry opens; any ZIP, RAR or folder is not the program's to claim.
    QStringList comicTypes = entryList(entry, QStringLiteral("MimeType"));
    // removeAll does nothing for a type the entry does not list, so the names here need not all
    // occur in it.
    for (const char* generic : {"application/zip", "application/vnd.rar", "application/x-rar", "inode/directory", "image/x-djvu"})
        comicTypes.removeAll(QString::fromLatin1(generic));
    QStringList provided = elementTexts(metainfo, QStringLiteral("mediatype"));
    // Both lists are sorted because their order carries no meaning. A type listed twice on one
    // side only still makes them differ.
    comicTypes.sort();
    provided.sort();
    QCOMPARE(provided, comicTypes);
}

void tst_DesktopInstall::packageNoticeHistoryAndManuals()
{
    // The size of a missing file is 0, so this one check covers both an absent and an empty
    // notice.
    QVERIFY(QFileInfo(installed(QStringLiteral("share/doc/strivela/copyright"))).size() > 0);
    for (const char* compressed :
         {"share/doc/strivela/changelog.gz", "share/man/man1/strivela.1.gz", "share/man/man1/strivela-thumbnailer.1.gz"}) {
        QFile file(installed(QString::fromLatin1(compressed)));
        QVERIFY2(file.open(QIODevice::ReadOnly), compressed);
        // Every gzip stream opens with these two bytes, so a plain text file that was merely named
        // .gz is caught.
        QCOMPARE(file.read(2), QByteArray("\x1f\x8b"));
    }
}

// The package's relations as the build hands them to CPack: Wayland desktops get Qt's Wayland
// plugin with the package, while the X11 one stays a dependency.
void tst_DesktopInstall::packageRecommendsWayland()
{
    QFile config(QStringLiteral(STRIVELA_BUILD_DIR "/CPackConfig.cmake"));
    QVERIFY(config.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(config.readAll());
    // Finds the quoted value set for one field and cuts it at ", ". An unset field gives an empty
    // list. Names are compared whole, so an entry with a version after the name would not match.
    const auto relation = [&text](const QString& field) {
        const QRegularExpression set(QStringLiteral("set\\(CPACK_DEBIAN_PACKAGE_%1 \"([^\"]*)\"\\)").arg(field));
        const QRegularExpressionMatch found = set.match(text);
        return found.hasMatch() ? found.captured(1).split(QStringLiteral(", ")) : QStringList();
    };
    QVERIFY(relation(QStringLiteral("RECOMMENDS")).contains(QStringLiteral("qt6-wayland")));
    QVERIFY(relation(QStringLiteral("DEPENDS")).contains(QStringLiteral("qt6-qpa-plugins")));
    // An empty list would satisfy this check, but the line above has already shown that the
    // dependencies were found.
    QVERIFY(!relation(QStringLiteral("DEPENDS")).contains(QStringLiteral("qt6-wayland")));
}

QTEST_GUILESS_MAIN(tst_DesktopInstall)
#include "tst_DesktopInstall.moc"
