#pragma once

#include <QObject>

class QComboBox;

namespace strivela {

// Typing rules of the page box and the zoom box: only the digits 0-9 reach the text
// (Backspace is discarded too; Delete and the arrows work), and Enter is reported.
class DigitEntry : public QObject {
    Q_OBJECT
public:
    // Whether typing leaves the selected list entry or makes the text a value of the user's own.
    enum class Typed { KeepsSelection, OwnValue };

    explicit DigitEntry(QComboBox* box, Typed typed = Typed::KeepsSelection);

Q_SIGNALS:
    void enterPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onEdited(const QString& text);

    QComboBox* m_box;
};

} // namespace strivela
