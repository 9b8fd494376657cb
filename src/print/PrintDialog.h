#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPageSetupDialog;
class QPrinter;
class QSpinBox;

namespace strivela {

class PreviewBox;

// The print window "Печать": the printer to use (the system's printers and a PDF file), its
// page setup, the number of copies and a preview of the page on the sheet. It changes the
// printer it is given, which stays the current printer after the window closes.
class PrintDialog : public QDialog {
    Q_OBJECT
public:
    // Asks where the PDF goes; "" when the user gave up.
    using PdfFileAsker = std::function<QString(QWidget* parent)>;

    PrintDialog(QPrinter& printer, const QImage& page, QWidget* parent = nullptr);
    ~PrintDialog() override;

    // The text of the printer list's entry for printing into a PDF file.
    static QString pdfEntryText();
    // The page setup asks for the paper and its orientation only: the page is always printed
    // at the full printable size, so its margins are not the user's to set there.
    static void configurePageSetup(QPageSetupDialog& setup);

    int copies() const;
    void setPdfFileAsker(PdfFileAsker asker) { m_askPdfFile = std::move(asker); }

    // Redraws the preview for the printer's sheet as it is now.
    void Prev();
    void accept() override;

private:
    void buildLayout();
    void PrintInit();
    void selectPrinter(int index);
    void showPageSetup();
    void copiesTyped(const QString& text);

    QPrinter& m_printer;
    QImage m_page;
    PdfFileAsker m_askPdfFile;
    QComboBox* m_printers = nullptr;
    QLabel* m_type = nullptr;
    QLabel* m_place = nullptr;
    QLineEdit* m_copiesEdit = nullptr;
    QSpinBox* m_copiesSpin = nullptr;
    PreviewBox* m_preview = nullptr;
};

} // namespace strivela
