#pragma once

#include <QSize>
#include <QString>

class QAction;
class QToolButton;

namespace strivela {

// The caption on the page toolbar: the page's file name and size, or, when the page chosen
// could not be shown, its name and why. The picture of the page before stays on screen in
// that case, so the caption is the one place that says the page on screen is not the one chosen.
// A failure stays until a page is shown or the failed page itself is drawn after all.
class PageCaption {
public:
    // The button and the toolbar action it is shown and hidden through.
    void attach(QToolButton* button, QAction* action);

    // The caption of the page on screen, unless the page chosen since could not be shown.
    void showPage(const QString& file, QSize sourceSize);
    void showFailure(const QString& file, const QString& reason);
    // A page was taken for showing: an earlier failure no longer applies.
    void forgetFailure() { m_failedFile.clear(); }
    // True when the failure was this file's and is now forgotten.
    bool forgetFailureOf(const QString& file);
    void clear();

    bool isShown() const;
    bool hasFailure() const { return !m_failedFile.isEmpty(); }
    QToolButton* button() const { return m_button; }

    static QString pageText(const QString& file, QSize sourceSize);
    static QString failureText(const QString& file, const QString& reason);

private:
    void setText(const QString& text);

    QToolButton* m_button = nullptr;
    QAction* m_action = nullptr;
    QString m_failedFile;
};

} // namespace strivela
