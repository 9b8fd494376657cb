/*
 * Shows a modal window that turns a choice of picture format into one number: JPEG quality, PNG
 * level or TIFF method code. Picking a format loads its stored position into the slider or the
 * method list, and the handlers of those controls convert that position into the value and its
 * label. "Ok" copies format, value and password into the answer and stores the position; closing
 * in another way clears the answer. The current format decides how a control's position is read,
 * so it has to be set before a handler runs.
 */
#include "export/CompressionWindow.h"

#include "archives/WipeSecret.h"
#include "chrome/PasswordDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace strivela {

namespace CS = CompressionSettings;

// The settings object is held by reference and must outlive the window.
CompressionWindow::CompressionWindow(QSettings& settings, const QString& keyPrefix, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_settings(settings)
    , m_keyPrefix(keyPrefix)
    , m_askPassword(&PasswordDialog::askNew)
{
    setWindowTitle(QStringLiteral("Параметры сохранения"));
    buildLayout();
    // Gives the window a format and a value before the caller's set-up arrives, so "Ok" has a
    // consistent pair to report even without a call to prepare.
    selectFormat(CompressionFormat::Jpeg);
    // 5295 x 2895 twips at 96 dpi.
    setFixedSize(sizeHint().expandedTo(QSize(353, 193)));
}

CompressionWindow::~CompressionWindow()
{
    // Wipes what is still held after "Ok" too, since accept only copies the password into the
    // answer.
    wipeSecret(m_password);
}

void CompressionWindow::buildLayout()
{
    auto* formatFrame = new QGroupBox(QStringLiteral("Формат"), this);
    m_jpeg = new QRadioButton(QStringLiteral("JPEG"), formatFrame);
    m_png = new QRadioButton(QStringLiteral("PNG"), formatFrame);
    m_tiff = new QRadioButton(QStringLiteral("TIFF"), formatFrame);
    auto* formats = new QHBoxLayout(formatFrame);
    for (QRadioButton* button : { m_jpeg, m_png, m_tiff })
        formats->addWidget(button);
    // The clicked signal comes only from the user. selectFormat checks the button itself with
    // setChecked, which emits toggled but not clicked, so it does not call itself again.
    connect(m_jpeg, &QRadioButton::clicked, this, [this] { selectFormat(CompressionFormat::Jpeg); });
    connect(m_png, &QRadioButton::clicked, this, [this] { selectFormat(CompressionFormat::Png); });
    connect(m_tiff, &QRadioButton::clicked, this, [this] { selectFormat(CompressionFormat::Tiff); });

    m_sliderFrame = new QGroupBox(QStringLiteral("Опции сжатия"), this);
    m_slider = new QSlider(Qt::Horizontal, m_sliderFrame);
    m_slider->setObjectName(QStringLiteral("compressionSlider"));
    // The first letter is the Latin C, as the label has always been.
    auto* left = new QLabel(QStringLiteral("Cжатие <-"), m_sliderFrame);
    auto* right = new QLabel(QStringLiteral("-> Качество"), m_sliderFrame);
    m_valueLabel = new QLabel(QStringLiteral("%"), m_sliderFrame);
    m_valueLabel->setObjectName(QStringLiteral("compressionValue"));
    m_valueLabel->setAlignment(Qt::AlignCenter);
    auto* sliderGrid = new QGridLayout(m_sliderFrame);
    sliderGrid->addWidget(m_slider, 0, 0, 1, 3);
    sliderGrid->addWidget(left, 1, 0, Qt::AlignLeft);
    sliderGrid->addWidget(m_valueLabel, 1, 1, Qt::AlignCenter);
    sliderGrid->addWidget(right, 1, 2, Qt::AlignRight);
    connect(m_slider, &QSlider::valueChanged, this, &CompressionWindow::onSliderMoved);

    m_tiffFrame = new QGroupBox(QStringLiteral("Опции сжатия"), this);
    m_methods = new QComboBox(m_tiffFrame);
    // The items go in before the signal is connected: adding the first one moves the current index
    // from -1 to 0, and that change should not reach onMethodChosen. Their order matches the
    // codes: index 0 is LZW (10), 1 is ZIP (11), 2 is no compression (12).
    m_methods->addItems({ QStringLiteral("Сжатие LZW"), QStringLiteral("Сжатие ZIP"), QStringLiteral("Без сжатия") });
    auto* tiffRow = new QHBoxLayout(m_tiffFrame);
    tiffRow->addWidget(new QLabel(QStringLiteral("Метод сжатия:"), m_tiffFrame));
    tiffRow->addWidget(m_methods, 1);
    connect(m_methods, qOverload<int>(&QComboBox::currentIndexChanged), this, &CompressionWindow::onMethodChosen);

    // The TIFF frame lies exactly over the slider frame; one of them shows at a time.
    auto* optionArea = new QWidget(this);
    auto* stack = new QStackedLayout(optionArea);
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(m_sliderFrame);
    stack->addWidget(m_tiffFrame);

    m_passwordButton = new QPushButton(QStringLiteral("Установить пароль"), this);
    // Buttons in a dialog are auto-default and take over Enter when focused. Turning this off here
    // and on the cancel button leaves "Ok" as the default.
    m_passwordButton->setAutoDefault(false);
    m_passwordButton->hide();
    connect(m_passwordButton, &QPushButton::clicked, this, &CompressionWindow::askPassword);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CompressionWindow::accept);
    connect(cancel, &QPushButton::clicked, this, &CompressionWindow::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_passwordButton);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* column = new QVBoxLayout(this);
    column->addWidget(formatFrame);
    column->addWidget(optionArea);
    column->addLayout(buttons);
}

// Gives null for None, so a caller has to rule that value out before using the result.
QRadioButton* CompressionWindow::formatButton(CompressionFormat format) const
{
    switch (format) {
    case CompressionFormat::Jpeg: return m_jpeg;
    case CompressionFormat::Png: return m_png;
    case CompressionFormat::Tiff: return m_tiff;
    case CompressionFormat::None: break;
    }
    return nullptr;
}

// May be called again with another set-up. A selected format of None leaves the earlier selection
// in place, which after construction is JPEG.
void CompressionWindow::prepare(const CompressionSetup& setup)
{
    m_jpeg->setEnabled(setup.jpegEnabled);
    m_png->setEnabled(setup.pngEnabled);
    m_tiff->setEnabled(setup.tiffEnabled);
    m_passwordButton->setVisible(setup.passwordButton);
    selectFormat(setup.selected);
}

// Reloads the stored position each time, so a slider move made for one format is lost when the
// user switches to another and back without "Ok".
void CompressionWindow::selectFormat(CompressionFormat format)
{
    if (format == CompressionFormat::None)
        return;
    // Set before the controls change, because both handlers look at m_format to decide whether and
    // how to convert a position.
    m_format = format;
    formatButton(format)->setChecked(true);
    // A wide range first, so that any new range can be set whatever the old one was.
    {
        // Signals are blocked so that these passing positions never become the value. Unblocked, a
        // slider put to 1 while PNG is selected would report level 7.
        const QSignalBlocker quiet(m_slider);
        m_slider->setRange(0, 1000);
        m_slider->setValue(1);
    }
    const bool tiff = format == CompressionFormat::Tiff;
    m_sliderFrame->setVisible(!tiff);
    m_tiffFrame->setVisible(tiff);
    if (tiff) {
        const QSignalBlocker quiet(m_methods);
        m_methods->setCurrentIndex(CS::tiffIndex(m_settings, m_keyPrefix));
        // Called by hand because the signal is blocked, and because choosing the index already
        // current would emit none. The default index 1 gives code 11.
        onMethodChosen(m_methods->currentIndex());
        return;
    }
    // Stays in force to the end of the method, so clamping by setRange goes unheard: a slider at 1
    // jumps to 10 when the JPEG range is set. The single call at the end then works out value and
    // label from the final position.
    const QSignalBlocker quiet(m_slider);
    if (format == CompressionFormat::Jpeg) {
        m_slider->setRange(10, 100);
        m_slider->setValue(CS::jpegQuality(m_settings, m_keyPrefix));
    } else {
        // The slider grows towards quality while the PNG level grows towards compression, so the
        // two run opposite ways: position 7 is level 1, position 1 is level 7, and the default
        // position 5 is level 3.
        m_slider->setRange(1, 7);
        m_slider->setValue(CS::pngPosition(m_settings, m_keyPrefix));
    }
    onSliderMoved(m_slider->value());
}

// Ignores the slider while TIFF is selected, where the value belongs to the method list.
void CompressionWindow::onSliderMoved(int position)
{
    if (m_format == CompressionFormat::Jpeg) {
        m_value = position;
        m_valueLabel->setText(QStringLiteral("Качество: %1 %").arg(m_value));
    } else if (m_format == CompressionFormat::Png) {
        m_value = CS::pngLevel(position);
        m_valueLabel->setText(QStringLiteral("Сжатие: %1").arg(m_value));
    }
}

void CompressionWindow::onMethodChosen(int index)
{
    // Without this test a method code such as 11 could replace a JPEG quality or a PNG level.
    if (m_format == CompressionFormat::Tiff)
        m_value = CS::tiffCode(index);
}

// Each press replaces the earlier password; a cancelled password window leaves none.
void CompressionWindow::askPassword()
{
    // The old password is wiped before the new one is asked for, so it is gone even if the user
    // then cancels.
    wipeSecret(m_password);
    m_password = m_askPassword ? m_askPassword(this) : QString();
}

void CompressionWindow::accept()
{
    // The answer is filled before QDialog::accept ends the modal loop, as ask reads it right
    // afterwards. The value is never 0 here, which is what lets confirmed() tell "Ok" from a
    // cancel.
    m_choice.compressionValue = m_value;
    m_choice.compressionFormat = m_format;
    m_choice.currentPassword = m_password;
    // The raw position is stored, not the converted value, because selectFormat reads a position
    // back. PNG level 3 is stored as 5; storing 3 would come back as level 5.
    const int position = m_format == CompressionFormat::Tiff ? m_methods->currentIndex() : m_slider->value();
    CS::store(m_settings, m_keyPrefix, m_format, position);
    QDialog::accept();
}

// Closing in any other way counts as "Отмена": no value, no format and no password.
void CompressionWindow::reject()
{
    // Esc and the title bar's close button also arrive here through QDialog, so each of them
    // clears the answer.
    m_choice = CompressionChoice();
    wipeSecret(m_password);
    QDialog::reject();
}

CompressionChoice CompressionWindow::ask(QWidget* parent, QSettings& settings, const QString& keyPrefix,
                                         const CompressionSetup& setup)
{
    CompressionWindow window(settings, keyPrefix, parent);
    window.prepare(setup);
    window.exec();
    // The answer is copied out before the window is destroyed and wipes its own password.
    return window.choice();
}

} // namespace strivela
