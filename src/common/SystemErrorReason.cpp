/*
 * Turns an errno value and the kind of access into a Russian phrase that ends a sentence. The
 * access changes the wording only for refused permission and for a missing entry; numbers without
 * a case fall through to the system's own text.
 */
#include "common/SystemErrorReason.h"

#include <cerrno>
#include <cstring>

namespace strivela {

QString systemErrorReason(int number, FileAccess access)
{
    const bool writing = access == FileAccess::Write;
    switch (number) {
    case EACCES:
    case EPERM:
        return writing ? QStringLiteral("нет прав на запись в эту папку")
                       : QStringLiteral("нет прав на чтение этого файла");
    case EROFS:
        return QStringLiteral("диск или папка доступны только для чтения");
    case ENOSPC:
        return QStringLiteral("на диске не осталось свободного места");
    case EDQUOT:
        return QStringLiteral("на диске не осталось места, отведённого вам");
    case ENOENT:
        // Creating a file does not need the file to exist, only its folder, so ENOENT on a write
        // is put down to the folder.
        return writing ? QStringLiteral("такой папки нет") : QStringLiteral("такого файла нет");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя файла");
    case EEXIST:
        return QStringLiteral("файл с таким именем уже есть");
    case EISDIR:
        return QStringLiteral("это папка, а не файл");
    default:
        break;
    }
    // strerror's text is the system's (English under most locales); the sentence before it has
    // said in Russian what failed.
    return QString::fromLocal8Bit(std::strerror(number));
}

} // namespace strivela
