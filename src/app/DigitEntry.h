#pragma once

#include <QObject>

class QComboBox;

namespace strivela {

// Typing rules of the page box and the zoom box: only the digits 0-9 reach the text
// (Backspace is discarded too; Delete and the arrows work), and Enter is reported.
class DigitEntry : public QObject {
    Q_OBJECT
public:
    explicit DigitEntry(QComboBox* box);

Q_SIGNALS:
    void enterPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* m_box;
};

} // namespace strivela
