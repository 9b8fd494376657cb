/*
 * Filters the key presses of a combo box and its line edit, and can clear the box's selection as
 * the user types.
 */
#include "app/DigitEntry.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace strivela {

DigitEntry::DigitEntry(QComboBox* box, Typed typed)
    : QObject(box)
    , m_box(box)
{
    box->installEventFilter(this);
    if (box->lineEdit())
        box->lineEdit()->installEventFilter(this);
    // textEdited comes only from the user's editing, so texts set by the program, including the
    // one in onEdited(), do not return here.
    if (typed == Typed::OwnValue && box->lineEdit())
        connect(box->lineEdit(), &QLineEdit::textEdited, this, &DigitEntry::onEdited);
}

void DigitEntry::onEdited(const QString& text)
{
    // Typing makes the value one of the user's own: no list entry is selected any more.
    if (m_box->currentIndex() == -1)
        return;
    QLineEdit* edit = m_box->lineEdit();
    const int cursor = edit->cursorPosition();
    // Clearing the index also empties the edit, so text and cursor are put back; the block keeps
    // the box's own signals from reporting the change.
    const QSignalBlocker block(m_box);
    m_box->setCurrentIndex(-1);
    edit->setText(text);
    edit->setCursorPosition(cursor);
}

bool DigitEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        Q_EMIT enterPressed();
        return true;
    }
    if (key->key() == Qt::Key_Backspace)
        return true;
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;   // Delete, arrows, Home, End and shortcuts keep working
    for (QChar c : text) {
        // Compared with 0 to 9 directly because QChar::isDigit() also accepts the digits of other
        // scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return true;
    }
    return false;
}

} // namespace strivela
