#pragma once

#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>

class QMenu;
class QWidget;

namespace strivela {

class ChromeStyle;

// Dresses a window in the program's look, once at start-up: the menus and the toolbars get
// ChromeStyle, the panels that continue the toolbars (the full-screen page label's panel)
// get the gradient as their background, and the band of the window behind the second toolbar
// row, 3 pixels deeper than it, is painted with the gradient's top rows.
class WindowSkin : public QObject {
    Q_OBJECT
public:
    explicit WindowSkin(QWidget& window);
    ~WindowSkin() override;

    const QImage& gradient() const { return m_gradient; }
    // Tahoma 8, or the desktop's sans serif where Tahoma is missing.
    static QFont menuFont();

    // The menu and every submenu it has, or is given later (skinned when first polished).
    void skinMenu(QMenu* menu);
    // Every toolbar of the window, nested ones included.
    void skinToolBars();
    void skinPanel(QWidget* panel);
    void paintStripBehind(QWidget* toolbar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintStrip();

    QWidget& m_window;
    QImage m_gradient;
    ChromeStyle* m_style = nullptr;
    QPointer<QWidget> m_stripBar;
};

} // namespace strivela
