#include "chrome/FolderConfirmGuard.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace strivela {

FolderConfirmGuard* FolderConfirmGuard::attach(QFileDialog& dialog, const PictureFolderCheck& check)
{
    return new FolderConfirmGuard(dialog, check);
}

FolderConfirmGuard::FolderConfirmGuard(QFileDialog& dialog, const PictureFolderCheck& check)
    : QObject(&dialog)
    , m_dialog(dialog)
    , m_check(check)
{
    if (auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
        m_confirm = box->button(QDialogButtonBox::Open);
    m_confirmObject = m_confirm.data();
    if (m_confirm)
        m_confirm->installEventFilter(this);
    if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        m_edit = edit;
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, &FolderConfirmGuard::update, Qt::QueuedConnection);
    }
    // Queued, so that the dialog's own handling of the same change has run first.
    connect(&dialog, &QFileDialog::currentChanged, this, &FolderConfirmGuard::update, Qt::QueuedConnection);
    connect(&dialog, &QFileDialog::directoryEntered, this, &FolderConfirmGuard::update, Qt::QueuedConnection);
    update();
}

// The dialog destroys its widgets after its other children, and they still send events on the
// way out: the filters go with the guard, so nothing calls into it once it is gone.
FolderConfirmGuard::~FolderConfirmGuard()
{
    if (m_confirmObject)
        m_confirmObject->removeEventFilter(this);
    if (m_edit)
        m_edit->removeEventFilter(this);
}

QString FolderConfirmGuard::chosenFolder() const
{
    const QStringList selected = m_dialog.selectedFiles();
    return selected.isEmpty() ? m_dialog.directory().absolutePath() : selected.first();
}

bool FolderConfirmGuard::folderPasses() const
{
    return m_check.passes(chosenFolder());
}

void FolderConfirmGuard::update()
{
    if (m_confirm)
        m_confirm->setEnabled(folderPasses());
}

bool FolderConfirmGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && watched == m_confirmObject) {
        // The dialog enabled the button for a folder the check refuses.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && button->isEnabled() && !folderPasses())
            button->setEnabled(false);
    } else if (event->type() == QEvent::KeyPress && !folderPasses()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace strivela
