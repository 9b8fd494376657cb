#pragma once

#include <QString>

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

namespace strivela {

// A failure with a number and a description. Subsystems throw or return it; the edge that
// shows messages turns it into the program's text with errorMessage.
struct Error : std::runtime_error {
    Error(int number, const QString& description)
        : std::runtime_error(description.toStdString()), number(number), description(description)
    {
    }
    int number;
    QString description;
};

// Any exception caught at an edge, as an Error to report: our own as it is, running out of
// memory under the system's number with its text after ours, anything else under 0 with its
// own text.
inline Error toError(const std::exception& caught)
{
    if (const auto* own = dynamic_cast<const Error*>(&caught))
        return *own;
    if (dynamic_cast<const std::bad_alloc*>(&caught))
        return Error(ENOMEM, QStringLiteral("Не хватает памяти: %1").arg(QString::fromLocal8Bit(std::strerror(ENOMEM))));
    return Error(0, QString::fromLocal8Bit(caught.what()));
}

// An exception caught with catch (...), as an Error to report: a std::exception as above,
// anything else under 0 with a text of our own.
inline Error toError(const std::exception_ptr& caught)
{
    try {
        std::rethrow_exception(caught);
    } catch (const std::exception& e) {
        return toError(e);
    } catch (...) {
    }
    return Error(0, QStringLiteral("Неизвестная ошибка."));
}

// Runs body where no exception may pass on: the end of a worker thread, a slot the event loop
// calls, a step whose failure must not stop the next. Whatever body throws goes to failed as an
// Error; should failed throw in turn (no memory left even for the message), that is dropped
// and the false returned is all that is left.
template <typename Body, typename Failed>
bool runCaught(Body&& body, Failed&& failed) noexcept
{
    try {
        body();
        return true;
    } catch (...) {
        try {
            failed(toError(std::current_exception()));
        } catch (...) {
            // Nothing more can be said.
        }
        return false;
    }
}

// The program's text for an unexpected failure: "Ошибка " + number + where, then the
// description on a line of its own. where names the procedure (" в LoadArc:") or is ":" alone
// (the command dispatcher, saving).
inline QString errorMessage(const Error& error, const QString& where)
{
    return QStringLiteral("Ошибка ") + QString::number(error.number) + where + QLatin1Char('\n') + error.description;
}

} // namespace strivela
