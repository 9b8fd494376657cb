#pragma once

#include "reading/ReadingPosition.h"

#include <QObject>
#include <QVector>

class QComboBox;

namespace strivela {

class NavigationPanel;
class Reader;
class ThumbnailPanel;
class ViewMenu;

// The controls that show the reader's place and choose another: the page box, the pages
// menu, the strip's selection and the full-screen panel's page. A page chosen in the box or
// the strip goes to the reader; the place it then takes comes back here.
class PlaceControls : public QObject {
    Q_OBJECT
public:
    PlaceControls(Reader& reader, QComboBox& pageBox, ViewMenu& menu, ThumbnailPanel& strip, NavigationPanel& panel,
                  QObject* parent = nullptr);

    // A comic of pageCount pages, with its bookmarked pages, and no place yet.
    void list(int pageCount, const QVector<int>& bookmarks);
    // The box and the strip stand on position.
    void follow(const ReadingPosition& position);
    // The pages menu and the full-screen panel say what the box says.
    void followText();
    // A page was unpacked: its thumbnail can be made.
    void pageReady(int page);
    void setBookmarks(const QVector<int>& pages);
    void clear();

private:
    void clearPages();
    void onPageBoxSelected(int index);

    Reader& m_reader;
    QComboBox& m_pageBox;
    ViewMenu& m_menu;
    ThumbnailPanel& m_strip;
    NavigationPanel& m_panel;
};

} // namespace strivela
