#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace strivela {

// Keeps a dialog centred on the window it belongs to while that window moves or changes size.
// At start-up the window manager gives the main window its place and its maximised size only
// after it is shown; a box put up meanwhile would stay where the small window was, in a
// corner of the large one.
class CentredOnOwner : public QObject {
    Q_OBJECT
public:
    // From now on for as long as dialog lives; nothing when it has no parent.
    static void keep(QWidget& dialog);
    // The top-left corner that centres a frame of frameSize on ownerFrame.
    static QPoint place(const QRect& ownerFrame, const QSize& frameSize);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CentredOnOwner(QWidget& dialog, QWidget& owner);
    void follow();

    QPointer<QWidget> m_dialog;
    QPointer<QWidget> m_owner;
};

} // namespace strivela
