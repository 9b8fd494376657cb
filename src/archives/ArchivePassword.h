#pragma once

#include <QString>

namespace strivela {

class ExtractionUi;

// The password of one opened archive: asked through the window at most once (a refusal or a
// wrong answer is not followed by a second prompt) and wiped from memory when the open ends.
class ArchivePassword {
public:
    ArchivePassword(const QString& archivePath, ExtractionUi& ui);
    ~ArchivePassword();
    ArchivePassword(const ArchivePassword&) = delete;
    ArchivePassword& operator=(const ArchivePassword&) = delete;

    // The answer, asked for the first time it is wanted.
    QString ask();
    bool wasAsked() const { return m_asked; }
    // What was answered so far; empty before the question.
    const QString& given() const { return m_password; }

private:
    QString m_path;
    ExtractionUi& m_ui;
    QString m_password;
    bool m_asked = false;
};

} // namespace strivela
