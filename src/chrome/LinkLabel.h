#pragma once

#include <QLabel>

#include <functional>

class QUrl;

namespace strivela {

// A link in the About box: blue Tahoma with a hand pointer, its target in its tooltip. Under
// the pointer it turns red and underlined; pressed it shows the highlight colour and opens its
// target; released, or left, it is blue again. A target that cannot be opened shows nothing.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    using Opener = std::function<bool(const QUrl&)>;
    enum class Look { Plain, Hovered, Pressed };

    LinkLabel(const QString& caption, const QString& target, Opener opener, QWidget* parent = nullptr);

    void setLook(Look look);

Q_SIGNALS:
    void hovered(strivela::LinkLabel* link);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString target() const { return toolTip(); }

    Opener m_opener;
    Look m_look = Look::Plain;
};

} // namespace strivela
