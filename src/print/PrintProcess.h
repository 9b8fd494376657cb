#pragma once

#include <QWidget>

namespace strivela {

// The small window "Подготовка изображения к печати..." that stays on top while a page is
// resampled and sent to the printer.
class PrintProcess : public QWidget {
    Q_OBJECT
public:
    explicit PrintProcess(QWidget* parent = nullptr);
    // Shows the window and lets it be drawn before the work starts.
    void showNow();
};

} // namespace strivela
