#pragma once

#include <QString>

namespace strivela {

// A menu item's caption read the way the menu skin reads it: a leading marker ("-" a
// separator, "#" a check-mark item, "*" a bullet-mark item), an optional help part between
// the first two "|", and the text that is shown. The program keeps writing plain captions on
// ordinary items; only the drawing reads them this way.
class MenuCaption {
public:
    enum class Mark { None, Separator, Check, Bullet };

    static MenuCaption parse(const QString& caption);

    Mark mark() const { return m_mark; }
    // What is drawn: the marker dropped, the tab and shortcut label kept.
    const QString& text() const { return m_text; }
    const QString& help() const { return m_help; }
    // The part before the first tab, and the shortcut label after it (empty when none).
    QString label() const;
    QString shortcut() const;
    // A checked item draws a check only when its caption asks for one; every other checked
    // item draws a bullet.
    bool checkMark() const { return m_mark == Mark::Check; }

private:
    Mark m_mark = Mark::None;
    QString m_text;
    QString m_help;
};

} // namespace strivela
