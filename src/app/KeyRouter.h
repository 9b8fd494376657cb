#pragma once

#include "app/CommandTable.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace strivela {

// Lets one window see every keystroke meant for any of its controls before the control does.
// A key counts once, where it is first delivered: to the window's focus widget (or to a
// control that hands its focus to it), or to the window itself while nothing has the focus.
// Keys of other windows (a modal dialog, a menu) are left alone.
class KeyRouter : public QObject {
    Q_OBJECT
public:
    // The command a key asks for in the window's present state; none when it asks for none.
    using Lookup = std::function<std::optional<Command>(int key, Qt::KeyboardModifiers modifiers)>;
    // A key held down comes again and again: those deliveries are Press::Repeated.
    using Run = std::function<void(Command, Press)>;

    // Watches the whole application from here on; stops when destroyed.
    KeyRouter(QWidget* window, Lookup lookup, Run run);

    // A second top-level window whose keys count as the window's own while it lasts (the
    // full-screen window that holds the viewport).
    void alsoFor(QWidget* window) { m_second = window; }

    // Whether a key delivered to receiver is one the window sees first.
    bool isFirstDelivery(const QWidget* receiver) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QPointer<QWidget> m_second;
    Lookup m_lookup;
    Run m_run;
};

} // namespace strivela
