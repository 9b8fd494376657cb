/*
 * Builds a fixed-size, frameless, application-modal notice and gets it drawn before the caller
 * starts work that keeps the event loop waiting.
 */
#include "print/PrintProcess.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace strivela {

PrintProcess::PrintProcess(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    auto* layout = new QVBoxLayout(this);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* label = new QLabel(QStringLiteral("Подготовка изображения к печати..."), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    setFixedSize(293, 127);
    setWindowModality(Qt::ApplicationModal);
}

void PrintProcess::showNow()
{
    show();
    raise();
    // repaint() draws at once instead of queuing a paint event; processEvents() then delivers what
    // is pending, so other slots may run inside this call.
    repaint();
    QCoreApplication::processEvents();
}

} // namespace strivela
