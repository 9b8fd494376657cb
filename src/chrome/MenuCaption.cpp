/*
 * Splits a menu caption into mark, help and shown text. The mark comes from the first character of
 * the whole caption; the text is what follows the second bar, or the whole caption when there are
 * fewer than two bars. Label and shortcut are cut from that text on each call.
 */
#include "chrome/MenuCaption.h"

namespace strivela {

namespace {

MenuCaption::Mark markOf(QChar first)
{
    if (first == QLatin1Char('-'))
        return MenuCaption::Mark::Separator;
    if (first == QLatin1Char('#'))
        return MenuCaption::Mark::Check;
    if (first == QLatin1Char('*'))
        return MenuCaption::Mark::Bullet;
    return MenuCaption::Mark::None;
}

// "&1 Name": the numbered entries of a list, drawn with a bullet when checked.
bool isNumberedEntry(const QString& caption)
{
    return caption.size() >= 3 && caption.at(0) == QLatin1Char('&') && caption.at(1) >= QLatin1Char('1')
        && caption.at(1) <= QLatin1Char('9') && caption.at(2) == QLatin1Char(' ');
}

} // namespace

MenuCaption MenuCaption::parse(const QString& caption)
{
    MenuCaption parsed;
    const int firstBar = int(caption.indexOf(QLatin1Char('|')));
    const int secondBar = firstBar < 0 ? -1 : int(caption.indexOf(QLatin1Char('|'), firstBar + 1));
    const bool hasHelp = secondBar >= 0;
    if (hasHelp) {
        parsed.m_help = caption.mid(firstBar + 1, secondBar - firstBar - 1);
        parsed.m_text = caption.mid(secondBar + 1);
    } else {
        parsed.m_text = caption;
    }
    if (caption.isEmpty())
        return parsed;
    parsed.m_mark = markOf(caption.at(0));
    // With help present, the cut after the second bar has already dropped the marker:
    // "#|Hint|Open" gives "Open", while "#Open" still has to lose its first character here.
    if (parsed.m_mark != Mark::None && !hasHelp)
        parsed.m_text.remove(0, 1);
    // The digit is no marker, so "&1 Name" keeps its whole text.
    if (parsed.m_mark == Mark::None && isNumberedEntry(caption))
        parsed.m_mark = Mark::Bullet;
    return parsed;
}

QString MenuCaption::label() const
{
    const int tab = int(m_text.indexOf(QLatin1Char('\t')));
    return tab < 0 ? m_text : m_text.left(tab);
}

QString MenuCaption::shortcut() const
{
    const int tab = int(m_text.indexOf(QLatin1Char('\t')));
    return tab < 0 ? QString() : m_text.mid(tab + 1);
}

} // namespace strivela
