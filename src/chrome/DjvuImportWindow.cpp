#include "chrome/DjvuImportWindow.h"

#include "loading/DjvuImport.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace strivela {

DjvuImportWindow::DjvuImportWindow(DjvuImport& import, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_import(&import)
{
    setWindowTitle(QStringLiteral("Импорт DjVu-формата (DjVuLibre)"));
    setModal(true);
    buildLayout();
    // What goes wrong in these slots is what the import ends with; nothing reaches the
    // window's event loop.
    connect(&import, &DjvuImport::pageWritten, this, [this](int page, int count) {
        runCaught([&] { showPage(page, count); }, [this](const Error& e) { noteFailure(e); });
    });
    connect(&import, &DjvuImport::failed, this,
            [this](int number, const QString& description) { noteFailure(Error(number, description)); });
    connect(&import, &DjvuImport::finished, this, [this] {
        // Set before accept(), so that a close request arriving from here on really closes the
        // window.
        m_finished = true;
        runCaught([this] { accept(); }, [this](const Error& e) { noteFailure(e); });
    });
}

void DjvuImportWindow::buildLayout()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    setFont(font);
    auto* layout = new QVBoxLayout(this);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);

    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(new QLabel(QStringLiteral("Страница №"), this));
    m_pageLabel = new QLabel(QStringLiteral("0"), this);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    pageRow->addWidget(m_pageLabel, 1);
    layout->addLayout(pageRow);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* hint = new QLabel(QStringLiteral("Чтобы ускорить загрузку этого файла, сохраните его в формате комикса "
                                           "(*.CBZ; *.CBR; *.MVOK)"),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setDefault(true);
    m_cancel->setAutoDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &DjvuImportWindow::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    setFixedWidth(360);
    setFixedHeight(sizeHint().height());
}

void DjvuImportWindow::showPage(int page, int count)
{
    // Page 3 of 8 gives 37.5, cut to 37; a count of 0 shows an empty bar instead of dividing by
    // zero.
    m_progress->setValue(count > 0 ? int(double(page) * 100.0 / count) : 0);
    m_pageLabel->setText(QStringLiteral("%1 из %2").arg(page).arg(count));
}

void DjvuImportWindow::noteFailure(const Error& failure)
{
    if (!m_failure)
        m_failure = failure;
}

void DjvuImportWindow::reject()
{
    // The window stays until the import has really stopped, so nothing is written into the
    // work folder once the comic is built from it.
    if (m_finished) {
        QDialog::reject();
        return;
    }
    // One request is enough, so the button goes grey; the window then waits for the finished
    // signal, which closes it.
    m_cancel->setEnabled(false);
    if (m_import)
        m_import->cancel();
}

DjvuImportWindow* DjvuImportWindow::showProgress(DjvuImport& import, QWidget* owner)
{
    auto* window = new DjvuImportWindow(import, owner);
    window->setModal(false);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The keys keep turning the book's pages while the window is up.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    // Its failure is told by the book's owner, which hears it from the import itself.
    connect(&import, &DjvuImport::finished, window, &QWidget::close);
    connect(&import, &QObject::destroyed, window, [window] {
        window->m_finished = true;
        window->close();
    });
    if (owner) {
        // The window manager has not framed the window yet; it will frame it as it framed its
        // owner.
        const QSize decoration = owner->frameGeometry().size() - owner->geometry().size();
        window->move(cornerPosition(owner->geometry(), window->size() + decoration));
    }
    window->show();
    return window;
}

QPoint DjvuImportWindow::cornerPosition(const QRect& ownerArea, const QSize& frameSize)
{
    const int x = ownerArea.right() + 1 - cornerMargin - frameSize.width();
    const int y = ownerArea.bottom() + 1 - cornerMargin - frameSize.height();
    return {std::max(ownerArea.left(), x), std::max(ownerArea.top(), y)};
}

std::optional<Error> DjvuImportWindow::importBook(const QString& path, const QString& workFolder, QWidget* owner,
                                                  const std::function<void()>& firstPage)
{
    DjvuImport import;
    DjvuImportWindow window(import, owner);
    if (firstPage) {
        // The first written page is not always page 1: a damaged first page leaves a gap.
        connect(&import, &DjvuImport::pageWritten, &window, [&window, firstPage, shown = false](int, int) mutable {
            if (!shown) {
                shown = true;
                runCaught(firstPage, [&window](const Error& e) { window.noteFailure(e); });
            }
        });
    }
    if (owner)
        window.move(owner->geometry().center() - window.rect().center());
    import.start(path, workFolder);
    window.exec();
    return window.m_failure;
}

} // namespace strivela
