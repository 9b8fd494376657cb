#include "app/KeyRouter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace strivela {

namespace {

// The combo boxes' line edits hand their focus to the box.
const QWidget* focusTarget(const QWidget* widget)
{
    while (widget->focusProxy())
        widget = widget->focusProxy();
    return widget;
}

} // namespace

KeyRouter::KeyRouter(QWidget* window, Lookup lookup, Run run)
    : QObject(window)
    , m_window(window)
    , m_lookup(std::move(lookup))
    , m_run(std::move(run))
{
    qApp->installEventFilter(this);
}

bool KeyRouter::isFirstDelivery(const QWidget* receiver) const
{
    const QWidget* top = receiver->window();
    if (top != m_window && (!m_second || top != m_second))
        return false;
    const QWidget* focus = top->focusWidget();
    if (!focus)
        return receiver == top;
    return focusTarget(receiver) == focusTarget(focus);
}

bool KeyRouter::eventFilter(QObject* watched, QEvent* event)
{
    const bool keyPress = event->type() == QEvent::KeyPress;
    const bool shortcutOverride = event->type() == QEvent::ShortcutOverride;
    if (!(keyPress || shortcutOverride) || !watched->isWidgetType()
        || !isFirstDelivery(static_cast<QWidget*>(watched)))
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const std::optional<Command> command = m_lookup(key->key(), key->modifiers());
    if (!command)
        return QObject::eventFilter(watched, event);
    // Accepted, the key travels no further: neither on to the parents nor, as a shortcut
    // override, into a control's own shortcut (a line edit would copy its text on Ctrl+C).
    event->accept();
    if (keyPress)
        m_run(*command, key->isAutoRepeat() ? Press::Repeated : Press::Fresh);
    return true;
}

} // namespace strivela
