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

private:
    QTemporaryDir m_dir;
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
}

void tst_Options::typedValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("valueKey");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("zoom 130") << "zoom" << "zoomvalue" << "130 %" << -1 << "130 %";
    QTest::newRow("zoom 400 too large") << "zoom" << "zoomvalue" << "400 %" << 0 << "";
    QTest::newRow("zoom words read as 0") << "zoom" << "zoomvalue" << "Целиком" << 0 << "";
    QTest::newRow("zoom half to even") << "zoom" << "zoomvalue" << "12.5 %" << -1 << "12 %";
    QTest::newRow("zoom lower bound") << "zoom" << "zoomvalue" << "5" << -1 << "5 %";
    QTest::newRow("interval 2 too small") << "interval" << "intervalue" << "2" << 3 << "";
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
    s.clear();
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
}

void tst_Options::garbageFallsBack()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QSettings s(file("garbage.conf"), QSettings::IniFormat);
    s.clear();
    s.setValue(settingsGroup() + "/" + key, value);
    const Options o = readOptions(s);
    const Options defaults;
    QCOMPARE(o.thumbs, defaults.thumbs);
    QCOMPARE(o.smoothScaling, defaults.smoothScaling);
    QCOMPARE(o.colourCorrection, defaults.colourCorrection);
    QCOMPARE(o.zoomIndex, defaults.zoomIndex);
    QCOMPARE(o.intervalIndex, defaults.intervalIndex);
    QCOMPARE(o.navPanel, defaults.navPanel);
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

QTEST_GUILESS_MAIN(tst_Options)
#include "tst_Options.moc"
