/*
 * Builds the print window and keeps the caller's QPrinter in step with it. A choice in the printer
 * list goes to selectPrinter, which writes the output format and name into the printer at once and
 * ends in Prev, which fits the preview to the new printable area; an accepted page setup ends
 * there too. These changes stay even if the window is cancelled. The copy count is not written to
 * the printer: the caller reads it through copies().
 */
#include "print/PrintDialog.h"

#include "print/PreviewBox.h"
#include "print/PrintMath.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QGroupBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace strivela {

namespace {

// Sizes in pixels at 96 dpi (15 twips a pixel): the preview frame and the box's longer side.
constexpr QSize kPreviewFrame(360, 371);
constexpr int kPreviewLongSide = 353;
// Lowers the preview from the exact centre to clear the frame's caption. A sheet 353 high in the
// 371 high frame leaves 18 over, so it stands at 9 + 5 = 14 and ends at 367, still inside.
constexpr int kCaptionRoom = 5;

QString defaultPdfFile(QWidget* parent)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Печать в файл"), QStringLiteral("page.pdf"),
                                        QStringLiteral("Документ PDF (*.pdf)"));
}

} // namespace

// The printer is held by reference and must outlive the window. buildLayout has to run before
// PrintInit, which fills the widgets made there.
PrintDialog::PrintDialog(QPrinter& printer, const QImage& page, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_printer(printer)
    , m_page(page)
    , m_askPdfFile(defaultPdfFile)
{
    setWindowTitle(QStringLiteral("Печать"));
    setModal(true);
    buildLayout();
    PrintInit();
}

PrintDialog::~PrintDialog() = default;

QString PrintDialog::pdfEntryText()
{
    return QStringLiteral("Печать в файл PDF");
}

void PrintDialog::buildLayout()
{
    auto* layout = new QHBoxLayout(this);

    auto* previewFrame = new QGroupBox(QStringLiteral("Предварительный просмотр"), this);
    previewFrame->setFixedSize(kPreviewFrame);
    // The preview is in no layout: Prev sizes and moves it by hand, counting on the frame's fixed
    // size.
    m_preview = new PreviewBox(previewFrame);
    m_preview->setObjectName(QStringLiteral("preview"));
    layout->addWidget(previewFrame);

    auto* right = new QVBoxLayout;
    auto* printerFrame = new QGroupBox(QStringLiteral("Принтер"), this);
    auto* grid = new QGridLayout(printerFrame);
    m_printers = new QComboBox(printerFrame);
    m_printers->setObjectName(QStringLiteral("printers"));
    m_type = new QLabel(printerFrame);
    m_type->setObjectName(QStringLiteral("printerType"));
    m_place = new QLabel(printerFrame);
    auto* setup = new QPushButton(QStringLiteral("Настройки страницы"), printerFrame);
    grid->addWidget(new QLabel(QStringLiteral("Имя:"), printerFrame), 0, 0);
    grid->addWidget(m_printers, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Тип:"), printerFrame), 1, 0);
    grid->addWidget(m_type, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Место:"), printerFrame), 2, 0);
    grid->addWidget(m_place, 2, 1);
    grid->addWidget(setup, 3, 1, Qt::AlignRight);
    right->addWidget(printerFrame);

    auto* copiesFrame = new QGroupBox(QStringLiteral("Копии"), this);
    auto* copiesRow = new QHBoxLayout(copiesFrame);
    copiesRow->addWidget(new QLabel(QStringLiteral("Число копий:"), copiesFrame));
    m_copiesEdit = new QLineEdit(QStringLiteral("1"), copiesFrame);
    m_copiesEdit->setObjectName(QStringLiteral("copies"));
    m_copiesEdit->setMaxLength(2);
    m_copiesEdit->setAlignment(Qt::AlignCenter);
    m_copiesEdit->setFixedWidth(40);
    m_copiesSpin = new QSpinBox(copiesFrame);
    m_copiesSpin->setObjectName(QStringLiteral("copiesSpin"));
    m_copiesSpin->setRange(PrintMath::kMinCopies, PrintMath::kMaxCopies);
    m_copiesSpin->setValue(1);
    copiesRow->addWidget(m_copiesEdit);
    copiesRow->addWidget(m_copiesSpin);
    copiesRow->addStretch(1);
    right->addWidget(copiesFrame);
    right->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    ok->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    layout->addLayout(right, 1);

    connect(m_printers, qOverload<int>(&QComboBox::currentIndexChanged), this, &PrintDialog::selectPrinter);
    connect(setup, &QPushButton::clicked, this, &PrintDialog::showPageSetup);
    // textEdited is emitted for the user's typing but not for setText, so a number the spin box
    // writes into the field does not come back to copiesTyped.
    connect(m_copiesEdit, &QLineEdit::textEdited, this, &PrintDialog::copiesTyped);
    connect(m_copiesSpin, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int value) { m_copiesEdit->setText(QString::number(value)); });
    connect(ok, &QPushButton::clicked, this, &PrintDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &PrintDialog::reject);
    setFixedSize(680, 385);
}

void PrintDialog::PrintInit()
{
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    // The printer chosen earlier in this run, else the system's default, else the first entry.
    const QString current = m_printer.outputFormat() == QPrinter::PdfFormat ? QString() : m_printer.printerName();
    int selected = -1;
    // The first item added to an empty combo box becomes current and would signal it, pointing the
    // printer at that entry too early. The block lasts to the end of the method, hence the direct
    // call to selectPrinter.
    const QSignalBlocker block(m_printers);
    for (int i = 0; i < printers.size(); ++i) {
        const QString name = printers.at(i).printerName();
        m_printers->addItem(name, name);
        if (name == current || (selected < 0 && current.isEmpty() && printers.at(i).isDefault()))
            selected = i;
    }
    // Printing into a file works with no printer installed, and is worth having anyway.
    m_printers->addItem(pdfEntryText(), QString());
    // Reached when the earlier printer is no longer listed, or none was named and no default
    // exists. A printer set to PDF gets the last entry, any other the first, which is the PDF
    // entry if no printers are installed.
    if (selected < 0)
        selected = m_printer.outputFormat() == QPrinter::PdfFormat ? m_printers->count() - 1 : 0;
    m_printers->setCurrentIndex(selected);
    selectPrinter(selected);
}

void PrintDialog::selectPrinter(int index)
{
    if (index < 0)
        return;
    // The entry's data decides, not its text: the PDF entry carries an empty name.
    const QString name = m_printers->itemData(index).toString();
    if (name.isEmpty()) {
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_type->setText(QStringLiteral("Документ PDF"));
        m_place->setText(QStringLiteral("Файл на диске"));
    } else {
        m_printer.setOutputFormat(QPrinter::NativeFormat);
        m_printer.setPrinterName(name);
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        m_type->setText(info.makeAndModel().isEmpty() ? name : info.makeAndModel());
        m_place->setText(info.location());
    }
    Prev();
}

void PrintDialog::configurePageSetup(QPageSetupDialog& setup)
{
    // Qt's page setup keeps its four margin fields in one group.
    for (const char* name : {"topMargin", "bottomMargin", "leftMargin", "rightMargin"}) {
        // The fields are found by Qt's own object names; one that is not found is skipped.
        if (auto* field = setup.findChild<QWidget*>(QLatin1String(name))) {
            field->setEnabled(false);
            if (auto* group = qobject_cast<QGroupBox*>(field->parentWidget()))
                group->setEnabled(false);
        }
    }
}

void PrintDialog::showPageSetup()
{
    QPageSetupDialog setup(&m_printer, this);
    configurePageSetup(setup);
    if (setup.exec() == QDialog::Accepted)
        Prev();
}

void PrintDialog::copiesTyped(const QString& text)
{
    const int copies = PrintMath::copiesFromText(text);
    // Without the block the spin box would rewrite the field during typing. Clearing the field
    // sets the count to 1 while the field itself stays empty.
    const QSignalBlocker block(m_copiesSpin);
    m_copiesSpin->setValue(copies);
}

int PrintDialog::copies() const
{
    return m_copiesSpin->value();
}

void PrintDialog::Prev()
{
    // Only the proportions count here, not the resolution: a printable area of 2000 by 3000 gives
    // a box 353 high and about 235 wide.
    const QSizeF sheet = m_printer.pageRect(QPrinter::DevicePixel).size();
    const QSize box = PrintMath::previewBox(sheet, kPreviewLongSide);
    m_preview->showPage(m_page, box);
    const QPoint origin = PrintMath::centredOrigin(box, kPreviewFrame);
    m_preview->move(origin.x(), origin.y() + kCaptionRoom);
}

void PrintDialog::accept()
{
    if (m_printer.outputFormat() == QPrinter::PdfFormat) {
        const QString file = m_askPdfFile(this);
        // Giving up on the file name keeps the window open and the printer's file name as it was.
        if (file.isEmpty())
            return;
        m_printer.setOutputFileName(file);
    }
    QDialog::accept();
}

} // namespace strivela
