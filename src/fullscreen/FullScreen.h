#pragma once

#include "fullscreen/NavigationPanel.h"

#include <QObject>
#include <QPalette>
#include <QPointer>

class QScreen;

namespace strivela {

// Full screen moves the window's very viewport into a borderless window over the whole
// screen, on black, and gives it back on leaving; there is no second view. The full-screen
// window exists only while full screen is on and belongs to the main window.
class FullScreen : public QObject {
    Q_OBJECT
public:
    FullScreen(QWidget* viewport, QWidget* owner, const NavigationPanel::Icons& icons);
    ~FullScreen() override;

    void enter(bool panelShown);
    // The viewport goes back to where it was taken from; its owner lays it out again.
    void leave();
    bool isOn() const { return m_window != nullptr; }
    QWidget* window() const { return m_window; }
    NavigationPanel* panel() const { return m_panel; }
    void setPanelShown(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void coverScreen();

    QWidget* m_viewport;
    QWidget* m_owner;
    NavigationPanel* m_panel;
    QPointer<QWidget> m_window;
    QWidget* m_home = nullptr;
    QPalette m_homePalette;
};

} // namespace strivela
