#pragma once

#include "archives/ArchivePassword.h"
#include "archives/ArchiveProbe.h"
#include "archives/ComicArchive.h"
#include "archives/DiskSpaceGuard.h"
#include "archives/cUnzip.h"

#include <QSet>

namespace strivela {

class ExtractionUi;

// A ZIP, 7z or tar comic read through cUnzip (libarchive): only its image members are pages,
// or every member when none is an image, and a member no password can open is never one.
class ZipFamilyArchive : public ComicArchive {
public:
    ZipFamilyArchive(const QString& path, ArchiveFamily family, const QString& workFolder, ExtractionUi& ui,
                     ArchivePassword& password, const DiskSpaceGuard& guard);

    QStringList list() override;
    bool extract(const QStringList& names, const Unpacked& unpacked, const StopRequested& stop) override;
    bool extractAlone(const QString& name) override;
    void reportProblems() override;

private:
    bool memberWanted(int index) const;
    bool undecryptable(int index) const;

    QString m_path;
    ArchiveFamily m_family;
    QString m_workFolder;
    ExtractionUi& m_ui;
    ArchivePassword& m_password;
    DiskSpaceGuard m_guard;

    cUnzip m_zip;
    bool m_allMembers = false;
    cUnzip::Problem m_listProblem = cUnzip::Problem::None;
    QString m_listDetail;
    cUnzip::Problem m_problem = cUnzip::Problem::None;
    QString m_detail;
    QStringList m_names;
    QSet<QString> m_tried;
    bool m_done = false;
};

} // namespace strivela
