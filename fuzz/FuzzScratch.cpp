/*
 * Lays one input out on disk and later checks what a reader left around it. The work folder is
 * made first and the input written after it; the ready flag turns true only when both worked, so
 * callers test it before using the paths.
 */
#include "FuzzScratch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace strivela::fuzz {

namespace {

constexpr const char* kWorkFolder = "work";

} // namespace

FuzzScratch::FuzzScratch(const QString& inputName, const QByteArray& input)
    : m_inputName(inputName)
{
    if (!m_root.isValid() || !QDir(m_root.path()).mkdir(QLatin1String(kWorkFolder)))
        return;
    QFile file(inputPath());
    // A short write counts as failure, while an empty input passes with 0 bytes written of 0.
    m_ready = file.open(QIODevice::WriteOnly) && file.write(input) == input.size();
}

QString FuzzScratch::inputPath() const
{
    return m_root.filePath(m_inputName);
}

QString FuzzScratch::workFolder() const
{
    return m_root.filePath(QLatin1String(kWorkFolder));
}

QStringList FuzzScratch::strayEntries() const
{
    QStringList stray;
    const QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList beside = QDir(m_root.path()).entryList(everything);
    for (const QString& name : beside) {
        if (name != m_inputName && name != QLatin1String(kWorkFolder))
            stray << QStringLiteral("written beside the work folder: ") + name;
    }
    const QFileInfoList inside = QDir(workFolder()).entryInfoList(everything);
    for (const QFileInfo& entry : inside) {
        // isFile() follows links, so a link to a regular file has to be caught by the first test.
        if (entry.isSymLink() || !entry.isFile())
            stray << QStringLiteral("not a regular file in the work folder: ") + entry.fileName();
    }
    return stray;
}

} // namespace strivela::fuzz
