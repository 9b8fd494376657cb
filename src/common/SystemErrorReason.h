#pragma once

#include <QString>

namespace strivela {

// What the program was doing with a file when the system refused.
enum class FileAccess {
    Read,    // opening or reading a file
    Write,   // creating, writing or renaming a file in a folder
};

// Why the system refused, in the reader's words, as the end of a sentence that names the file
// or the folder: "нет прав на запись в эту папку". The common failures each have a sentence
// of their own; a rare one keeps the system's own text, which the sentence before it
// explains. No full stop at the end.
QString systemErrorReason(int number, FileAccess access);

} // namespace strivela
