#pragma once

#include "common/Command.h"

#include <QFrame>
#include <QMap>
#include <QIcon>
#include <QPoint>

class QLabel;
class QToolButton;

namespace strivela {

// The small floating toolbar of full screen, inside the viewport: previous page, the page
// label, next page, and the way back to the window. It is dragged by its grip; where it was
// left holds for the rest of the run.
class NavigationPanel : public QFrame {
    Q_OBJECT
public:
    struct Icons {
        QIcon prev;
        QIcon next;
        QIcon inwin;
    };

    NavigationPanel(const Icons& icons, QWidget* viewport);

    void setPageText(const QString& text);
    QString pageText() const;
    QWidget* grip() const { return m_grip; }
    QLabel* pageLabel() const { return m_label; }
    // The buttons of Command::Prev, Command::Next and Command::LeaveFullScreen ("inwin").
    QToolButton* button(Command command) const;

Q_SIGNALS:
    // A button was clicked: its command is for the window's dispatcher.
    void commandWanted(strivela::Command command);
    // The page label was clicked; the page menu belongs at this global position.
    void pageMenuWanted(QPoint globalPosition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* addButton(Command command, const QString& key, const QIcon& icon, const QString& tooltip);
    bool dragGrip(QEvent* event);

    QWidget* m_grip = nullptr;
    QLabel* m_label = nullptr;
    QMap<Command, QToolButton*> m_buttons;
    bool m_dragging = false;
    QPoint m_dragStart;
};

} // namespace strivela
