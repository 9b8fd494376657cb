#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace strivela::fuzz {

// A private folder for one hostile input: the input is written there as a file under the
// name the program would meet it by, beside an empty work folder to unpack or render into.
// Everything goes when the scratch does.
class FuzzScratch {
public:
    FuzzScratch(const QString& inputName, const QByteArray& input);
    FuzzScratch(const FuzzScratch&) = delete;
    FuzzScratch& operator=(const FuzzScratch&) = delete;

    bool isReady() const { return m_ready; }
    QString inputPath() const;
    QString workFolder() const;

    // What breaks the work folder's promise: anything written beside the input and the work
    // folder, and inside the work folder anything but regular files (a folder, a link).
    QStringList strayEntries() const;

private:
    QTemporaryDir m_root;
    QString m_inputName;
    bool m_ready = false;
};

} // namespace strivela::fuzz
