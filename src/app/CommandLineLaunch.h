#pragma once

#include "app/CommandLine.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace strivela {

// The comic named on the command line, opened once the window is on the screen, so that the
// user sees the window at once, and opened only once however often the window is activated.
class CommandLineLaunch : public QObject {
    Q_OBJECT
public:
    using Open = std::function<void(const LaunchRequest&)>;

    explicit CommandLineLaunch(Open open, QObject* parent = nullptr);

    void setArguments(const QStringList& arguments) { m_arguments = arguments; }
    // Opens what the arguments name, the first time they name something.
    void take();
    // take() once the view has been drawn: at once when it has been.
    void takeWhenShown();
    // A view was drawn (the page view or the continuous one, whichever is on screen).
    void viewPainted();

private:
    void takeSoon();

    Open m_open;
    QStringList m_arguments;
    bool m_pending = true;
    bool m_waits = false;
    bool m_painted = false;
};

} // namespace strivela
