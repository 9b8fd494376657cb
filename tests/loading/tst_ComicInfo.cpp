/*
 * Feeds XML texts, and then archives holding them, to ComicInfo and checks the fields and the
 * caption that come out. Good documents go through a table whose test compares all six fields,
 * while bad ones must give an empty result even when usable values stand before the fault. The
 * size cap is tried both on bytes in memory and on an archive member. The caption tests set the
 * fields directly, so they do not depend on the parser.
 */
#include "loading/ComicInfo.h"

#include "support/ArchiveFixtures.h"

#include <QElapsedTimer>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

namespace {

// Wraps a body in a complete document. The doctype goes between the XML declaration and the root,
// the place where XML allows it; left empty, it adds nothing.
QByteArray document(const QByteArray& body, const QByteArray& doctype = {})
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + doctype
        + "<ComicInfo xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
        + body + "\n</ComicInfo>\n";
}

using Pages = QVector<int>;

} // namespace

class tst_ComicInfo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void hostileDocuments_data();
    void hostileDocuments();
    void sizeCap();
    void caption_data();
    void caption();
    void fromArchive();
    void fromRealComic();
};

void tst_ComicInfo::parse_data()
{
    // The columns after xml stand for the fields in the order parse() fetches them. A row names
    // all of them, so it also shows which fields must stay empty.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("series");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("manga");
    QTest::addColumn<Pages>("covers");
    QTest::addColumn<Pages>("doubles");

    QTest::newRow("as a tagger writes it")
        << document("<Title>The Beginning</Title><Series>Captain Science</Series><Number>1</Number>"
                    "<Count>7</Count><Manga>No</Manga><Pages>"
                    "<Page Image=\"0\" ImageSize=\"4542\" Type=\"FrontCover\" ImageWidth=\"114\"/>"
                    "<Page Image=\"1\" DoublePage=\"True\"/><Page Image=\"2\"/></Pages>")
        << "Captain Science" << "1" << "The Beginning" << false << Pages{0} << Pages{1};
    QTest::newRow("right to left") << document("<Manga>YesAndRightToLeft</Manga>") << "" << "" << "" << true << Pages{}
                                   << Pages{};
    QTest::newRow("right to left, any case and blanks")
        << document("<Manga>\n  yesandrighttoleft </Manga>") << "" << "" << "" << true << Pages{} << Pages{};
    QTest::newRow("manga read left to right") << document("<Manga>Yes</Manga>") << "" << "" << "" << false << Pages{}
                                              << Pages{};
    QTest::newRow("unknown manga value") << document("<Manga>Unknown</Manga>") << "" << "" << "" << false << Pages{}
                                         << Pages{};
    // The cover numbers come as 7, 0, 7 and must leave sorted and without the repeat, as 0, 7. For
    // double pages both "true" and "1" count, while "False" and "0" do not, so 9, 4, 5, 6 becomes
    // 4, 9.
    QTest::newRow("page hints in any order, once each")
        << document("<Pages><Page Image=\"7\" Type=\"FrontCover\"/><Page Image=\"0\" Type=\"FrontCover\"/>"
                    "<Page Image=\"7\" Type=\"FrontCover\"/><Page Image=\"9\" DoublePage=\"true\"/>"
                    "<Page Image=\"4\" DoublePage=\"1\"/><Page Image=\"5\" DoublePage=\"False\"/>"
                    "<Page Image=\"6\" DoublePage=\"0\"/></Pages>")
        << "" << "" << "" << false << Pages{0, 7} << Pages{4, 9};
    // Type is read as a list of words parted by blanks, here two of them. BackCover and InnerCover
    // also end in Cover, so only a whole word may match.
    QTest::newRow("a type list naming the front cover")
        << document("<Pages><Page Image=\"2\" Type=\"Story  FrontCover\"/><Page Image=\"3\" Type=\"BackCover\"/>"
                    "<Page Image=\"4\" Type=\"InnerCover\"/></Pages>")
        << "" << "" << "" << false << Pages{2} << Pages{};
    // Four of the five pages are dropped: one has no number, one is negative, one is not a number,
    // and 99999999999 is beyond the 2147483647 an int can hold. Blanks around a number do no harm,
    // so " 3 " gives 3.
    QTest::newRow("pages without a usable number")
        << document("<Pages><Page Type=\"FrontCover\"/><Page Image=\"-1\" Type=\"FrontCover\"/>"
                    "<Page Image=\"x\" DoublePage=\"True\"/><Page Image=\"99999999999\" DoublePage=\"True\"/>"
                    "<Page Image=\" 3 \" Type=\"FrontCover\"/></Pages>")
        << "" << "" << "" << false << Pages{3} << Pages{};
    // A run of blanks or line breaks inside a text becomes one space, and those at its ends go.
    // The number is kept as text, so 001 does not lose its zeros.
    QTest::newRow("texts cleaned of line breaks and blanks")
        << document("<Series>\n  Long\tSeries  </Series><Number> 001 </Number><Title>Part\r\nOne</Title>")
        << "Long Series" << "001" << "Part One" << false << Pages{} << Pages{};
    // The two references are one hexadecimal and one decimal: 0x410 is 1040, the letter just
    // before 1041.
    QTest::newRow("XML's own entities and character references")
        << document("<Series>Tom &amp; Jerry &#x410;&#1041;</Series>") << "Tom & Jerry АБ" << "" << "" << false
        << Pages{} << Pages{};
    QTest::newRow("CDATA and comments") << document("<Title><![CDATA[<Hi>]]><!-- no --></Title>") << "" << ""
                                        << "<Hi>" << false << Pages{} << Pages{};
    // Reading must go on after the nested element closes: "Good" and " day" are joined, and only
    // "bad" is lost.
    QTest::newRow("elements nested in a field are left out")
        << document("<Title>Good<b>bad</b> day</Title>") << "" << "" << "Good day" << false << Pages{} << Pages{};
    QTest::newRow("element names in another letter case")
        << document("<series>S</series><TITLE>T</TITLE><pages><page Image=\"1\" Type=\"FrontCover\"/></pages>")
        << "S" << "" << "T" << false << Pages{1} << Pages{};
    // The prefix is ignored, for the root as well as for the fields in it.
    QTest::newRow("names with a namespace prefix")
        << QByteArray("<ci:ComicInfo xmlns:ci=\"urn:x\"><ci:Series>S</ci:Series></ci:ComicInfo>") << "S" << ""
        << "" << false << Pages{} << Pages{};
    // Code that called itself once per level could run out of stack on 50000 of them. The Series
    // that follows shows that skipping stops at the right end tag and not earlier or later.
    QTest::newRow("deeply nested unknown element")
        << document("<Notes>" + QByteArray("<a>").repeated(50000) + QByteArray("</a>").repeated(50000)
                    + "</Notes><Series>After</Series>")
        << "After" << "" << "" << false << Pages{} << Pages{};
    // The bytes are U+202E and U+2066 in UTF-8. The literal is split before "def" because a hex
    // escape takes in all hex digits that follow, and d, e and f are such digits; g is not, so the
    // second escape needs no split.
    QTest::newRow("bidirectional overrides removed")
        << document("<Title>abc\xE2\x80\xAE" "def\xE2\x81\xA6g</Title>") << "" << "" << "abcdefg" << false << Pages{}
        << Pages{};
    // The limit counts the ellipsis too: MaxTextLength - 1 letters are kept and the ellipsis takes
    // the last place.
    QTest::newRow("a very long title is cut")
        << document("<Title>" + QByteArray(5000, 'x') + "</Title>") << "" << ""
        << QString(ComicInfo::MaxTextLength - 1, 'x') + QChar(0x2026) << false << Pages{} << Pages{};
    QTest::newRow("empty ComicInfo") << QByteArray("<ComicInfo/>") << "" << "" << "" << false << Pages{} << Pages{};
    // UTF-16 with its byte order mark, as some Windows taggers save it.
    const QString utf16Text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?><ComicInfo><Series>Ёж</Series></ComicInfo>");
    // FF FE marks little-endian text. utf16() hands out the units in the machine's own byte order,
    // so mark and text agree on a little-endian machine. The length below is in bytes, two for
    // each unit.
    QByteArray utf16("\xFF\xFE", 2);
    utf16 += QByteArray(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    QTest::newRow("UTF-16 with a byte order mark") << utf16 << "Ёж" << "" << "" << false << Pages{} << Pages{};
}

void tst_ComicInfo::parse()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, series);
    QFETCH(QString, number);
    QFETCH(QString, title);
    QFETCH(bool, manga);
    QFETCH(Pages, covers);
    QFETCH(Pages, doubles);
    const ComicInfo info = ComicInfo::parse(xml);
    QCOMPARE(info.series, series);
    QCOMPARE(info.number, number);
    QCOMPARE(info.title, title);
    QCOMPARE(info.mangaRightToLeft, manga);
    QCOMPARE(info.frontCovers, covers);
    QCOMPARE(info.doublePages, doubles);
}

// Each of these gives an empty ComicInfo, at once, and never a value taken from elsewhere.
void tst_ComicInfo::hostileDocuments_data()
{
    // There is only an input column, as the expected result is the same for all rows.
    QTest::addColumn<QByteArray>("xml");
    // Both values would be accepted in a good document, so one that slipped through from a refused
    // document would show in isEmpty().
    const QByteArray body = "<Series>S</Series><Manga>YesAndRightToLeft</Manga>";
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("not XML") << QByteArray("PK\x03\x04 this is a zip, or so it says");
    QTest::newRow("plain text") << QByteArray("Series: S");
    QTest::newRow("another root") << QByteArray("<ComicBookInfo>" + body + "</ComicBookInfo>");
    QTest::newRow("root nested in another") << QByteArray("<x><ComicInfo>" + body + "</ComicInfo></x>");
    // The first 60 bytes are the 39 of the declaration line and 21 of the root's start tag, so the
    // text ends before the root is even open.
    QTest::newRow("cut short") << document(body).left(60);
    // Series is complete before the cut, yet it must not survive: an error found later empties
    // what was already read.
    QTest::newRow("cut inside the pages") << QByteArray("<ComicInfo><Series>S</Series><Pages><Page Image=\"0\" Ty");
    // The first root is whole and closed, so the error turns up only after all its values were
    // read.
    QTest::newRow("a second root") << document(body) + "<ComicInfo/>";
    QTest::newRow("unclosed element") << QByteArray("<ComicInfo><Series>S</ComicInfo>");
    QTest::newRow("undeclared entity") << document("<Series>&evil;</Series>");
    // Nothing is declared or fetched here and the body is good: the presence of a document type is
    // enough to refuse the document.
    QTest::newRow("a DTD alone") << document(body, "<!DOCTYPE ComicInfo>");
    QTest::newRow("internal entity") << document("<Series>&x;</Series>", "<!DOCTYPE ComicInfo [<!ENTITY x \"S\">]>");
    QTest::newRow("external entity")
        << document("<Series>&x;</Series>", "<!DOCTYPE ComicInfo [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>");
    QTest::newRow("external DTD") << document(body, "<!DOCTYPE ComicInfo SYSTEM \"http://example.invalid/c.dtd\">");
    // Each level names the one below it ten times, so l1 stands for 10 copies of "ha" and l9 for
    // 10 to the power of 9, about two billion characters from a document of a few hundred bytes.
    QByteArray laughs = "<!DOCTYPE ComicInfo [<!ENTITY l0 \"ha\">";
    for (int i = 1; i < 10; ++i)
        laughs += QByteArray("<!ENTITY l%1 \"").replace("%1", QByteArray::number(i))
            + QByteArray("&l%1;").replace("%1", QByteArray::number(i - 1)).repeated(10) + "\">";
    laughs += "]>";
    QTest::newRow("entity expansion bomb") << document("<Series>&l9;</Series>", laughs);
    QTest::newRow("processing instruction only") << QByteArray("<?xml version=\"1.0\"?>");
    QTest::newRow("control character") << document(QByteArray("<Series>a\x01b</Series>"));
}

void tst_ComicInfo::hostileDocuments()
{
    QFETCH(QByteArray, xml);
    const ComicInfo info = ComicInfo::parse(xml);
    QVERIFY(info.isEmpty());
    QCOMPARE(info.caption(), QString());
}

// The cap is checked on the bytes before any parsing: a document one byte over it is refused
// even when it is good XML, and 100 MB are refused as quickly as that.
void tst_ComicInfo::sizeCap()
{
    const QByteArray good = document("<Series>S</Series>");
    // Fills the document up to exactly MaxFileSize. XML allows blanks after the root, so the
    // padded text is still good, and only the one extra blank below turns it into a refused one.
    const QByteArray padding(int(ComicInfo::MaxFileSize - good.size()), ' ');
    QCOMPARE(ComicInfo::parse(good + padding).series, QString("S"));
    QVERIFY(ComicInfo::parse(good + padding + ' ').isEmpty());
    const QByteArray huge = good + QByteArray(100 * 1024 * 1024, ' ');
    QVERIFY(ComicInfo::parse(huge).isEmpty());
}

void tst_ComicInfo::caption_data()
{
    QTest::addColumn<QString>("series");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::newRow("all three") << "Captain Science" << "1" << "The Beginning" << "Captain Science #1 — The Beginning";
    QTest::newRow("series and number") << "Captain Science" << "001" << "" << "Captain Science #001";
    QTest::newRow("series and title") << "Captain Science" << "" << "The Beginning" << "Captain Science — The Beginning";
    QTest::newRow("series alone") << "Captain Science" << "" << "" << "Captain Science";
    QTest::newRow("title alone") << "" << "" << "The Beginning" << "The Beginning";
    // A number means something only beside a series, so without one it is dropped and the title
    // stands alone.
    QTest::newRow("number without series") << "" << "7" << "The Beginning" << "The Beginning";
    QTest::newRow("number alone") << "" << "7" << "" << "";
    // The comparison ignores letter case: AKIRA adds nothing to Akira, so the dash and the title
    // are left out.
    QTest::newRow("title repeating the series") << "Akira" << "3" << "AKIRA" << "Akira #3";
    QTest::newRow("nothing") << "" << "" << "" << "";
}

void tst_ComicInfo::caption()
{
    QFETCH(QString, series);
    QFETCH(QString, number);
    QFETCH(QString, title);
    QFETCH(QString, caption);
    ComicInfo info;
    info.series = series;
    info.number = number;
    info.title = title;
    QCOMPARE(info.caption(), caption);
}

void tst_ComicInfo::fromArchive()
{
    QTemporaryDir tmp;
    const QString cbz = tmp.filePath("comic.cbz");
    // writeZip returns an error text, and an empty one means success. The member is named in small
    // letters, so it must be found whatever the letter case.
    QCOMPARE(fixtures::writeZip(cbz, {fixtures::file("p1.jpg"),
                                      fixtures::file("comicinfo.xml", document("<Series>Zip</Series><Number>2</Number>"
                                                                               "<Manga>YesAndRightToLeft</Manga>"))}),
             QString());
    const ComicInfo info = ComicInfo::fromArchive(cbz);
    QCOMPARE(info.caption(), QString("Zip #2"));
    QVERIFY(info.mangaRightToLeft);
    // A ComicInfo.xml over the cap, 100 MB of blanks around a good document, is not read.
    const QString huge = tmp.filePath("huge.cbz");
    QCOMPARE(fixtures::writeZip(huge, {fixtures::file("ComicInfo.xml", document("<Series>Big</Series>")
                                                                           + QByteArray(100 * 1024 * 1024, ' '))}),
             QString());
    QVERIFY(ComicInfo::fromArchive(huge).isEmpty());
    // An archive that is not there gives an empty result, just like one without usable data.
    QVERIFY(ComicInfo::fromArchive(tmp.filePath("missing.cbz")).isEmpty());
}

void tst_ComicInfo::fromRealComic()
{
    REQUIRE_REAL_FIXTURES();
    const ComicInfo info = ComicInfo::fromArchive(fixtures::realFixture("comics/Captain_Science_001.cbz"));
    // The semicolon belongs to the title; the caption itself adds only the number sign and the
    // dash.
    QCOMPARE(info.caption(), QString("Captain Science #1 — The Beginning; The End"));
    QCOMPARE(info.frontCovers, Pages{0});
    QVERIFY(!info.mangaRightToLeft);
}

QTEST_GUILESS_MAIN(tst_ComicInfo)
#include "tst_ComicInfo.moc"
