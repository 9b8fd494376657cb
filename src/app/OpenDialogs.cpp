#include "app/OpenDialogs.h"

#include "app/OpenDialogFilters.h"
#include "chrome/FolderConfirmGuard.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

#include <vector>

namespace strivela {

namespace {

// Qt's folder browser lays its controls out in a grid; the prompt gets a row of its own
// above them all.
void addPrompt(QFileDialog& dialog, const QString& text)
{
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    auto* prompt = new QLabel(text, &dialog);
    prompt->setObjectName(QStringLiteral("prompt"));
    prompt->setWordWrap(true);
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    std::vector<Placed> placed;
    while (grid->count() > 0) {
        Placed p{};
        grid->getItemPosition(0, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(0);
        placed.push_back(p);
    }
    grid->addWidget(prompt, 0, 0, 1, -1);
    for (const Placed& p : placed)
        grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
}

} // namespace

void configureOpenDialog(QFileDialog& dialog)
{
    dialog.setWindowTitle(QStringLiteral("Открыть комикс / диафильм..."));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(qtNameFilters(openFilters()));
    // Extensions match in any letter case, as BOOK.CBZ is as much a comic as book.cbz.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
}

void configureFolderDialog(QFileDialog& dialog, const QString& startFolder)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(QStringLiteral("Обзор папок..."));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDirectory(startFolder);
    addPrompt(dialog, QStringLiteral("Выбор папки содержащей изображения (*.jpeg;*.gif;*.png;*.bmp)"));
    FolderConfirmGuard::attach(dialog, PictureFolderCheck());
}

} // namespace strivela
