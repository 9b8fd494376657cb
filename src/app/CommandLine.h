#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace strivela {

// What the command line asks to open.
struct LaunchRequest {
    QString path;        // empty: nothing to open
    bool folder = false;
};

// argv after the program name: "PATH", "PATH /d" (or "-d"), or one text holding both as the
// original single command line did ("\"PATH\" /d"). A PATH that is a folder opens as a folder.
// A "--" before the path only marks the end of the options and is dropped.
LaunchRequest parseCommandLine(const QStringList& arguments);

// "--private" before any "--": the comics opened leave no trace (see "Не запоминать").
bool privateRequested(const QStringList& arguments);

// What the program does before any window exists: the informational options are answered on
// the terminal, so they work without a display.
enum class StartAction { OpenWindow, PrintHelp, PrintVersion, RejectOption, DetectPanels };

struct StartRequest {
    StartAction action = StartAction::OpenWindow;
    QString option; // the option rejected
};

// argv after the program name. The first long option ("--name") decides; anything after a
// bare "--" is a path, whatever it begins with. Single-dash texts are left to the window, where
// "-d" is the folder switch and Qt takes its own ("-platform", "-style").
StartRequest classifyArguments(const QStringList& arguments);

// "--library [FOLDER]": the shelf is shown at start, FOLDER added to the library first.
struct LibraryRequest {
    QString folder;   // empty: none to add
};
std::optional<LibraryRequest> libraryRequest(const QStringList& arguments);

// The process's exit code for each answer given on the terminal, as Linux programs use them.
int exitCodeFor(StartAction action);

QString helpText();
QString versionText();
QString rejectedOptionText(const QString& option);

} // namespace strivela
