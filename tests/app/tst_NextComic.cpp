#include "app/NextComic.h"

#include <QTest>

using namespace strivela;

Q_DECLARE_METATYPE(NextComic::Step)

class tst_NextComic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pressesPastTheEnd_data();
    void pressesPastTheEnd();
    void noNextComicAnnouncesNothing();
};

// Each letter is a press on the last place: F a fresh one, R a held key's repeat, and - a
// move to another place in between.
void tst_NextComic::pressesPastTheEnd_data()
{
    using S = NextComic::Step;
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QVector<S>>("steps");
    QTest::newRow("first press announces") << "F" << QVector<S>{S::Announce};
    QTest::newRow("second fresh press opens") << "FF" << QVector<S>{S::Announce, S::Open};
    QTest::newRow("held key stays announced") << "FRRR" << QVector<S>{S::Announce, S::Stay, S::Stay, S::Stay};
    QTest::newRow("fresh press after holding opens") << "FRRF" << QVector<S>{S::Announce, S::Stay, S::Stay, S::Open};
    QTest::newRow("held key from the start announces once")
        << "RR" << QVector<S>{S::Announce, S::Stay};
    QTest::newRow("a move between announces again") << "F-F" << QVector<S>{S::Announce, S::Announce};
    QTest::newRow("after opening it announces anew") << "FFF" << QVector<S>{S::Announce, S::Open, S::Announce};
}

void tst_NextComic::pressesPastTheEnd()
{
    QFETCH(QString, presses);
    QFETCH(QVector<NextComic::Step>, steps);
    NextComic next;
    next.setPath("/comics/b.cbz");
    QVector<NextComic::Step> got;
    for (const QChar press : presses) {
        if (press == '-')
            next.placeChanged();
        else
            got << next.turnPastTheEnd(press == 'R' ? Press::Repeated : Press::Fresh);
    }
    QCOMPARE(got, steps);
}

void tst_NextComic::noNextComicAnnouncesNothing()
{
    NextComic next;
    next.setPath("/comics/b.cbz");
    QCOMPARE(next.turnPastTheEnd(Press::Fresh), NextComic::Step::Announce);
    // The comic opened next is the last one: an announcement left over does not open anything.
    next.setPath(QString());
    QCOMPARE(next.turnPastTheEnd(Press::Fresh), NextComic::Step::None);
    QCOMPARE(next.turnPastTheEnd(Press::Fresh), NextComic::Step::None);
    next.setPath("/comics/c.cbz");
    QCOMPARE(next.turnPastTheEnd(Press::Fresh), NextComic::Step::Announce);
}

QTEST_APPLESS_MAIN(tst_NextComic)
#include "tst_NextComic.moc"
