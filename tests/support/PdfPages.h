#pragma once

// Counting the sheets of a PDF that Qt wrote, without a PDF reader.

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace fixtures {

inline int pdfPageCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(file.readAll());
    // Page objects, not the page tree ("/Type /Pages").
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    int count = 0;
    for (auto it = page.globalMatch(text); it.hasNext(); it.next())
        ++count;
    return count;
}

} // namespace fixtures
