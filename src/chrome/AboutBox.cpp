/*
 * Builds a fixed-size dialog from an AboutInfo: a painted picture strip on the left, a dividing
 * line, and a column of texts, credits and two links on the right. The constructor sets font, size
 * and palette first, because the children built afterwards take their font from the dialog and the
 * strip reads its height. Hovering is shared work: a link that reports the pointer makes the other
 * one plain, and a mouse move that reaches the dialog itself makes both plain.
 */
#include "chrome/AboutBox.h"

#include "chrome/IconSet.h"
#include "chrome/Panel3d.h"
#include "chrome/ToolbarGradient.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace strivela {

namespace {

constexpr int StripWidth = 100;

QLabel* boldLabel(const QString& text, QWidget* parent)
{
    // Bold is set on a copy of the label's own font, so family and size still come from the
    // parent.
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QFont dialogFont()
{
    // At 96 dpi, 8.25 points are 8.25 * 96 / 72 = 11 pixels. The style hint steers the choice of a
    // substitute where Tahoma is not installed.
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The picture strip: the toolbar gradient turned on its side, the program's open-comic icon
// large near its top.
QPixmap stripPicture(int height)
{
    // A new pixmap has undefined contents; the gradient drawn over its whole rectangle is what
    // fills it.
    QPixmap strip(StripWidth, height);
    QPainter p(&strip);
    const QImage gradient = ToolbarGradient::draw();
    QTransform turn;
    // A negative angle turns anticlockwise, so the gradient's left end comes out at the bottom.
    // Drawing into strip.rect() then stretches it to the strip's size.
    turn.rotate(-90);
    p.drawImage(strip.rect(), gradient.transformed(turn));
    const IconSet icons;
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Centred across the strip: (100 - 64) / 2 leaves 18 pixels on either side.
    p.drawPixmap(QRect((StripWidth - 64) / 2, 24, 64, 64), icons.pixmap(QStringLiteral("op")));
    return strip;
}

} // namespace

AboutBox::AboutBox(const AboutInfo& info, LinkLabel::Opener opener, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(caption());
    setFont(dialogFont());
    // Must come before makeStrip(), which paints its picture to height(), here 318.
    setFixedSize(455, 318);
    // Without tracking, Qt sends move events only while a button is held, and the links would not
    // go plain when the pointer leaves them. The text widget covers this area and needs the same
    // setting.
    setMouseTracking(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Base));
    setPalette(p);
    setAutoFillBackground(true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(makeStrip());
    row->addWidget(Panel3d::verticalLine(this));
    row->addWidget(makeText(info, std::move(opener)), 1);
}

QWidget* AboutBox::makeStrip()
{
    auto* strip = new QLabel(this);
    strip->setObjectName(QStringLiteral("Picture1"));
    strip->setFixedWidth(StripWidth);
    strip->setPixmap(stripPicture(height()));
    strip->setAlignment(Qt::AlignTop);
    return strip;
}

QWidget* AboutBox::makeText(const AboutInfo& info, LinkLabel::Opener opener)
{
    auto* text = new QWidget(this);
    text->setMouseTracking(true);
    auto* column = new QVBoxLayout(text);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);

    auto* version = new QHBoxLayout;
    version->addWidget(boldLabel(QStringLiteral("Версия:"), text));
    auto* versionText = boldLabel(info.version, text);
    versionText->setObjectName(QStringLiteral("Label3"));
    version->addWidget(versionText, 1);
    column->addLayout(version);
    column->addWidget(Panel3d::horizontalLine(text));

    auto* author = new QHBoxLayout;
    author->addWidget(boldLabel(QStringLiteral("Автор:"), text));
    auto* authorText = new QLabel(info.author, text);
    authorText->setObjectName(QStringLiteral("Label5"));
    author->addWidget(authorText, 1);
    column->addLayout(author);
    column->addWidget(Panel3d::horizontalLine(text));

    column->addWidget(new QLabel(QStringLiteral("В программе использованы библиотеки:"), text));
    auto* credits = new QPlainTextEdit(info.creditsText(), text);
    credits->setObjectName(QStringLiteral("Text1"));
    credits->setReadOnly(true);
    credits->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    credits->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    column->addWidget(credits, 1);
    column->addWidget(Panel3d::horizontalLine(text));

    // Both links take the opener, so it is copied here and not moved.
    m_site = new LinkLabel(info.siteCaption(), info.siteUrl, opener, text);
    m_site->setObjectName(QStringLiteral("siteLink"));
    m_mail = new LinkLabel(info.email, info.mailTarget(), opener, text);
    m_mail->setObjectName(QStringLiteral("mailLink"));
    auto* links = new QGridLayout;
    // The first letter of "Cайт:" is the Latin C, as the box has always shown it.
    links->addWidget(boldLabel(QStringLiteral("Cайт:"), text), 0, 0);
    links->addWidget(m_site, 0, 1);
    links->addWidget(boldLabel(QStringLiteral("E-mail:"), text), 1, 0);
    links->addWidget(m_mail, 1, 1);
    links->setColumnStretch(1, 1);
    auto* ok = new QPushButton(QStringLiteral("Ok"), text);
    ok->setObjectName(QStringLiteral("Command2"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The button spans both link rows in the last column; the stretch on column 1 pushes it to the
    // right edge.
    links->addWidget(ok, 0, 2, 2, 1, Qt::AlignBottom | Qt::AlignRight);
    column->addLayout(links);

    for (LinkLabel* link : {m_site, m_mail})
        connect(link, &LinkLabel::hovered, this, &AboutBox::plainLinksBut);
    return text;
}

void AboutBox::plainLinksBut(LinkLabel* hovered)
{
    // Passing nullptr matches neither link, so both lose their hover look.
    for (LinkLabel* link : {m_site, m_mail}) {
        if (link != hovered)
            link->setLook(LinkLabel::Look::Plain);
    }
}

void AboutBox::mouseMoveEvent(QMouseEvent* event)
{
    plainLinksBut(nullptr);
    QDialog::mouseMoveEvent(event);
}

} // namespace strivela
