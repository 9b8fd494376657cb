#pragma once

#include "export/CompressionSettings.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSettings;
class QSlider;

namespace strivela {

// The save-options window "Параметры сохранения": the format, its one option, and for
// archives a password. It reads the stored option of each format as it is selected and
// stores only the selected one, and only on "Ok".
class CompressionWindow : public QDialog {
    Q_OBJECT
public:
    // Asks for a new password twice; "" when cancelled.
    using PasswordAsker = std::function<QString(QWidget* parent)>;

    CompressionWindow(QSettings& settings, const QString& keyPrefix, QWidget* parent = nullptr);
    ~CompressionWindow() override;

    void prepare(const CompressionSetup& setup);
    void setPasswordAsker(PasswordAsker asker) { m_askPassword = std::move(asker); }

    // Empty (value 0) unless the window was closed with "Ok".
    CompressionChoice choice() const { return m_choice; }

    // The window shown modally with the caller's set-up; its answer.
    static CompressionChoice ask(QWidget* parent, QSettings& settings, const QString& keyPrefix,
                                 const CompressionSetup& setup);

    void accept() override;
    void reject() override;

private:
    void buildLayout();
    QRadioButton* formatButton(CompressionFormat format) const;
    void selectFormat(CompressionFormat format);
    void onSliderMoved(int position);
    void onMethodChosen(int index);
    void askPassword();

    QSettings& m_settings;
    QString m_keyPrefix;
    PasswordAsker m_askPassword;
    CompressionFormat m_format = CompressionFormat::Jpeg;
    int m_value = 0;
    QString m_password;
    CompressionChoice m_choice;

    QRadioButton* m_jpeg = nullptr;
    QRadioButton* m_png = nullptr;
    QRadioButton* m_tiff = nullptr;
    QGroupBox* m_sliderFrame = nullptr;
    QGroupBox* m_tiffFrame = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_valueLabel = nullptr;
    QComboBox* m_methods = nullptr;
    QPushButton* m_passwordButton = nullptr;
};

} // namespace strivela
