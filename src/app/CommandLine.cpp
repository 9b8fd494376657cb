/*
 * Turns the arguments after the program name into small answers: whether the run is served on the
 * terminal or in a window, which path to open, whether traces are kept, and which folder joins the
 * library. Each parser scans the list it is given on its own and keeps nothing between calls, so
 * they need no order among them. They agree on one rule: a long option counts only before the
 * first bare "--".
 */
#include "app/CommandLine.h"

#include <QDir>
#include <QFileInfo>

namespace strivela {

namespace {

const QString kEndOfOptions = QStringLiteral("--");
const QString kPrivate = QStringLiteral("--private");

QString stripQuotes(QString text)
{
    // Each end is tested by itself, so a quote without its partner is removed too.
    if (text.startsWith(QLatin1Char('"')))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char('"')))
        text.chop(1);
    return text;
}

bool isFolderSwitch(const QString& text)
{
    // "/d" may stand anywhere in the text, as in the rest cut from a quoted path, while "-d" must
    // be the whole of it. Case is ignored.
    const QString t = text.trimmed().toLower();
    return t.contains(QLatin1String("/d")) || t == QLatin1String("-d");
}

} // namespace

bool privateRequested(const QStringList& arguments)
{
    // Positions are compared because a "--private" standing after "--" is a path.
    const int at = arguments.indexOf(kPrivate);
    const int end = arguments.indexOf(kEndOfOptions);
    return at >= 0 && (end < 0 || at < end);
}

LaunchRequest parseCommandLine(const QStringList& argumentsGiven)
{
    QStringList arguments = argumentsGiven;
    // Only the first match goes, which is the one found before "--"; a later one stays as a
    // possible path.
    if (privateRequested(arguments))
        arguments.removeOne(kPrivate);
    // Must follow the check above, which needs the marker in its place. A second "--" is kept.
    arguments.removeOne(kEndOfOptions);
    LaunchRequest request;
    if (arguments.isEmpty())
        return request;
    QString path = arguments.first().trimmed();
    bool folderSwitch = false;
    for (int i = 1; i < arguments.size(); ++i)
        folderSwitch = folderSwitch || isFolderSwitch(arguments.at(i));
    // One argument may carry the switch after a quoted path, as a single command line would.
    if (path.startsWith(QLatin1Char('"'))) {
        // For "/a b" /d in one argument the closing quote is at 5 of 9 characters: the text from 6
        // on is tested as the switch, and the first 6 stay as the path. A closing quote at the
        // very end leaves nothing to test.
        const int close = path.indexOf(QLatin1Char('"'), 1);
        if (close > 0 && close < path.size() - 1) {
            folderSwitch = folderSwitch || isFolderSwitch(path.mid(close + 1));
            path = path.left(close + 1);
        }
    }
    path = stripQuotes(path).trimmed();
    if (path.isEmpty())
        return request;
    // A path relative to where the program was started is made whole, so that captions and
    // the folder dialog have a folder to name.
    const QFileInfo info(path);
    // An absolute path is kept as it was typed; only a relative one is cleaned.
    request.path = info.isRelative() ? QDir::cleanPath(info.absoluteFilePath()) : path;
    // The disk is asked here, so a folder needs no switch, and a missing path counts as a folder
    // only with one.
    request.folder = folderSwitch || info.isDir();
    return request;
}

std::optional<LibraryRequest> libraryRequest(const QStringList& arguments)
{
    const int at = arguments.indexOf(QStringLiteral("--library"));
    const int end = arguments.indexOf(kEndOfOptions);
    // No value means the library was not asked for; a request with an empty folder means it was,
    // with nothing to add.
    if (at < 0 || (end >= 0 && end < at))
        return std::nullopt;
    LibraryRequest request;
    if (at + 1 < arguments.size() && arguments.at(at + 1) != kEndOfOptions) {
        const QFileInfo info(arguments.at(at + 1));
        request.folder = QDir::cleanPath(info.absoluteFilePath());
    } else if (at + 2 < arguments.size()) {
        // The argument after the option is "--" here, so the folder is the one behind it:
        // "--library -- -x" gives the folder "-x" made absolute.
        request.folder = QDir::cleanPath(QFileInfo(arguments.at(at + 2)).absoluteFilePath());
    }
    return request;
}

StartRequest classifyArguments(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument == kEndOfOptions)
            break;
        // The marker doubles as the prefix of long options; paths and single-dash texts are passed
        // over.
        if (!argument.startsWith(kEndOfOptions))
            continue;
        if (argument == QLatin1String("--help"))
            return {StartAction::PrintHelp, {}};
        if (argument == QLatin1String("--version"))
            return {StartAction::PrintVersion, {}};
        // The default answer opens the window, and the options after this one are not looked at.
        if (argument == QLatin1String("--library"))
            return {};
        if (argument == QLatin1String("--panels"))
            return {StartAction::DetectPanels, {}};
        // Only an order for "--panels", which may come after it.
        if (argument == QLatin1String("--manga"))
            continue;
        // Only a way of opening what follows; the path decides.
        if (argument == kPrivate)
            continue;
        return {StartAction::RejectOption, argument};
    }
    return {};
}

int exitCodeFor(StartAction action)
{
    // 2 is what the shell's own tools answer to a wrong usage.
    return action == StartAction::RejectOption ? 2 : 0;
}

QString helpText()
{
    return QStringLiteral(
        "Использование: strivela [ПУТЬ [/d]]\n"
        "Просмотр комиксов, диафильмов и книг DjVu.\n"
        "\n"
        "  ПУТЬ        комикс (CBZ, CBR, CB7, CBT, MVOK), документ DOCX, XLSX или PPTX,\n"
        "              книга DjVu или папка с изображениями\n"
        "  /d, -d      ПУТЬ — папка с изображениями\n"
        "  --          всё, что дальше, — путь, даже если начинается с «-»\n"
        "  --library [ПАПКА]  открыть библиотеку, сначала добавив в неё ПАПКУ\n"
        "  --private   не запоминать: без недавних файлов, мест остановки, закладок\n"
        "              и библиотеки\n"
        "  --panels [--manga] ИЗОБРАЖЕНИЕ...  найти кадры на страницах и вывести их\n"
        "              в формате JSON, по строке на изображение (--manga: справа налево)\n"
        "  --help      показать эту справку и выйти\n"
        "  --version   показать версию и выйти\n");
}

QString versionText()
{
    // The version macro has to be a string literal, as it is joined to its neighbours at compile
    // time.
    return QStringLiteral("Strivela " STRIVELA_VERSION "\n");
}

QString rejectedOptionText(const QString& option)
{
    return QStringLiteral("strivela: неизвестный параметр «%1»\n"
                          "Справка: strivela --help\n")
        .arg(option);
}

} // namespace strivela
