#pragma once

#include "common/Error.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace strivela {

class DjvuImport;

// The import window of a DjVu book: progress, "p из c" and "Отмена". It closes itself when
// the import ends; "Отмена" (or Esc) asks the import to stop, and the pages written so far
// stay in the work folder.
class DjvuImportWindow : public QDialog {
    Q_OBJECT
public:
    DjvuImportWindow(DjvuImport& import, QWidget* parent = nullptr);

    // Imports the book at path into workFolder behind this window, shown modally over owner;
    // firstPage (when given) runs as soon as the first page file is written, while the import
    // goes on. Returns what stopped the import, if anything.
    static std::optional<Error> importBook(const QString& path, const QString& workFolder, QWidget* owner,
                                           const std::function<void()>& firstPage = {});

    // Shows the progress of an import that runs on while its book is read: a window over
    // owner that leaves the book's pages free to turn. It closes itself when the import ends
    // or is deleted.
    static DjvuImportWindow* showProgress(DjvuImport& import, QWidget* owner);
    // Where the progress window's frame of frameSize goes in the owner's client area: its
    // bottom-right corner, cornerMargin inside (clear of the page's scroll bar), where it
    // hides the least of the page being read; never left of or above the area when the area
    // is smaller than the window.
    static constexpr int cornerMargin = 24;
    static QPoint cornerPosition(const QRect& ownerArea, const QSize& frameSize);

    void reject() override;

private:
    // The first failure is the one reported; the import goes on.
    void noteFailure(const Error& failure);
    void buildLayout();
    void showPage(int page, int count);

    // Gone when the comic closes during the import; the window then goes too.
    QPointer<DjvuImport> m_import;
    QProgressBar* m_progress = nullptr;
    QLabel* m_pageLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    std::optional<Error> m_failure;
    bool m_finished = false;
};

} // namespace strivela
