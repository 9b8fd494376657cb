#pragma once

#include <QString>

// What this process holds now, as the kernel tells it, and what lies in a temporary folder.
struct ProcessFigures {
    double residentMiB = 0;
    int openDescriptors = 0;
    int threads = 0;
    int workFolders = 0;   // "~rlq*" folders in the temporary folder
    int lockFiles = 0;     // "~rlq*.lock" files there

    static ProcessFigures now(const QString& tempFolder);
};
