#pragma once

#include "archives/ArchivePassword.h"
#include "archives/ComicArchive.h"
#include "archives/DiskSpaceGuard.h"

#include <memory>

namespace strivela {

class CTKUnrar;
class ExtractionUi;

// A RAR comic read through a reader of its own, made for this archive from the program's RAR
// library: its events are answered here for as long as the archive is open, and no other
// open shares them. Every member is a page once one image is listed; unpacking reads the
// archive in one pass.
class RarComicArchive : public ComicArchive {
public:
    RarComicArchive(const QString& path, const CTKUnrar& library, const QString& workFolder, ExtractionUi& ui,
                    ArchivePassword& password, const DiskSpaceGuard& guard);
    ~RarComicArchive() override;

    QStringList list() override;
    bool extract(const QStringList& names, const Unpacked& unpacked, const StopRequested& stop) override;
    bool extractAlone(const QString& name) override;
    void reportProblems() override {}

private:
    QString m_path;
    QString m_workFolder;
    ExtractionUi& m_ui;
    ArchivePassword& m_password;
    std::unique_ptr<CTKUnrar> m_unrar;
    QStringList m_names;
};

} // namespace strivela
