/*
 * Checks the about window and the data behind it: AboutInfo read from settings with defaults, the
 * texts derived from it, and how AboutBox shows them and answers mouse and keys. The window tests
 * fill the box from one fixed sample and hand it a function that stands in for opening links, so
 * requests can be recorded and a failure can be played. Child widgets are found by object name,
 * which makes those names part of what the tests depend on.
 */
#include "chrome/AboutBox.h"
#include "chrome/AboutInfo.h"
#include "chrome/LinkLabel.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace strivela;

class tst_AboutBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void settingsWithDefaults_data();
    void settingsWithDefaults();
    void credits();
    void texts();
    void linkThatCannotBeOpened();
    void linkLooks();
    void escapeAndOkClose_data();
    void escapeAndOkClose();

private:
    static AboutInfo sample();
    // Null if the box has no child of that name and type. texts() checks both links; the other
    // tests use the pointer directly.
    static LinkLabel* siteLink(const AboutBox& box) { return box.findChild<LinkLabel*>("siteLink"); }
    static LinkLabel* mailLink(const AboutBox& box) { return box.findChild<LinkLabel*>("mailLink"); }
    QTemporaryDir m_config;
};

void tst_AboutBox::initTestCase()
{
    // QSettings takes up the path when an object is created, so this has to run before the first
    // one. It keeps the tests out of the user's own configuration.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
}

AboutInfo tst_AboutBox::sample()
{
    AboutInfo info;
    // The trailing blank has to reach the label unchanged; texts() looks for it.
    info.version = "1.2.3 ";
    info.author = "Автор Программы";
    info.siteUrl = "https://comics.example.org/strivela/";
    info.email = "mail@example.org";
    info.emailName = "Halvik Strivela";
    // The second library has no version, to cover the credits line that leaves it out.
    info.libraries = {{"Qt", "6.4.2", "окна"}, {"ImageMagick (через libvips)", "", "файлы PSD"}};
    return info;
}

void tst_AboutBox::settingsWithDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("siteCaption");
    QTest::addColumn<QString>("mailTarget");
    const QString defaultMail = "mailto:Halvik Strivela <strivela@halvik.example>";
    // An empty key tells the test to store nothing, so all three expected values are defaults. The
    // later rows store one key each and expect the others to stay at their defaults.
    QTest::newRow("nothing stored") << "" << "" << "Halvik Programming" << "strivela.halvik.example" << defaultMail;
    // Two blanks count as not set, so a blank entry cannot leave the author line empty.
    QTest::newRow("blank is the default") << "aboutauthor" << "  " << "Halvik Programming" << "strivela.halvik.example"
                                          << defaultMail;
    QTest::newRow("author") << "aboutauthor" << "Иван" << "Иван" << "strivela.halvik.example" << defaultMail;
    QTest::newRow("site shows its host") << "siteurl" << "http://www.comix.example/x?y=1" << "Halvik Programming"
                                         << "www.comix.example" << defaultMail;
    // A text without a host is shown whole rather than as an empty link.
    QTest::newRow("site without a host") << "siteurl" << "comix" << "Halvik Programming" << "comix" << defaultMail;
    QTest::newRow("e-mail") << "email" << "me@x.example" << "Halvik Programming" << "strivela.halvik.example"
                            << "mailto:Halvik Strivela <me@x.example>";
    QTest::newRow("display name") << "emailname" << "Служба" << "Halvik Programming" << "strivela.halvik.example"
                                  << "mailto:Служба <strivela@halvik.example>";
}

void tst_AboutBox::settingsWithDefaults()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "tst", "about");
    // All rows share one settings file; without clearing it, the author stored by one row would
    // turn up in the next.
    settings.clear();
    if (!key.isEmpty())
        settings.setValue("Strivela/" + key, stored);
    const AboutInfo info = AboutInfo::fromSettings(settings, "Strivela");
    QTEST(info.author, "author");
    QTEST(info.siteCaption(), "siteCaption");
    QTEST(info.mailTarget(), "mailTarget");
}

void tst_AboutBox::credits()
{
    // A missing version takes its blank with it, so the name is followed by a single space. Lines
    // are joined by line feeds, with none after the last.
    QCOMPARE(sample().creditsText(), QString("- Qt 6.4.2 (окна)\n- ImageMagick (через libvips) (файлы PSD)"));
    AboutInfo none;
    QCOMPARE(none.creditsText(), QString());
}

void tst_AboutBox::texts()
{
    AboutBox box(sample(), {});
    QCOMPARE(box.windowTitle(), QString("О программе \"Halvik Strivela\""));
    // Measured before show(), so the size must already be set by the constructor.
    QCOMPARE(box.size(), QSize(455, 318));
    QStringList labels;
    for (QLabel* label : box.findChildren<QLabel*>())
        labels << label->text();
    // Only the presence of each text is checked, not its place. The site appears as its host; the
    // full address is in the tool tip, tested below.
    for (const char* text : {"Версия:", "1.2.3 ", "Автор:", "Автор Программы", "В программе использованы библиотеки:",
                             "E-mail:", "comics.example.org", "mail@example.org"})
        QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
    // "Cайт:" begins with the Latin C.
    QVERIFY(labels.contains(QString("C") + QString::fromUtf8("айт:")));
    auto* credits = box.findChild<QPlainTextEdit*>("Text1");
    QVERIFY(credits && credits->isReadOnly());
    QCOMPARE(credits->toPlainText(), sample().creditsText());
    QVERIFY(siteLink(box) && mailLink(box));
    QCOMPARE(siteLink(box)->text(), QString("comics.example.org"));
    QCOMPARE(siteLink(box)->toolTip(), QString("https://comics.example.org/strivela/"));
    QCOMPARE(mailLink(box)->text(), QString("mail@example.org"));
    QCOMPARE(mailLink(box)->toolTip(), QString("mailto:Halvik Strivela <mail@example.org>"));
    QCOMPARE(box.findChild<QPushButton*>("Command2")->text(), QString("Ok"));
}

void tst_AboutBox::linkThatCannotBeOpened()
{
    QList<QUrl> asked;
    // Answering false plays a system that cannot open the link.
    AboutBox box(sample(), [&asked](const QUrl& url) {
        asked << url;
        return false;
    });
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The mail link gets press and release separately and the site link a complete click; each
    // pair must lead to exactly one request, which gives the 2 below.
    QTest::mousePress(mailLink(box), Qt::LeftButton);
    QTest::mouseRelease(mailLink(box), Qt::LeftButton);
    QTest::mouseClick(siteLink(box), Qt::LeftButton);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(0).scheme(), QString("mailto"));
    QCOMPARE(asked.at(1), QUrl("https://comics.example.org/strivela/"));
    QVERIFY(box.isVisible());
    // Nothing else came up: no message about the failure.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(w == &box || !w->isVisible());
}

void tst_AboutBox::linkLooks()
{
    AboutBox box(sample(), [](const QUrl&) { return true; });
    LinkLabel* site = siteLink(box);
    LinkLabel* mail = mailLink(box);
    // Reads the colour from the label's palette, so the checks hold only while the links are
    // coloured that way.
    const auto colour = [](LinkLabel* l) { return l->palette().color(QPalette::WindowText); };
    QCOMPARE(colour(site), QColor(Qt::blue));

    // The enter event is built by hand, so the test depends neither on the real pointer nor on a
    // visible window.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(site, &enter);
    QCOMPARE(colour(site), QColor(Qt::red));
    QVERIFY(site->font().underline());
    // The site link gets no leave event. Entering the mail link must by itself put the site link
    // back to blue without underline, so at most one link looks active.
    QApplication::sendEvent(mail, &enter);
    QCOMPARE(colour(mail), QColor(Qt::red));
    QCOMPARE(colour(site), QColor(Qt::blue));
    QVERIFY(!site->font().underline());

    QTest::mousePress(mail, Qt::LeftButton);
    QCOMPARE(colour(mail), box.palette().color(QPalette::Highlight));
    // Releasing returns the link to its resting look, although it has received no leave event.
    QTest::mouseRelease(mail, Qt::LeftButton);
    QCOMPARE(colour(mail), QColor(Qt::blue));
    QVERIFY(!mail->font().underline());
}

void tst_AboutBox::escapeAndOkClose_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Esc") << true;
    QTest::newRow("Ok") << false;
}

void tst_AboutBox::escapeAndOkClose()
{
    QFETCH(bool, escape);
    AboutBox box(sample(), {});
    // A box that was never shown is not visible either, so without this the final check would pass
    // with nothing closed.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Escape goes to a link inside the box, not to the box itself, so the key has to find its way
    // from the child to the window.
    if (escape)
        QTest::keyClick(siteLink(box), Qt::Key_Escape);
    else
        QTest::mouseClick(box.findChild<QPushButton*>("Command2"), Qt::LeftButton);
    QVERIFY(!box.isVisible());
}

// Creates a QApplication, which widgets need before the first of them is built.
QTEST_MAIN(tst_AboutBox)
#include "tst_AboutBox.moc"
