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
};

void tst_IconSet::keysTagsAndArtwork()
{
    const IconSet icons;
    QStringList keys;
    QSet<QByteArray> pictures;
    for (const IconSet::Entry& e : icons.entries()) {
        keys << e.key;
        QCOMPARE(e.pixmap.size(), QSize(16, 16));
        const QImage img = e.pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                opaque += qAlpha(img.pixel(x, y)) > 0;
        QVERIFY2(opaque > 20, qPrintable(e.key));
        pictures.insert(QByteArray(reinterpret_cast<const char*>(img.constBits()), int(img.sizeInBytes())));
    }
    QCOMPARE(keys, QStringList({"op", "vw", "bk1", "nx1", "rl", "rr", "fh", "fv", "bk", "nx", "r180", "pr", "th1",
                                "sp", "co", "th", "sa", "in", "au", "ab", "sh", "fs", "iw", "opf", "run", "st",
                                "sld", "opt", "lt"}));
    // Every icon is its own picture.
    QCOMPARE(pictures.size(), 29);
    QCOMPARE(icons.tag("rl"), QString("Повернуть на 90° влево"));
    QCOMPARE(icons.tag("vw"), QString());
    QVERIFY(icons.pixmap("missing").isNull());
}

void tst_IconSet::menuIconsByCaptionPrefix()
{
    const IconSet icons;
    QCOMPARE(icons.iconForCaption("Печать\tCtrl+P").pixmap(16).toImage(), icons.pixmap("pr").toImage());
    QCOMPARE(icons.iconForCaption("Следующая страница\tPageDown").pixmap(16).toImage(),
             icons.pixmap("nx").toImage());
    QVERIFY(icons.iconForCaption("Страница").isNull());
}

QTEST_MAIN(tst_IconSet)
#include "tst_IconSet.moc"
