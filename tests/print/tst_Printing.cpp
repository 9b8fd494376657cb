/*
 * Tests printing one page picture, from the arithmetic up to the dialogs. The first table slots
 * check pure functions for the preview's shape, the picture's size and place, and the number of
 * copies. The next ones print to PDF, so they need no real printer, and look at the page count,
 * the printed size and the error given back. The last ones drive the print dialog and the page
 * setup through their child widgets, which are found by object name, so renaming a widget breaks
 * them.
 */
#include "print/PagePrinter.h"
#include "print/PreviewBox.h"
#include "print/PrintDialog.h"
#include "print/PrintMath.h"

#include "support/PdfPages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

class TestPrinting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void previewBoxFollowsTheSheet_data();
    void previewBoxFollowsTheSheet();
    void pictureFillsTheAreaCentred_data();
    void pictureFillsTheAreaCentred();
    void copiesFromText_data();
    void copiesFromText();
    void threeCopiesGiveThreeSheets();
    void pictureIsPrintedCentredAtFullPrintableSize();
    void copiesFieldAndSpinStayTogether();
    void dialogOffersPdfAndDrawsTheSheetsShape();
    void okOnPdfAsksForTheFile();
    void pageSetupOffersPaperAndOrientationOnly();
};

// The longer side of the sheet takes the full 5295 and the other follows in proportion: 2100 /
// 2970 x 5295 is 3743.9, rounded to 3744. Only the ratio counts, which is why the letter row can
// be in inches while A4 is in tenths of a millimetre.
void TestPrinting::previewBoxFollowsTheSheet_data()
{
    QTest::addColumn<QSizeF>("sheet");
    QTest::addColumn<QSize>("box");
    QTest::newRow("portrait A4") << QSizeF(2100, 2970) << QSize(3744, 5295);
    QTest::newRow("landscape A4") << QSizeF(2970, 2100) << QSize(5295, 3744);
    QTest::newRow("square") << QSizeF(500, 500) << QSize(5295, 5295);
    QTest::newRow("letter portrait") << QSizeF(8.5, 11) << QSize(4092, 5295);
    // A sheet with no size has no ratio, and the box falls back to a square.
    QTest::newRow("no sheet") << QSizeF(0, 0) << QSize(5295, 5295);
}

void TestPrinting::previewBoxFollowsTheSheet()
{
    QFETCH(QSizeF, sheet);
    QFETCH(QSize, box);
    QCOMPARE(PrintMath::previewBox(sheet, 5295), box);
}

// The picture is scaled by the smaller of the two ratios and the space left over is halved. For
// 2000 x 1000 on 4800 x 6600 the ratios are 2.4 and 6.6, so it becomes 4800 x 2400 and starts at
// (6600 - 2400) / 2 = 2100 from the top.
void TestPrinting::pictureFillsTheAreaCentred_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("origin");
    // Portrait sheet of 4800 x 6600 printer pixels.
    QTest::newRow("wide page on portrait") << QSize(2000, 1000) << QSize(4800, 6600) << QSize(4800, 2400)
                                           << QPoint(0, 2100);
    QTest::newRow("tall page on portrait") << QSize(1000, 3000) << QSize(4800, 6600) << QSize(2200, 6600)
                                           << QPoint(1300, 0);
    // Landscape sheet.
    QTest::newRow("wide page on landscape") << QSize(3000, 1000) << QSize(6600, 4800) << QSize(6600, 2200)
                                            << QPoint(0, 1300);
    QTest::newRow("tall page on landscape") << QSize(1200, 1800) << QSize(6600, 4800) << QSize(3200, 4800)
                                            << QPoint(1700, 0);
    QTest::newRow("same proportions") << QSize(480, 660) << QSize(4800, 6600) << QSize(4800, 6600) << QPoint(0, 0);
    // A small picture is enlarged as well: 3 x 2 grows a hundredfold to 300 x 200.
    QTest::newRow("tiny page grows") << QSize(3, 2) << QSize(300, 300) << QSize(300, 200) << QPoint(0, 50);
    // Scaling by width gives a height of 353.5 and scaling by height a width of 249.65; the result
    // must still fill the area without going past it.
    QTest::newRow("preview rounds") << QSize(1000, 1414) << QSize(250, 353) << QSize(250, 353)
                                    << QPoint(0, 0);
}

void TestPrinting::pictureFillsTheAreaCentred()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, area);
    QFETCH(QSize, size);
    QFETCH(QPoint, origin);
    const QSize fitted = PrintMath::fitPicture(picture, area);
    QCOMPARE(fitted, size);
    // The origin is worked out from the size just computed, the way the two functions are meant to
    // be chained.
    QCOMPARE(PrintMath::centredOrigin(fitted, area), origin);
}

void TestPrinting::copiesFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("copies");
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("largest") << "99" << 99;
    QTest::newRow("hundred") << "100" << 99;
    QTest::newRow("zero") << "0" << 1;
    QTest::newRow("negative") << "-5" << 1;
    QTest::newRow("letter") << "a" << 1;
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("leading number") << "7x" << 7;
    QTest::newRow("leading blank") << " 3" << 3;
    QTest::newRow("half to even down") << "2.5" << 2;
    QTest::newRow("half to even up") << "3.5" << 4;
    QTest::newRow("small fraction") << ".4" << 1;
    QTest::newRow("fraction up") << "4.6" << 5;
}

void TestPrinting::copiesFromText()
{
    QFETCH(QString, text);
    QFETCH(int, copies);
    QCOMPARE(PrintMath::copiesFromText(text), copies);
}

// One copy is one page of the PDF. Running both 1 and 3 shows that the page count follows the
// argument.
void TestPrinting::threeCopiesGiveThreeSheets()
{
    QTemporaryDir folder;
    QImage page(300, 450, QImage::Format_RGB32);
    page.fill(Qt::darkBlue);
    for (int copies : {1, 3}) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString file = folder.filePath(QStringLiteral("copies%1.pdf").arg(copies));
        printer.setOutputFileName(file);
        // The result is an optional error, so an empty one means the page was printed.
        QVERIFY(!PagePrinter::print(printer, page, copies));
        QCOMPARE(fixtures::pdfPageCount(file), copies);
    }
}

void TestPrinting::pictureIsPrintedCentredAtFullPrintableSize()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Landscape);
    const QSize area = printer.pageRect(QPrinter::DevicePixel).size().toSize();
    // The check that follows means something only if the orientation has really turned the
    // printable area.
    QVERIFY(area.width() > area.height());
    // A tall page on a landscape sheet fills its height.
    QCOMPARE(PagePrinter::printSize(printer, QSize(100, 200)).height(), area.height());
    printer.setPageOrientation(QPageLayout::Portrait);
    const QSize portrait = printer.pageRect(QPrinter::DevicePixel).size().toSize();
    // A picture four times as wide as high is bound by the width of an upright sheet.
    QCOMPARE(PagePrinter::printSize(printer, QSize(400, 100)).width(), portrait.width());

    // The folder does not exist, so the file cannot be opened, and printing has to report that
    // with a text that can be shown.
    QPrinter nowhere(QPrinter::HighResolution);
    nowhere.setOutputFormat(QPrinter::PdfFormat);
    nowhere.setOutputFileName(QStringLiteral("/nonexistent-folder/x.pdf"));
    QImage page(10, 10, QImage::Format_RGB32);
    page.fill(Qt::red);
    const std::optional<Error> failure = PagePrinter::print(nowhere, page, 1);
    // Has to come before the description is read, since an empty optional must not be
    // dereferenced.
    QVERIFY(failure);
    QVERIFY(!failure->description.isEmpty());
}

// Types into the text field, reads the number of copies after each step, and lastly steps the spin
// box to see the field follow.
void TestPrinting::copiesFieldAndSpinStayTogether()
{
    QPrinter printer(QPrinter::HighResolution);
    QImage page(100, 150, QImage::Format_RGB32);
    page.fill(Qt::gray);
    PrintDialog dialog(printer, page);
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("copies"));
    auto* spin = dialog.findChild<QSpinBox*>(QStringLiteral("copiesSpin"));
    QVERIFY(edit && spin);
    QCOMPARE(edit->text(), QStringLiteral("1"));
    QCOMPARE(edit->maxLength(), 2);
    QCOMPARE(spin->minimum(), 1);
    QCOMPARE(spin->maximum(), 99);

    // Selecting everything makes the next key replace the text; with two characters already there,
    // the length limit would refuse more.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("123"));
    // The third digit is dropped by the limit of two characters.
    QCOMPARE(edit->text(), QStringLiteral("12"));
    QCOMPARE(dialog.copies(), 12);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("0"));
    QCOMPARE(dialog.copies(), 1);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("5"));
    QCOMPARE(dialog.copies(), 5);
    // Leaves the field empty, which counts as one copy.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(dialog.copies(), 1);
    QTest::keyClicks(edit, QStringLiteral("q"));
    QCOMPARE(dialog.copies(), 1);

    // The step starts from the spin box's own value. Reaching 2 shows that it had followed the
    // text down to 1; had it stayed at 5, this would give 6.
    spin->stepUp();
    QCOMPARE(dialog.copies(), 2);
    QCOMPARE(edit->text(), QStringLiteral("2"));
}

void TestPrinting::dialogOffersPdfAndDrawsTheSheetsShape()
{
    QPrinter printer(QPrinter::HighResolution);
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    PrintDialog dialog(printer, wide);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Печать"));
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    QVERIFY(printers);
    QCOMPARE(printers->itemText(printers->count() - 1), PrintDialog::pdfEntryText());
    // With the PDF entry alone in the list, no printer is installed and the dialog must have
    // chosen PDF by itself. On a machine with printers the initial choice depends on the machine,
    // so it is not checked.
    if (printers->count() == 1) {
        QCOMPARE(printers->currentIndex(), 0);
        QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
        QVERIFY(!dialog.findChild<QLabel*>(QStringLiteral("printerType"))->text().isEmpty());
    }
    auto* preview = dialog.findChild<PreviewBox*>(QStringLiteral("preview"));
    QVERIFY(preview);

    // The orientation is changed on the printer behind the dialog's back, so the preview has to be
    // refreshed by hand.
    printer.setPageOrientation(QPageLayout::Portrait);
    dialog.Prev();
    const QSize tall = preview->size();
    QVERIFY(tall.height() > tall.width());
    // The wide page fills the width of the sheet.
    QCOMPARE(preview->pictureSize().width(), tall.width());

    printer.setPageOrientation(QPageLayout::Landscape);
    dialog.Prev();
    const QSize broad = preview->size();
    QVERIFY(broad.width() > broad.height());
    // The longer side keeps its length when the sheet is turned.
    QCOMPARE(broad.width(), tall.height());
}

void TestPrinting::okOnPdfAsksForTheFile()
{
    QPrinter printer(QPrinter::HighResolution);
    QImage page(100, 150, QImage::Format_RGB32);
    page.fill(Qt::gray);
    PrintDialog dialog(printer, page);
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    QVERIFY(printers);
    // The PDF entry comes last, so this picks it whatever printers the machine has.
    printers->setCurrentIndex(printers->count() - 1);
    int asked = 0;
    QString answer;
    // Stands in for the file dialog, which would block the test. It captures by reference, so the
    // name set further down is what the second call returns.
    dialog.setPdfFileAsker([&](QWidget*) {
        ++asked;
        return answer;
    });
    dialog.show();
    // Giving up on the file name leaves the window open.
    dialog.accept();
    QCOMPARE(asked, 1);
    QVERIFY(dialog.isVisible());
    answer = QStringLiteral("/tmp/out.pdf");
    dialog.accept();
    QCOMPARE(asked, 2);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(printer.outputFileName(), answer);
}

void TestPrinting::pageSetupOffersPaperAndOrientationOnly()
{
    QPrinter printer(QPrinter::HighResolution);
    // With PDF output Qt shows its own page setup widgets, whose object names are looked up below.
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPageSetupDialog setup(&printer);
    PrintDialog::configurePageSetup(setup);
    const QStringList margins = {"topMargin", "bottomMargin", "leftMargin", "rightMargin"};
    for (const QString& name : margins) {
        auto* field = setup.findChild<QWidget*>(name);
        // A missing field fails here by name; the next check would dereference a null pointer.
        QVERIFY2(field, qPrintable(name));
        QVERIFY2(!field->isEnabled(), qPrintable(name));
    }
    for (const char* name : {"pageSizeCombo", "portrait", "landscape"}) {
        auto* control = setup.findChild<QWidget*>(name);
        QVERIFY2(control && control->isEnabled(), name);
    }
}

// Widgets need a full application object, which this macro creates.
QTEST_MAIN(TestPrinting)
#include "tst_Printing.moc"
