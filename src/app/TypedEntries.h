#pragma once

#include <QObject>

#include <functional>

class QComboBox;

namespace strivela {

class Reader;
class UserMessages;

// What the page box and the zoom box do with a value typed into them: Enter in the page box goes
// to that page, Enter in the zoom box applies the percentage when it is within the allowed range
// and warns otherwise.
class TypedEntries : public QObject {
    Q_OBJECT
public:
    TypedEntries(QComboBox* pageBox, QComboBox* zoomBox, Reader& reader, UserMessages& messages,
                 std::function<void()> applyZoom, QObject* parent);

    // False, after the warning, while the zoom box holds a typed value out of range.
    bool zoomAcceptable();

private:
    void goToTypedPage();
    void applyTypedZoom();
    void warnOfZoom();

    QComboBox* m_pageBox;
    QComboBox* m_zoomBox;
    Reader& m_reader;
    UserMessages& m_messages;
    std::function<void()> m_applyZoom;
};

} // namespace strivela
