/*
 * Checks how choices made for a comic, for its folder and for everything combine into the settings
 * a comic is read with, and how ReadingMemory keeps those choices. The rules in SettingsResolution
 * are tested on short letter strings: chosen and decided turn them into settings, and described
 * turns a result back into letters. ReadingMemory is tested by making a second memory on the same
 * state folder, which stands for the next run and shows what the first one wrote down. A memory
 * has to be told which comic is open before a change can count for that comic and its folder.
 */
#include "reading/ReadingMemory.h"
#include "reading/ReadingSettings.h"

#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

Q_DECLARE_METATYPE(strivela::ComicSettings)
Q_DECLARE_METATYPE(strivela::ReadingSettings)

namespace {

// "s" spreads, "h" shifted, "m" manga, "c" continuous, "z2" zoom entry 2, upper case for off.
ComicSettings chosen(const QString& text)
{
    // A setting the text does not mention stays unset, which is not the same as off: "M" decides
    // against manga order, while an empty text leaves the question to the next level.
    ComicSettings s;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool on = part.at(0).isLower();
        switch (part.at(0).toLower().toLatin1()) {
        case 's': s.spreads = on; break;
        case 'h': s.shifted = on; break;
        case 'm': s.mangaOrder = on; break;
        case 'c': s.continuous = on; break;
        // The rest of the part is the zoom entry, so "z2" gives index 2. The empty text marks an
        // entry picked from the list, not typed.
        case 'z': s.zoom = ZoomChoice{part.mid(1).toInt(), QString()}; break;
        }
    }
    return s;
}

ReadingSettings decided(const QString& text)
{
    // Lays the choices over default settings, so whatever the text leaves out takes its default.
    // "z0" therefore describes as "SHMC z0".
    return SettingsResolution::applied(ReadingSettings{}, chosen(text));
}

QString described(const ReadingSettings& r)
{
    // Only the zoom's index is written, not its text, so a test about typed zoom has to compare
    // the zoom itself.
    return QStringLiteral("%1%2%3%4 z%5")
        .arg(r.spreads ? "s" : "S", r.shifted ? "h" : "H", r.mangaOrder ? "m" : "M", r.continuous ? "c" : "C")
        .arg(r.zoom.index);
}

} // namespace

class tst_ReadingSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingsPerComicOverFolderOverGlobal_data();
    void settingsPerComicOverFolderOverGlobal();
    void changesAreWhatTheReaderChanged();
    void stripComics_data();
    void stripComics();
    void changesKeptForTheComicItsFolderAndTheOptions();
    void resetForgetsTheComicAndItsFolder();
    void privateReadingKeepsNothing();
};

void tst_ReadingSettings::settingsPerComicOverFolderOverGlobal_data()
{
    QTest::addColumn<ComicSettings>("own");
    QTest::addColumn<ComicSettings>("folder");
    QTest::addColumn<ReadingSettings>("global");
    QTest::addColumn<bool>("comicInfoManga");
    QTest::addColumn<bool>("strip");
    QTest::addColumn<QString>("expected");

    const ReadingSettings plain = decided("z0");
    // No "h" here, because a shift is not taken from the global settings.
    const ReadingSettings everything = decided("s m c z3");
    QTest::newRow("nothing chosen: the options file") << chosen("") << chosen("") << everything << false << false
                                                      << "sHmc z3";
    QTest::newRow("the folder's over the options file")
        << chosen("") << chosen("S M C z1") << everything << false << false << "SHMC z1";
    QTest::newRow("the comic's over its folder's") << chosen("s m c z2") << chosen("S M C z1") << plain << false
                                                   << false << "sHmc z2";
    // Manga order comes from the comic, spreads and zoom 4 from the folder, and continuous reading
    // from the options. The options' zoom 1 loses to the folder's 4.
    QTest::newRow("each setting on its own") << chosen("m") << chosen("s z4") << decided("c z1") << false << false
                                             << "sHmc z4";
    QTest::newRow("a pair shift is the comic's or its folder's, never global")
        << chosen("") << chosen("h") << plain << false << false << "ShMC z0";
    // What the comic says of itself ranks between the reader's choice for it and the folder's: it
    // beats the folder's "M" here and loses to the comic's own "M" in the next row. The strip rows
    // below follow the same order.
    QTest::newRow("ComicInfo's manga over the folder's and the options file")
        << chosen("") << chosen("M") << plain << true << false << "SHmC z0";
    QTest::newRow("the reader's own choice over ComicInfo")
        << chosen("M") << chosen("") << plain << true << false << "SHMC z0";
    QTest::newRow("a strip comic reads continuously") << chosen("") << chosen("") << plain << false << true
                                                      << "SHMc z0";
    QTest::newRow("a strip comic over its folder's choice")
        << chosen("") << chosen("C") << plain << false << true << "SHMc z0";
    QTest::newRow("unless the reader chose otherwise for it")
        << chosen("C") << chosen("") << everything << false << true << "sHmC z3";
}

void tst_ReadingSettings::settingsPerComicOverFolderOverGlobal()
{
    QFETCH(ComicSettings, own);
    QFETCH(ComicSettings, folder);
    QFETCH(ReadingSettings, global);
    QFETCH(bool, comicInfoManga);
    QFETCH(bool, strip);
    QFETCH(QString, expected);
    QCOMPARE(described(SettingsResolution::resolve({own, folder, global, comicInfoManga, strip})), expected);
}

void tst_ReadingSettings::changesAreWhatTheReaderChanged()
{
    const ReadingSettings before = decided("s M c z1");
    QVERIFY(SettingsResolution::changes(before, before).isEmpty());
    // Only settings that differ are returned and the others stay unset, so one change does not pin
    // the rest to the comic.
    QVERIFY(SettingsResolution::changes(before, decided("s m c z1")) == chosen("m"));
    QVERIFY(SettingsResolution::changes(before, decided("S M C z2")) == chosen("S C z2"));
    // A typed zoom is a change when its text is.
    ReadingSettings typed = before;
    // Typed zooms share the index -1, so comparing indexes alone would miss the step from 120 to
    // 130.
    typed.zoom = ZoomChoice{-1, QStringLiteral("120 %")};
    ReadingSettings retyped = typed;
    retyped.zoom.text = QStringLiteral("130 %");
    QVERIFY(SettingsResolution::changes(typed, retyped).zoom == retyped.zoom);
}

void tst_ReadingSettings::stripComics_data()
{
    QTest::addColumn<QVector<QSize>>("sizes");
    QTest::addColumn<bool>("strip");
    // 3000 is 3.75 times 800, over the limit of three, while the ordinary page is only 1.5 times
    // as tall as wide.
    const QSize tall(800, 3000);
    const QSize page(800, 1200);
    QTest::newRow("no page known") << QVector<QSize>{QSize(), QSize()} << false;
    QTest::newRow("ordinary pages") << QVector<QSize>{page, page, page} << false;
    QTest::newRow("a cover, then strips") << QVector<QSize>{page, tall, tall} << true;
    // Two of four is exactly half, and a strip comic needs more than half.
    QTest::newRow("half of them strips is not most") << QVector<QSize>{page, tall, page, tall} << false;
    // 3 times 800 is 2400, so these pages sit right on the limit and do not pass it.
    QTest::newRow("exactly three times as tall is not more")
        << QVector<QSize>{QSize(800, 2400), QSize(800, 2400)} << false;
    // Only one size is known and it is tall, so one of one decides.
    QTest::newRow("pages whose size is unknown do not count") << QVector<QSize>{QSize(), QSize(), tall} << true;
}

void tst_ReadingSettings::stripComics()
{
    QFETCH(QVector<QSize>, sizes);
    QFETCH(bool, strip);
    QCOMPARE(SettingsResolution::isStrip(sizes), strip);
}

// A change while a comic is open is the comic's and its folder's, kept where the next open
// finds them, and the options file's; with no comic open only the options file's.
void tst_ReadingSettings::changesKeptForTheComicItsFolderAndTheOptions()
{
    // Declared before the memories, so the folder is removed only after they are gone.
    QTemporaryDir state;
    ReadingMemory memory(state.path());
    memory.setGlobal(decided("z0"));
    memory.open(QStringLiteral("file:1:a"), QStringLiteral("series:/m"), false);
    // The resolved settings are "SHMC z0", so manga order and the shift are the changes. Manga
    // order reaches the global settings as well, but the shift does not.
    memory.changed(memory.resolved(false, false), decided("m h z0"));
    QCOMPARE(described(memory.global()), QStringLiteral("SHmC z0"));
    memory.close();

    ReadingMemory later(state.path());
    later.setGlobal(decided("z5"));
    later.open(QStringLiteral("file:1:a"), QStringLiteral("series:/m"), false);
    // The stored choices hold only h and m, so the zoom follows the new global value of 5. Had the
    // unchanged zoom been stored too, this would read z0.
    QCOMPARE(described(later.resolved(false, false)), QStringLiteral("ShmC z5"));
    // Comic b has no choices of its own and gets h and m through the folder it shares with a.
    later.open(QStringLiteral("file:1:b"), QStringLiteral("series:/m"), false);
    QCOMPARE(described(later.resolved(false, false)), QStringLiteral("ShmC z5"));
    later.open(QStringLiteral("file:1:c"), QStringLiteral("series:/other"), false);
    QCOMPARE(described(later.resolved(false, false)), QStringLiteral("SHMC z5"));
    later.close();
    later.changed(decided("z5"), decided("c z5"));
    QCOMPARE(described(later.global()), QStringLiteral("SHMc z5"));
    later.open(QStringLiteral("file:1:c"), QStringLiteral("series:/other"), false);
    // The change made while nothing was open must not have stuck to comic c, which had been open
    // before.
    QVERIFY(later.own().isEmpty());
}

void tst_ReadingSettings::resetForgetsTheComicAndItsFolder()
{
    QTemporaryDir state;
    ReadingMemory memory(state.path());
    memory.open(QStringLiteral("file:1:a"), QStringLiteral("series:/m"), false);
    memory.changed(memory.resolved(false, false), decided("s m"));
    // The change above went into the global settings too. Replacing them lets the next check show
    // that the comic's and the folder's choices are gone, as s and m would otherwise still shine
    // through.
    memory.setGlobal(decided("z2"));
    memory.reset();
    QCOMPARE(described(memory.resolved(false, false)), QStringLiteral("SHMC z2"));
    // What the comic says of itself stays.
    QCOMPARE(described(memory.resolved(true, true)), QStringLiteral("SHmc z2"));
    ReadingMemory later(state.path());
    later.open(QStringLiteral("file:1:b"), QStringLiteral("series:/m"), false);
    // Comic b never had choices, so a leftover could only come from the folder's record in the
    // state folder.
    QCOMPARE(described(later.resolved(false, false)), QStringLiteral("SHMC z0"));
}

void tst_ReadingSettings::privateReadingKeepsNothing()
{
    QTemporaryDir state;
    ReadingMemory memory(state.path());
    // The last argument asks for private reading.
    memory.open(QStringLiteral("file:1:a"), QStringLiteral("series:/m"), true);
    memory.changed(memory.resolved(false, false), decided("m"));
    // Read as chosen while it is open, forgotten after.
    QCOMPARE(described(memory.resolved(false, false)), QStringLiteral("SHmC z0"));
    // Nothing at all may be written, not even an empty file.
    QVERIFY(QDir(state.path()).isEmpty());
    ReadingMemory later(state.path());
    later.open(QStringLiteral("file:1:a"), QStringLiteral("series:/m"), false);
    QVERIFY(later.own().isEmpty());
}

QTEST_GUILESS_MAIN(tst_ReadingSettings)
#include "tst_ReadingSettings.moc"
