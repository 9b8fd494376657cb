/*
 * Checks how options are read from and written to an INI settings file, and whether a saved window
 * frame can be used on the screens at hand. The reading tests put raw strings under the settings
 * group, call readOptions and compare the resulting Options. The writing tests go through
 * writeOptions, look at the stored strings, then read them back from the same QSettings object. Qt
 * Test runs each slot with a _data partner once per row of that partner's table. The files share
 * one temporary directory, and each test uses its own file name there.
 */
#include "app/Options.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

class tst_Options : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstRun();
    void typedValues_data();
    void typedValues();
    void garbageFallsBack_data();
    void garbageFallsBack();
    void writeThenRead();
    void readingOptionsRoundTrip();
    void usableWindowFrame_data();
    void usableWindowFrame();

private:
    // Lives as long as the test object and is deleted with its contents, so files stay on disk
    // between the rows of one test.
    QTemporaryDir m_dir;
    // Only builds a path and creates nothing, which lets firstRun open a settings file that does
    // not exist yet.
    QString file(const char* name) const { return m_dir.filePath(name); }
};

void tst_Options::firstRun()
{
    QSettings s(file("empty.conf"), QSettings::IniFormat);
    const Options o = readOptions(s);
    QVERIFY(o.thumbs);
    QVERIFY(o.smoothScaling);
    QVERIFY(!o.colourCorrection);
    QCOMPARE(o.zoomIndex, 0);
    QCOMPARE(o.intervalIndex, 3);
    QVERIFY(o.navPanel);
    QVERIFY(o.resumeReading);
    QVERIFY(!o.pageSpread);
    QVERIFY(!o.mangaOrder);
    QVERIFY(!o.continuous);
    QVERIFY(!o.cropMargins);
    QVERIFY(!o.splitSpreads);
    QCOMPARE(o.loupePower, 2);
    QCOMPARE(o.loupeSize, 240);
    // An invalid rectangle stands for a frame that was never saved.
    QVERIFY(!o.window.normal.isValid());
}

void tst_Options::typedValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("valueKey");
    QTest::addColumn<QString>("value");
    // An expected index of -1 means the typed text was accepted. Otherwise the row expects the
    // first-run index, 0 for zoom and 3 for interval, with an empty text.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("zoom 130") << "zoom" << "zoomvalue" << "130 %" << -1 << "130 %";
    QTest::newRow("zoom 400 too large") << "zoom" << "zoomvalue" << "400 %" << 0 << "";
    QTest::newRow("zoom words read as 0") << "zoom" << "zoomvalue" << "Целиком" << 0 << "";
    // A tie goes to the even neighbour: 12.5 gives 12, where rounding half up would give 13.
    QTest::newRow("zoom half to even") << "zoom" << "zoomvalue" << "12.5 %" << -1 << "12 %";
    QTest::newRow("zoom lower bound") << "zoom" << "zoomvalue" << "5" << -1 << "5 %";
    QTest::newRow("interval 2 too small") << "interval" << "intervalue" << "2" << 3 << "";
    // A bare number is accepted and comes back with its unit added. The next two rows fix the
    // upper limit: 180 passes, 181 falls back.
    QTest::newRow("interval 45") << "interval" << "intervalue" << "45" << -1 << "45 сек.";
    QTest::newRow("interval 180") << "interval" << "intervalue" << "180 сек." << -1 << "180 сек.";
    QTest::newRow("interval 181") << "interval" << "intervalue" << "181" << 3 << "";
}

void tst_Options::typedValues()
{
    QFETCH(QString, key);
    QFETCH(QString, valueKey);
    QFETCH(QString, value);
    QFETCH(int, index);
    QFETCH(QString, text);
    QSettings s(file("typed.conf"), QSettings::IniFormat);
    // Every row reuses the same file, so the keys left by the previous row must go first.
    s.clear();
    // An index of -1 sends the reader to the text stored under valueKey.
    s.setValue(settingsGroup() + "/" + key, "-1");
    s.setValue(settingsGroup() + "/" + valueKey, value);
    const Options o = readOptions(s);
    const int gotIndex = key == "zoom" ? o.zoomIndex : o.intervalIndex;
    const QString gotText = key == "zoom" ? o.zoomText : o.intervalText;
    QCOMPARE(gotIndex, index);
    QCOMPARE(gotText, text);
}

void tst_Options::garbageFallsBack_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("thumbs text") << "thumbs" << "yes";
    QTest::newRow("thumbs 7") << "thumbs" << "7";
    QTest::newRow("int text") << "int" << "abc";
    QTest::newRow("corr empty") << "corr" << "";
    QTest::newRow("zoom beyond the list") << "zoom" << "9";
    QTest::newRow("zoom below -1") << "zoom" << "-2";
    QTest::newRow("zoom text") << "zoom" << "fit";
    QTest::newRow("interval beyond the list") << "interval" << "12";
    QTest::newRow("navpanel text") << "navpanel" << "perhaps";
    QTest::newRow("resumereading 2") << "resumereading" << "2";
    QTest::newRow("pagespread text") << "pagespread" << "on";
    // Numbers out of range are expected to give the default, not to be clamped to the nearest
    // limit.
    QTest::newRow("continuousgap negative") << "continuousgap" << "-4";
    QTest::newRow("continuousgap huge") << "continuousgap" << "100000";
    // A width without the other parts of the frame must not produce a window rectangle.
    QTest::newRow("windowwidth alone") << "windowwidth" << "800";
    QTest::newRow("loupepower 0") << "loupepower" << "0";
    QTest::newRow("loupepower 7") << "loupepower" << "7";
    QTest::newRow("loupesize small") << "loupesize" << "20";
    QTest::newRow("loupesize text") << "loupesize" << "big";
}

void tst_Options::garbageFallsBack()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QSettings s(file("garbage.conf"), QSettings::IniFormat);
    s.clear();
    s.setValue(settingsGroup() + "/" + key, value);
    const Options o = readOptions(s);
    // All the listed fields are compared, not just the one under test, so a bad value that
    // disturbs another option also fails.
    const Options defaults;
    QCOMPARE(o.thumbs, defaults.thumbs);
    QCOMPARE(o.smoothScaling, defaults.smoothScaling);
    QCOMPARE(o.colourCorrection, defaults.colourCorrection);
    QCOMPARE(o.zoomIndex, defaults.zoomIndex);
    QCOMPARE(o.intervalIndex, defaults.intervalIndex);
    QCOMPARE(o.navPanel, defaults.navPanel);
    QCOMPARE(o.resumeReading, defaults.resumeReading);
    QCOMPARE(o.pageSpread, defaults.pageSpread);
    QCOMPARE(o.continuousGap, defaults.continuousGap);
    QCOMPARE(o.loupePower, defaults.loupePower);
    QCOMPARE(o.loupeSize, defaults.loupeSize);
    QCOMPARE(o.window.normal, defaults.window.normal);
}

void tst_Options::writeThenRead()
{
    QSettings s(file("round.conf"), QSettings::IniFormat);
    Options o;
    o.thumbs = false;
    o.smoothScaling = false;
    o.colourCorrection = true;
    o.zoomIndex = -1;
    o.zoomText = "130 %";
    o.intervalIndex = 5;
    o.intervalText = "20 сек.";
    o.navPanel = false;
    writeOptions(s, o);
    // The literal keys and strings pin the stored format. A plain bool would read back as "false"
    // here, not "0", and navpanel differs from the other flags by using the word "False".
    QCOMPARE(s.value("Strivela/thumbs").toString(), QString("0"));
    QCOMPARE(s.value("Strivela/corr").toString(), QString("1"));
    QCOMPARE(s.value("Strivela/navpanel").toString(), QString("False"));
    QCOMPARE(s.value("Strivela/zoomvalue").toString(), QString("130 %"));
    const Options back = readOptions(s);
    QCOMPARE(back.thumbs, false);
    QCOMPARE(back.smoothScaling, false);
    QCOMPARE(back.colourCorrection, true);
    QCOMPARE(back.zoomIndex, -1);
    QCOMPARE(back.zoomText, QString("130 %"));
    QCOMPARE(back.intervalIndex, 5);
    QCOMPARE(back.navPanel, false);
}

// What the view menu sets is read back at the next start, the window's frame with it.
void tst_Options::readingOptionsRoundTrip()
{
    QSettings s(file("reading.conf"), QSettings::IniFormat);
    Options o;
    o.resumeReading = false;
    o.pageSpread = true;
    o.mangaOrder = true;
    o.continuous = true;
    // Zero is a valid gap and must survive, unlike the negative one in garbageFallsBack_data.
    o.continuousGap = 0;
    o.cropMargins = true;
    o.splitSpreads = true;
    // The largest power accepted, as 7 is rejected in garbageFallsBack_data.
    o.loupePower = 6;
    o.loupeSize = 400;
    o.window = {QRect(40, 30, 900, 700), true};
    writeOptions(s, o);
    QCOMPARE(s.value("Strivela/loupepower").toString(), QString("6"));
    QCOMPARE(s.value("Strivela/splitspreads").toString(), QString("1"));
    QCOMPARE(s.value("Strivela/resumereading").toString(), QString("0"));
    QCOMPARE(s.value("Strivela/pagespread").toString(), QString("1"));
    const Options back = readOptions(s);
    QCOMPARE(back.resumeReading, false);
    QCOMPARE(back.pageSpread, true);
    QCOMPARE(back.mangaOrder, true);
    QCOMPARE(back.continuous, true);
    QCOMPARE(back.continuousGap, 0);
    QCOMPARE(back.cropMargins, true);
    QCOMPARE(back.splitSpreads, true);
    QCOMPARE(back.loupePower, 6);
    QCOMPARE(back.loupeSize, 400);
    QCOMPARE(back.window.normal, QRect(40, 30, 900, 700));
    QCOMPARE(back.window.maximized, true);
}

void tst_Options::usableWindowFrame_data()
{
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("expected");   // invalid: not used

    const QList<QRect> one{QRect(0, 0, 1920, 1080)};
    const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    QTest::newRow("on the screen") << QRect(100, 100, 800, 600) << one << QRect(100, 100, 800, 600);
    QTest::newRow("on the second screen") << QRect(2000, 50, 800, 600) << two << QRect(2000, 50, 800, 600);
    QTest::newRow("second screen gone") << QRect(2000, 50, 800, 600) << one << QRect();
    // The lowest 100 rows of this frame are still on the screen (-500 + 600), but its top edge is
    // not, so it is refused.
    QTest::newRow("title bar above the screen") << QRect(100, -500, 800, 600) << one << QRect();
    // 1920 - 1800 leaves 120 columns visible, which is enough. The next row leaves only 20 and is
    // refused.
    QTest::newRow("mostly off to the right, title bar reachable") << QRect(1800, 100, 800, 600) << one
                                                                   << QRect(1800, 100, 800, 600);
    QTest::newRow("a sliver only") << QRect(1900, 100, 800, 600) << one << QRect();
    // The size is raised to the minimum passed by the test, 512 by 384, while the top left corner
    // stays at 10, 10.
    QTest::newRow("too small grows") << QRect(10, 10, 100, 50) << one << QRect(10, 10, 512, 384);
    QTest::newRow("never saved") << QRect() << one << QRect();
    QTest::newRow("no screens") << QRect(0, 0, 800, 600) << QList<QRect>() << QRect();
}

void tst_Options::usableWindowFrame()
{
    QFETCH(QRect, saved);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, expected);
    // The namespace is needed because the slot has the same name, and an unqualified call would
    // find the slot first.
    const std::optional<QRect> frame = strivela::usableWindowFrame(saved, screens, QSize(512, 384));
    // An empty result becomes QRect(), matching the rows that expect no frame.
    QCOMPARE(frame.value_or(QRect()), expected);
}

// Starts without a GUI application, so no display is needed; QRect and QSettings belong to Qt
// Core. The moc include after it is required because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(tst_Options)
#include "tst_Options.moc"
