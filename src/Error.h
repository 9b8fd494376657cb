#pragma once

#include <QString>

#include <stdexcept>

namespace strivela {

// A failure with a number and a description. Subsystems throw or return it; the edge that
// shows messages turns it into "Ошибка " + number + ... + description.
struct Error : std::runtime_error {
    Error(int number, const QString& description)
        : std::runtime_error(description.toStdString()), number(number), description(description)
    {
    }
    int number;
    QString description;
};

} // namespace strivela
