#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace strivela {

// Writes a ZIP archive from a list of files over libarchive. Every member is stored under
// the file's bare name, in list order, with no folder entries; with encryption set, every member
// is encrypted with the traditional PKWARE method, which every comic reader can open.
// There is no limit on the number of files.
class cZip {
public:
    // Asked once per run for the encryption password; confirm is true for a repeated request.
    // Returning false, or a password that is blank once trimmed, cancels the run.
    using PasswordRequest = std::function<bool(QString& password, int maxPasswordLength, bool confirm)>;
    // Told the name of each file before it is added; returning true stops the run.
    using Cancel = std::function<bool(const QString& file)>;

    // Result codes of our own; anything else is the errno of the failing call.
    static constexpr int ResultCancelled = 1;
    static constexpr int ResultNoPassword = 2;
    static constexpr int ResultArchive = 3;   // libarchive refused without an errno

    static constexpr int MaxPasswordLength = 255;

    QString ZipFile() const { return m_zipFile; }
    void setZipFile(const QString& path) { m_zipFile = path; }
    void setEncrypt(bool encrypt) { m_encrypt = encrypt; }

    void ClearFileSpecs() { m_specs.clear(); }
    void AddFileSpec(const QString& spec) { m_specs.append(spec); }
    int FileSpecCount() const { return m_specs.size(); }
    // 1-based, as the list is numbered.
    QString FileSpec(int index) const { return m_specs.value(index - 1); }

    void onPasswordRequest(PasswordRequest handler) { m_passwordRequest = std::move(handler); }
    void onCancel(Cancel handler) { m_cancel = std::move(handler); }

    // Writes ZipFile from the list. A run that fails removes what it had written of ZipFile.
    void Zip();
    bool Success() const { return m_result == 0; }
    int result() const { return m_result; }
    // What went wrong in the last run, in words; empty after a success.
    QString errorText() const { return m_errorText; }

private:
    bool askPassword(QString& password);
    void fail(int result, const QString& text);

    QString m_zipFile;
    bool m_encrypt = false;
    QStringList m_specs;
    PasswordRequest m_passwordRequest;
    Cancel m_cancel;
    int m_result = 0;
    QString m_errorText;
};

} // namespace strivela
