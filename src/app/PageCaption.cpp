#include "app/PageCaption.h"

#include "common/PathHelpers.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace strivela {

void PageCaption::attach(QToolButton* button, QAction* action, QToolBar* bar)
{
    m_button = button;
    m_action = action;
    m_bar = bar;
    m_bar->installEventFilter(this);
}

bool PageCaption::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bar && event->type() == QEvent::Resize)
        fit();
    return QObject::eventFilter(watched, event);
}

// The toolbar's width less what its other controls take; the stretches before the caption
// give way.
int PageCaption::room() const
{
    int used = 0;
    for (QAction* action : m_bar->actions()) {
        QWidget* widget = m_bar->widgetForAction(action);
        if (action == m_action || !action->isVisible() || !widget
            || widget->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding)
            continue;
        used = std::max(used, widget->geometry().right());
    }
    // What the caption's own toolbar and the button's frame take besides the text, and the
    // spacing of the toolbar around them.
    const QWidget* holder = m_bar->widgetForAction(m_action);
    const int frame = holder ? holder->sizeHint().width() - m_button->fontMetrics().horizontalAdvance(m_button->text())
                             : 40;
    return std::max(60, m_bar->width() - used - frame - 60);
}

void PageCaption::fit()
{
    if (!m_button)
        return;
    m_button->setText(m_button->fontMetrics().elidedText(m_text, Qt::ElideRight, room()));
    // A caption that was too wide sits in the overflow menu, hidden, where its new size does
    // not reach the toolbar's layout by itself.
    if (m_bar->layout())
        m_bar->layout()->invalidate();
}

QString PageCaption::pageText(const QString& file, QSize sourceSize)
{
    return GetName(file) + QStringLiteral(" (") + QString::number(sourceSize.width()) + QLatin1Char('x')
        + QString::number(sourceSize.height()) + QLatin1Char(')');
}

QString PageCaption::failureText(const QString& file, const QString& reason)
{
    // Decoders may explain over several lines; the caption is one.
    const QString firstLine = reason.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    return GetName(file) + QStringLiteral(" — не удалось открыть: ") + firstLine;
}

void PageCaption::showPage(const QString& file, QSize sourceSize)
{
    if (m_failedFile.isEmpty())
        setText(pageText(file, sourceSize));
    // A widget on a toolbar is shown and hidden through its action.
    m_action->setVisible(true);
}

void PageCaption::showText(const QString& text)
{
    if (m_failedFile.isEmpty())
        setText(text);
    m_action->setVisible(true);
}

void PageCaption::showFailure(const QString& file, const QString& reason)
{
    m_failedFile = file;
    setText(failureText(file, reason));
    m_action->setVisible(true);
}

bool PageCaption::forgetFailureOf(const QString& file)
{
    if (m_failedFile.isEmpty() || m_failedFile != file)
        return false;
    m_failedFile.clear();
    return true;
}

void PageCaption::clear()
{
    m_failedFile.clear();
    setText(QString());
    m_action->setVisible(false);
}

bool PageCaption::isShown() const
{
    return m_action->isVisible();
}

void PageCaption::setText(const QString& text)
{
    m_text = text;
    m_button->setToolTip(text);
    fit();
}

} // namespace strivela
