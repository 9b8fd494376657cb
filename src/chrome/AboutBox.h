#pragma once

#include "chrome/AboutInfo.h"
#include "chrome/LinkLabel.h"

#include <QDialog>

namespace strivela {

// "О программе "Halvik Strivela"": the version, the author line, the libraries the program
// uses and two links, to the program's site and its e-mail address. "Ok" or Esc closes it.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(const AboutInfo& info, LinkLabel::Opener opener, QWidget* parent = nullptr);

    static QString caption() { return QStringLiteral("О программе \"Halvik Strivela\""); }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QWidget* makeStrip();
    QWidget* makeText(const AboutInfo& info, LinkLabel::Opener opener);
    void plainLinksBut(LinkLabel* hovered);

    LinkLabel* m_site = nullptr;
    LinkLabel* m_mail = nullptr;
};

} // namespace strivela
