#include "print/PagePrinter.h"

#include "print/PrintMath.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>

#include <cerrno>

namespace strivela {

QSize PagePrinter::printSize(const QPrinter& printer, const QSize& picture)
{
    return PrintMath::fitPicture(picture, printer.pageRect(QPrinter::DevicePixel).size().toSize());
}

std::optional<Error> PagePrinter::print(QPrinter& printer, const QImage& picture, int copies)
{
    if (picture.isNull())
        return Error(EINVAL, QStringLiteral("Нет изображения для печати."));
    const QSize area = printer.pageRect(QPrinter::DevicePixel).size().toSize();
    const QSize size = PrintMath::fitPicture(picture.size(), area);
    if (size.isEmpty())
        return Error(EINVAL, QStringLiteral("Принтер не сообщает размер листа."));
    // Copies are sheets of their own, so the printer is asked for one of each.
    printer.setCopyCount(1);
    // A page smaller than its place on paper keeps its own pixels and the printer enlarges
    // it: resampled up front to 1200 dpi, a page would take hundreds of megabytes.
    const bool enlarged = size.width() > picture.width();
    const QImage sheet = enlarged ? picture : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter;
    if (!painter.begin(&printer))
        return Error(EIO, QStringLiteral("Принтер «%1» не принимает задание.")
                              .arg(printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                                                 : printer.printerName()));
    const QPoint origin = PrintMath::centredOrigin(size, area);
    for (int copy = 1; copy <= copies; ++copy) {
        QCoreApplication::processEvents();
        if (copy > 1 && !printer.newPage()) {
            painter.end();
            return Error(EIO, QStringLiteral("Принтер не начал новый лист."));
        }
        painter.drawImage(QRect(origin, size), sheet);
    }
    if (!painter.end())
        return Error(EIO, QStringLiteral("Задание не отправлено на принтер."));
    return std::nullopt;
}

} // namespace strivela
