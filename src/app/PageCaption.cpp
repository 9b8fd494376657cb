#include "app/PageCaption.h"

#include "loading/PathHelpers.h"

#include <QAction>
#include <QToolButton>

namespace strivela {

void PageCaption::attach(QToolButton* button, QAction* action)
{
    m_button = button;
    m_action = action;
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
    m_button->setText(text);
    // The reason may be longer than the toolbar has room for.
    m_button->setToolTip(m_failedFile.isEmpty() ? QString() : text);
}

} // namespace strivela
