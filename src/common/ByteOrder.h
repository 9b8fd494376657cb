#pragma once

#include <QByteArray>
#include <QtEndian>

// Fixed-size numbers read from file headers. The caller has checked that the bytes reach far
// enough.
namespace strivela {

inline quint16 be16(const QByteArray& b, qint64 at) { return qFromBigEndian<quint16>(b.constData() + at); }
inline quint32 be32(const QByteArray& b, qint64 at) { return qFromBigEndian<quint32>(b.constData() + at); }
inline quint16 le16(const QByteArray& b, qint64 at) { return qFromLittleEndian<quint16>(b.constData() + at); }
inline quint32 le32(const QByteArray& b, qint64 at) { return qFromLittleEndian<quint32>(b.constData() + at); }
inline qint32 le32s(const QByteArray& b, qint64 at) { return qFromLittleEndian<qint32>(b.constData() + at); }
inline quint64 le64(const QByteArray& b, qint64 at) { return qFromLittleEndian<quint64>(b.constData() + at); }

} // namespace strivela
