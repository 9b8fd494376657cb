/*
 * Builds the dialog for editing the commands' keys and applies each edit to m_keys. An edit takes
 * the list's current row as its command, changes m_keys, and then has fill() rebuild the rows from
 * it, so the list holds no key state of its own. A refused key leaves the map and the rows as they
 * were and puts the reason in the label. The caller takes the result from keys() once the dialog
 * is accepted.
 */
#include "app/KeyEditor.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace strivela {

namespace {

// Holds the command's number on column 0 of its row; chosen() and choose() match rows by it, not
// by caption.
constexpr int commandRole = Qt::UserRole;

} // namespace

KeyEditor::KeyEditor(const KeyMap& keys, QWidget* parent)
    : QDialog(parent)
    , m_keys(keys)
{
    setWindowTitle(QStringLiteral("Клавиши"));
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Команда"), QStringLiteral("Клавиши")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_field = new QKeySequenceEdit(this);
    auto* replace = new QPushButton(QStringLiteral("Назначить"), this);
    auto* add = new QPushButton(QStringLiteral("Добавить"), this);
    auto* clear = new QPushButton(QStringLiteral("Очистить"), this);
    auto* defaults = new QPushButton(QStringLiteral("По умолчанию"), this);
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));

    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(new QLabel(QStringLiteral("Клавиша:"), this));
    keyRow->addWidget(m_field, 1);
    keyRow->addWidget(replace);
    keyRow->addWidget(add);
    keyRow->addWidget(clear);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(defaults);
    bottom->addStretch();
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(keyRow);
    layout->addWidget(m_message);
    layout->addLayout(bottom);

    connect(replace, &QPushButton::clicked, this, [this] { assign(firstPress(), false); });
    connect(add, &QPushButton::clicked, this, [this] { assign(firstPress(), true); });
    connect(clear, &QPushButton::clicked, this, &KeyEditor::clearChosen);
    connect(defaults, &QPushButton::clicked, this, &KeyEditor::restoreDefaults);
    // Rebuilding the rows in fill() moves the current item as well, so a successful edit also
    // empties the field.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { m_message->clear(); m_field->clear(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    fill();
    // The first fill() has no current row to restore, so one is chosen here for the buttons to act
    // on.
    m_list->setCurrentItem(m_list->topLevelItem(0));
    resize(560, 520);
}

void KeyEditor::fill()
{
    // Taken before clear(), which drops the current item; it is -1 when there is none. Rows follow
    // table order, so the same number finds the same command again.
    const int current = m_list->currentIndex().row();
    m_list->clear();
    for (const CommandRow& row : CommandTable::rows()) {
        auto* item = new QTreeWidgetItem(m_list, {KeyMap::commandName(row.command),
                                                  m_keys.keysOf(row.command).isEmpty()
                                                      ? QString()
                                                      : QKeySequence::listToString(m_keys.keysOf(row.command),
                                                                                   QKeySequence::NativeText)});
        item->setData(0, commandRole, int(row.command));
    }
    if (current >= 0)
        m_list->setCurrentItem(m_list->topLevelItem(current));
}

// The field keeps up to four presses; a command answers to one.
QKeySequence KeyEditor::firstPress() const
{
    const QKeySequence typed = m_field->keySequence();
    // "Ctrl+K, Ctrl+C" gives Ctrl+K. An empty sequence has no element 0 to read.
    return typed.isEmpty() ? QKeySequence() : QKeySequence(typed[0]);
}

std::optional<Command> KeyEditor::chosen() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return std::nullopt;
    return Command(item->data(0, commandRole).toInt());
}

void KeyEditor::choose(Command command)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->data(0, commandRole).toInt() == int(command))
            m_list->setCurrentItem(m_list->topLevelItem(i));
    }
}

// True only when the map took the key. With no row chosen or an empty key it returns false and
// leaves the message alone.
bool KeyEditor::assign(const QKeySequence& key, bool besideOthers)
{
    const std::optional<Command> command = chosen();
    if (!command || key.isEmpty())
        return false;
    // setKeys() replaces the whole list, so adding passes the present keys too: J and Right with K
    // added become J, Right, K, while replacing leaves K alone.
    QList<QKeySequence> keys = besideOthers ? m_keys.keysOf(*command) : QList<QKeySequence>{};
    keys.push_back(key);
    const std::optional<QString> refused = m_keys.setKeys(*command, keys);
    if (refused) {
        m_message->setText(*refused);
        return false;
    }
    fill();
    m_message->clear();
    return true;
}

void KeyEditor::clearChosen()
{
    if (const std::optional<Command> command = chosen()) {
        // An empty list has no key to refuse, so the result is not looked at. The command is left
        // without keys, not returned to its table keys.
        m_keys.setKeys(*command, {});
        fill();
    }
}

void KeyEditor::restoreDefaults()
{
    // Resets every command, not just the chosen one.
    m_keys.restoreAll();
    fill();
    m_message->clear();
}

QString KeyEditor::refusal() const
{
    return m_message->text();
}

} // namespace strivela
