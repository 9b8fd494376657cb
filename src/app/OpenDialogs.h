#pragma once

class QFileDialog;
class QString;

namespace strivela {

// The dialog that opens a comic: its caption, the one existing file it asks for and the
// filters, whose extensions match in any letter case.
void configureOpenDialog(QFileDialog& dialog);

// The dialog that opens a folder of images, starting in startFolder: Qt's own folder browser
// (the system's has no room for a prompt) with its caption and the prompt over its view; its
// confirm button is enabled only while the chosen folder directly holds a picture.
void configureFolderDialog(QFileDialog& dialog, const QString& startFolder);

} // namespace strivela
