#pragma once

#include "loading/ComicSession.h"
#include "loading/DjvuBook.h"
#include "loading/PageList.h"
#include "loading/WorkFolder.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <memory>

namespace strivela {

// What describes the open comic. At most one is open; its work folder lives from its
// opening to the next close.
struct ComicState {
    QString sourcePath;      // as opened; a folder ends with "/"; empty when none is open
    std::unique_ptr<WorkFolder> workFolder;   // none while a plain folder is open
    std::unique_ptr<ComicSession> session;    // an archive being unpacked into the work folder
    std::unique_ptr<DjvuBook> djvu;           // a DjVu book: pages from the document, imported behind
    bool isExtendedFormat = false;
    PageList pages;

    bool isOpen() const { return !sourcePath.isEmpty(); }
    // True while every page can be read from its file; an archive's pages become readable
    // one by one as they are unpacked.
    bool isPageReady(int index) const { return !session || session->isReady(index); }
    QString workFolderPath() const { return workFolder ? workFolder->path() : QString(); }
    // The page files a save of the comic reads: what a DjVu book's import wrote when it was
    // stopped before the end is the comic then, as its "Отмена" promises.
    QStringList pageFilesToSave() const
    {
        QStringList files;
        for (int i = 0; i < pages.count(); ++i) {
            if (!djvu || QFileInfo::exists(pageFile(i)))
                files << pageFile(i);
        }
        return files;
    }
    // The file shown for page index: the full picture for the extended format.
    QString pageFile(int index) const
    {
        const QString listed = pages.pathOf(index);
        return isExtendedFormat ? Thumb2Full(listed) : listed;
    }
};

} // namespace strivela
