/*
 * Keeps the one answer the user gives for an archive and hands that stored text to each later
 * caller of ask().
 */
#include "archives/ArchivePassword.h"

#include "archives/ArchiveExtraction.h"
#include "archives/WipeSecret.h"

namespace strivela {

ArchivePassword::ArchivePassword(const QString& archivePath, ExtractionUi& ui)
    : m_path(archivePath)
    , m_ui(ui)
{
}

ArchivePassword::~ArchivePassword()
{
    wipeSecret(m_password);
}

QString ArchivePassword::ask()
{
    if (!m_asked) {
        // Set before the prompt, so an empty answer counts as asked too.
        m_asked = true;
        m_password = m_ui.askPassword(m_path);
    }
    return m_password;
}

} // namespace strivela
