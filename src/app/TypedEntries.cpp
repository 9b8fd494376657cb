/*
 * Turns text typed into two combo boxes into actions. A DigitEntry on each box signals Enter, and
 * the slots here read the box's text, check it and hand the result to the reader or to the zoom
 * callback. The zoom check can also be asked for from outside, without Enter, through
 * zoomAcceptable.
 */
#include "app/TypedEntries.h"

#include "app/DigitEntry.h"
#include "app/UserMessages.h"
#include "common/NumberParsing.h"
#include "reading/Reader.h"
#include "view/RenderMath.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace strivela {

TypedEntries::TypedEntries(QComboBox* pageBox, QComboBox* zoomBox, Reader& reader, UserMessages& messages,
                           std::function<void()> applyZoom, QObject* parent)
    : QObject(parent)
    , m_pageBox(pageBox)
    , m_zoomBox(zoomBox)
    , m_reader(reader)
    , m_messages(messages)
    , m_applyZoom(std::move(applyZoom))
{
    auto* pageTyping = new DigitEntry(m_pageBox);
    connect(pageTyping, &DigitEntry::enterPressed, this, &TypedEntries::goToTypedPage);
    auto* zoomTyping = new DigitEntry(m_zoomBox, DigitEntry::Typed::OwnValue);
    connect(zoomTyping, &DigitEntry::enterPressed, this, &TypedEntries::applyTypedZoom);
}

bool TypedEntries::zoomAcceptable()
{
    // Index -1 means the text is not one of the list's entries; a chosen entry passes without a
    // check.
    if (m_zoomBox->currentIndex() == -1 && !typedZoomAcceptable(m_zoomBox->currentText())) {
        warnOfZoom();
        return false;
    }
    return true;
}

void TypedEntries::goToTypedPage()
{
    const qint64 n = roundHalfEven(leadingNumber(m_pageBox->currentText()));
    // Pages are typed from 1 and indexed from 0: with 20 entries, 20 goes to index 19, while 0 and
    // 21 are ignored without a message.
    if (n < 1 || n > m_pageBox->count())
        return;
    const int index = int(n - 1);
    m_reader.goToPage(index);
    m_pageBox->setEditText(m_pageBox->itemText(index));
}

void TypedEntries::applyTypedZoom()
{
    const QString text = m_zoomBox->currentText();
    if (!typedZoomAcceptable(text)) {
        warnOfZoom();
        return;
    }
    const QString typed = QString::number(roundHalfEven(leadingNumber(text))) + QStringLiteral(" %");
    {
        // The box's signals are blocked so that its listeners do not react to the half-made
        // change. The callback runs after the block ends and finds index -1 with the rounded text,
        // such as "150 %".
        const QSignalBlocker block(m_zoomBox);
        m_zoomBox->setCurrentIndex(-1);
        m_zoomBox->setEditText(typed);
    }
    m_applyZoom();
}

void TypedEntries::warnOfZoom()
{
    m_messages.show(QMessageBox::Warning,
                    QStringLiteral("Недопустимое значение масштаба. Введите значение от 5% до 300%"));
}

} // namespace strivela
