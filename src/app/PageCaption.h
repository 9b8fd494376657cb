#pragma once

#include <QObject>
#include <QSize>
#include <QString>

class QAction;
class QToolBar;
class QToolButton;

namespace strivela {

// The caption on the page toolbar: the page's file name and size, or, when the page chosen
// could not be shown, its name and why. The picture of the page before stays on screen in
// that case, so the caption is the one place that says the page on screen is not the one chosen.
// A failure stays until a page is shown or the failed page itself is drawn after all.
// A text longer than the room the toolbar leaves is cut short with an ellipsis, so that the
// caption never moves into the toolbar's overflow menu; the button's tooltip keeps it whole.
class PageCaption : public QObject {
public:
    // The button, the toolbar action it is shown and hidden through, and the toolbar.
    void attach(QToolButton* button, QAction* action, QToolBar* bar);

    // The caption of the page on screen, unless the page chosen since could not be shown.
    void showPage(const QString& file, QSize sourceSize);
    // A caption of its own, for what is not one page (a spread).
    void showText(const QString& text);
    void showFailure(const QString& file, const QString& reason);
    // A page was taken for showing: an earlier failure no longer applies.
    void forgetFailure() { m_failedFile.clear(); }
    // True when the failure was this file's and is now forgotten.
    bool forgetFailureOf(const QString& file);
    void clear();

    bool isShown() const;
    bool hasFailure() const { return !m_failedFile.isEmpty(); }
    bool isFailureOf(const QString& file) const { return hasFailure() && m_failedFile == file; }
    QToolButton* button() const { return m_button; }

    static QString pageText(const QString& file, QSize sourceSize);
    static QString failureText(const QString& file, const QString& reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setText(const QString& text);
    void fit();
    int room() const;

    QToolButton* m_button = nullptr;
    QAction* m_action = nullptr;
    QToolBar* m_bar = nullptr;
    QString m_failedFile;
    QString m_text;
};

} // namespace strivela
