#pragma once

#include "chrome/PictureFolderCheck.h"

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QFileDialog;

namespace strivela {

// Keeps the confirm button of Qt's own folder browser enabled only while the folder it would
// return passes the check. The dialog enables and disables the button itself as the
// selection and the typed path change; the guard runs after it and overrules it, and Enter in
// the path box does nothing while the folder fails.
class FolderConfirmGuard : public QObject {
    Q_OBJECT
public:
    // The guard lives as long as the dialog. The dialog must not be a native one.
    static FolderConfirmGuard* attach(QFileDialog& dialog, const PictureFolderCheck& check);

    ~FolderConfirmGuard() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FolderConfirmGuard(QFileDialog& dialog, const PictureFolderCheck& check);
    // The folder the dialog would return now.
    QString chosenFolder() const;
    bool folderPasses() const;
    void update();

    QFileDialog& m_dialog;
    PictureFolderCheck m_check;
    QPointer<QAbstractButton> m_confirm;
    // The same button, watched as a plain object: its events arrive while it is being destroyed,
    // when it is no longer a button.
    QPointer<QObject> m_confirmObject;
    QPointer<QObject> m_edit;
};

} // namespace strivela
