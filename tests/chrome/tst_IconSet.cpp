/*
 * Checks the toolbar and menu icons by their pixels as well as by their keys and tags. Icons are
 * reached by key or through the start of a menu caption, and both ways must give the same picture.
 * The last test asks for each icon at twice the scale and makes sure that the result is more than
 * an enlarged copy.
 */
#include "chrome/IconSet.h"

#include <QImage>
#include <QSet>
#include <QTest>

using namespace strivela;

class tst_IconSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysTagsAndArtwork();
    void menuIconsByCaptionPrefix();
    void drawnAgainForTwiceTheScale_data();
    void drawnAgainForTwiceTheScale();
};

void tst_IconSet::keysTagsAndArtwork()
{
    const IconSet icons;
    QStringList keys;
    // Equal pictures collapse into one member, so the set reaches the number of keys only if all
    // of them differ.
    QSet<QByteArray> pictures;
    for (const IconSet::Entry& e : icons.entries()) {
        keys << e.key;
        QCOMPARE(e.pixmap.size(), QSize(16, 16));
        // A fixed format of 4 bytes a pixel gives 16 x 16 x 4 = 1024 bytes without row padding, so
        // the raw bytes can be compared.
        const QImage img = e.pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                opaque += qAlpha(img.pixel(x, y)) > 0;
        // More than 20 of the 256 pixels must be at least partly visible, which rules out a blank
        // picture.
        QVERIFY2(opaque > 20, qPrintable(e.key));
        pictures.insert(QByteArray(reinterpret_cast<const char*>(img.constBits()), int(img.sizeInBytes())));
    }
    // The comparison includes the order of the entries, so moving one fails as surely as removing
    // one.
    QCOMPARE(keys, QStringList({"op", "vw", "bk1", "nx1", "rl", "rr", "fh", "fv", "bk", "nx", "r180", "pr", "th1",
                                "sp", "co", "th", "sa", "in", "au", "ab", "sh", "fs", "iw", "opf", "run", "st",
                                "sld", "opt", "lt"}));
    // Every icon is its own picture.
    QCOMPARE(pictures.size(), 29);
    QCOMPARE(icons.tag("rl"), QString("Повернуть на 90° влево"));
    // An entry may have no tag, which reads as an empty string; an unknown key gives a null
    // pixmap.
    QCOMPARE(icons.tag("vw"), QString());
    QVERIFY(icons.pixmap("missing").isNull());
}

void tst_IconSet::menuIconsByCaptionPrefix()
{
    const IconSet icons;
    QCOMPARE(icons.iconForCaption("Печать\tCtrl+P").pixmap(16).toImage(), icons.pixmap("pr").toImage());
    QCOMPARE(icons.iconForCaption("Следующая страница\tPageDown").pixmap(16).toImage(),
             icons.pixmap("nx").toImage());
    // The word occurs inside longer tags, but a match has to begin at the start.
    QVERIFY(icons.iconForCaption("Страница").isNull());
}

void tst_IconSet::drawnAgainForTwiceTheScale_data()
{
    QTest::addColumn<int>("modeNumber");
    QTest::newRow("normal") << int(QIcon::Normal);
    QTest::newRow("disabled") << int(QIcon::Disabled);
}

// A 2x screen asks for 32 pixels at ratio 2: it gets artwork drawn at that size, not the
// 16-pixel picture enlarged (which is what blurs toolbar icons on such screens).
void tst_IconSet::drawnAgainForTwiceTheScale()
{
    QFETCH(int, modeNumber);
    const auto mode = QIcon::Mode(modeNumber);
    const IconSet icons;
    for (const IconSet::Entry& e : icons.entries()) {
        // The size is in logical pixels: 16 at ratio 2 gives 32 real pixels.
        const QPixmap sharp = icons.icon(e.key).pixmap(QSize(16, 16), 2.0, mode);
        QCOMPARE(sharp.size(), QSize(32, 32));
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
        const QImage small = icons.icon(e.key).pixmap(QSize(16, 16), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(small.size(), QSize(16, 16));
        const QImage fine = sharp.toImage().convertToFormat(QImage::Format_ARGB32);
        // Fast scaling repeats pixels and smooth scaling blends them; differing from both rules
        // out either kind of enlargement.
        for (const Qt::TransformationMode enlarge : {Qt::FastTransformation, Qt::SmoothTransformation}) {
            QImage enlarged = small.scaled(32, 32, Qt::IgnoreAspectRatio, enlarge);
            enlarged.setDevicePixelRatio(2.0);
            QVERIFY2(fine != enlarged, qPrintable(e.key));
        }
    }
}

QTEST_MAIN(tst_IconSet)
#include "tst_IconSet.moc"
