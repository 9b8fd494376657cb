/*
 * Checks stepping through a comic panel by panel, by running short scripts against a navigator and
 * comparing the places it reaches. navigatorFor builds the navigator from a row's panel counts,
 * act runs one action at a time on that same navigator, so each action starts where the one before
 * it ended, and the answers are joined into one string. For a step, act also asks target for the
 * planned place before go moves, so plan and move are checked against each other.
 */
#include "reading/PanelNavigator.h"

#include <QTest>

using namespace strivela;

namespace {

using Step = PanelNavigator::Step;

// "3 1 ? 2": each page's panel count, "?" for a page whose panels are not known yet.
PanelNavigator navigatorFor(const QString& counts)
{
    const QStringList pages = counts.split(' ', Qt::SkipEmptyParts);
    PanelNavigator navigator;
    // The number of pages has to be set first, because counts for pages outside the comic are
    // ignored.
    navigator.reset(int(pages.size()));
    for (int page = 0; page < pages.size(); ++page) {
        // A "?" page is left untold, while "0" is passed on as a known count. Walking forward,
        // both take one step.
        if (pages[page] != "?")
            navigator.setPanelCount(page, pages[page].toInt());
    }
    return navigator;
}

QString placeText(const PanelNavigator::Place& place)
{
    // LastPanel stands in for an index while the page's count is unknown. It turns into a number
    // once the count arrives: 1:last becomes 1:2 after "k1=3".
    return QString("%1:%2").arg(place.page).arg(place.panel == PanelNavigator::LastPanel ? QString("last")
                                                                                        : QString::number(place.panel));
}

// One action of a script: "n" next, "p" previous, "f" first, "l" last, "e3" enter page 3 at its
// first panel, "E3" at its last, "k2=4" page 2 found to have 4 panels, "r" panels forgotten.
// Returns the place after it, or "-" when the step led nowhere (and nothing moved).
QString act(PanelNavigator& navigator, const QString& action)
{
    // There must be a first character; the caller skips empty parts when it splits the script.
    const QChar kind = action.at(0);
    const QString rest = action.mid(1);
    if (kind == 'e' || kind == 'E') {
        navigator.enterPage(rest.toInt(), kind == 'E' ? Step::Last : Step::First);
        return placeText(navigator.place());
    }
    if (kind == 'k') {
        navigator.setPanelCount(rest.section('=', 0, 0).toInt(), rest.section('=', 1, 1).toInt());
        return placeText(navigator.place());
    }
    if (kind == 'r') {
        navigator.forgetPanels();
        return placeText(navigator.place());
    }
    // Whatever is not n, p or f is taken as l here, so a new letter needs its own branch above.
    const Step step = kind == 'n' ? Step::Next : kind == 'p' ? Step::Previous : kind == 'f' ? Step::First : Step::Last;
    // Both are taken before go, which changes the place they are compared with.
    const PanelNavigator::Place before = navigator.place();
    const std::optional<PanelNavigator::Place> planned = navigator.target(step);
    if (!navigator.go(step)) {
        // A step that leads nowhere leaves the reader where they were.
        return navigator.place() == before && !planned ? QString("-") : QString("moved anyway");
    }
    // Neither sentence can equal an expected place, so a disagreement fails the row and shows its
    // reason in the output.
    return planned && *planned == navigator.place() ? placeText(navigator.place()) : QString("not as planned");
}

} // namespace

class tst_PanelNavigator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void steps_data();
    void steps();
    void emptyComicGoesNowhere();
};

void tst_PanelNavigator::steps_data()
{
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("places");

    QTest::newRow("through a page's panels") << "3 2" << "e0 n n" << "0:0 0:1 0:2";
    QTest::newRow("last panel to the next page's first") << "3 2" << "e0 n n n n" << "0:0 0:1 0:2 1:0 1:1";
    QTest::newRow("first panel back to the last of the page before") << "3 2" << "e1 p p p" << "1:0 0:2 0:1 0:0";
    QTest::newRow("past the last panel of the comic") << "2 2" << "e1 n n" << "1:0 1:1 -";
    QTest::newRow("before the first panel of the comic") << "2 2" << "e0 p" << "0:0 -";
    QTest::newRow("first and last of the page") << "5 2" << "e0 l f n l n" << "0:0 0:4 0:0 0:1 0:4 1:0";
    QTest::newRow("first and last stay on the page") << "1 4 1" << "e1 l l f f" << "1:0 1:3 1:3 1:0 1:0";
    QTest::newRow("a page of one panel is one step") << "2 1 3" << "e0 n n n p p" << "0:0 0:1 1:0 2:0 1:0 0:1";
    QTest::newRow("a page without panels found is one") << "2 0 2" << "e0 n n n" << "0:0 0:1 1:0 2:0";
    QTest::newRow("a page not analysed yet is one panel") << "2 ? 2" << "e0 n n n" << "0:0 0:1 1:0 2:0";
    // Going back from 2:0 enters page 1 at its end, whose index is unknown. Three panels make it
    // index 2, and the next step back gives 1:1.
    QTest::newRow("back onto a page not analysed yet waits for its last")
        << "2 ? 2" << "e2 p k1=3 p" << "2:0 1:last 1:2 1:1";
    QTest::newRow("back onto a page found to have one panel") << "2 ? 2" << "e2 p k1=1 p" << "2:0 1:last 1:0 0:1";
    QTest::newRow("entered at its last panel") << "4 3" << "E1 E0" << "1:2 0:3";
    QTest::newRow("panels found later leave the first panel alone") << "? 2" << "e0 k0=3 n" << "0:0 0:0 0:1";
    // Panel 4 no longer exists when only indexes 0 and 1 are left, so the place drops to 1.
    QTest::newRow("fewer panels found again than stood on") << "5 2" << "e0 l k0=2 p" << "0:0 0:4 0:1 0:0";
    // Forgetting the panels returns to 1:0 and makes page 1 a single step, so n reaches 2:0. The
    // count for page 1 then moves nothing, and page 2, also forgotten, has no next panel.
    QTest::newRow("order changed: panels found again from the first")
        << "3 3 2" << "e1 l r n k1=2 n" << "1:0 1:2 1:0 2:0 2:0 -";
    QTest::newRow("a page outside the comic is not entered") << "2 2" << "e1 e5 e-1" << "1:0 1:0 1:0";
    QTest::newRow("counts for pages outside the comic are ignored") << "2" << "k4=7 e0 n n" << "-1:0 0:0 0:1 -";
}

void tst_PanelNavigator::steps()
{
    QFETCH(QString, counts);
    QFETCH(QString, script);
    QFETCH(QString, places);
    PanelNavigator navigator = navigatorFor(counts);
    QStringList seen;
    for (const QString& action : script.split(' ', Qt::SkipEmptyParts))
        seen << act(navigator, action);
    QCOMPARE(seen.join(' '), places);
}

void tst_PanelNavigator::emptyComicGoesNowhere()
{
    PanelNavigator navigator;
    navigator.reset(0);
    navigator.enterPage(0);
    // Page 0 is already outside a comic of no pages, so entering it leaves the page at -1, the
    // value for being nowhere.
    QCOMPARE(navigator.place().page, -1);
    for (const Step step : {Step::Next, Step::Previous, Step::First, Step::Last}) {
        QVERIFY(!navigator.target(step));
        QVERIFY(!navigator.go(step));
    }
}

QTEST_GUILESS_MAIN(tst_PanelNavigator)
#include "tst_PanelNavigator.moc"
