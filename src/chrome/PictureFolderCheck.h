#pragma once

#include <QString>
#include <QStringList>

namespace strivela {

// Whether a folder may be confirmed in the folder browser: it must directly hold a file
// matching one of the patterns, letters of any case. A folder that cannot be read or is gone
// holds nothing that could be opened, so it does not pass.
class PictureFolderCheck {
public:
    // The patterns the program asks for, in the browser's "|"-separated form.
    static QString imagePatterns() { return QStringLiteral("*.jpeg|*.jpg|*.jpe|*.gif|*.png|*.bmp"); }

    explicit PictureFolderCheck(const QString& patterns = imagePatterns());

    // With an empty first pattern every folder passes: nothing is checked.
    bool checks() const { return !m_patterns.isEmpty(); }
    bool passes(const QString& folder) const;

private:
    QStringList m_patterns;
};

} // namespace strivela
