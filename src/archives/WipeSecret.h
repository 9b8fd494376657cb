#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>

namespace strivela {

// Passwords are overwritten before their memory is given back, so that a later heap dump or
// swap file does not carry them. Copies held elsewhere (Qt shares string data) are the
// holder's to wipe; this only makes sure our own copies do not linger.
inline void wipeSecret(QByteArray& secret)
{
    if (!secret.isEmpty() && !secret.isDetached())
        secret.clear();
    if (!secret.isEmpty())
        std::memset(secret.data(), 0, static_cast<size_t>(secret.size()));
    secret.clear();
}

inline void wipeSecret(QString& secret)
{
    if (!secret.isEmpty() && !secret.isDetached())
        secret.clear();
    if (!secret.isEmpty())
        secret.fill(QChar(0));
    secret.clear();
}

} // namespace strivela
