/*
 * Each item's id lives in its action's data, so lookups walk the action list and no second table
 * must be kept in step. Both inserts settle the id, then share place(), which stores it and wires
 * the trigger to activated().
 */
#include "app/idmenu.h"

IdMenu::IdMenu(QWidget *parent) : QMenu(parent)
{
}

void IdMenu::place(QAction *a, int id, int index)
{
    a->setData(id);
    const QList<QAction *> all = actions();
    // An index equal to the size also appends: index 3 in a menu of one item lands second.
    if (index >= 0 && index < all.size())
        insertAction(all.at(index), a);
    else
        addAction(a);
    connect(a, &QAction::triggered, this, [this, id] { emit activated(id); });
}

int IdMenu::insertItem(const QString &text, int id, int index)
{
    // Automatic ids run -2, -3 and down, leaving -1 to mean "none".
    if (id == -1)
        id = m_nextAutoId--;
    auto *a = new QAction(text, this);
    place(a, id, index);
    return id;
}

int IdMenu::insertItem(const QString &text, QMenu *submenu, int id, int index)
{
    if (id == -1)
        id = m_nextAutoId--;
    // A submenu has one action, so menus sharing it also share its text and id.
    QAction *a = submenu->menuAction();
    a->setText(text);
    place(a, id, index);
    return id;
}

void IdMenu::insertSeparator()
{
    addSeparator();
}

QAction *IdMenu::action(int id) const
{
    for (QAction *a : actions()) {
        // With duplicate ids the first in menu order wins.
        if (!a->isSeparator() && a->data().isValid() && a->data().toInt() == id)
            return a;
    }
    return nullptr;
}

int IdMenu::idAt(int index) const
{
    const QList<QAction *> all = actions();
    if (index < 0 || index >= all.size() || !all.at(index)->data().isValid())
        return -1;
    return all.at(index)->data().toInt();
}

QList<int> IdMenu::ids() const
{
    QList<int> out;
    for (QAction *a : actions()) {
        if (!a->isSeparator() && a->data().isValid())
            out.append(a->data().toInt());
    }
    return out;
}

QString IdMenu::text(int id) const
{
    QAction *a = action(id);
    return a ? a->text() : QString();
}

void IdMenu::setItemChecked(int id, bool checked)
{
    if (QAction *a = action(id)) {
        a->setCheckable(true);
        a->setChecked(checked);
    }
}

bool IdMenu::isItemChecked(int id) const
{
    QAction *a = action(id);
    return a && a->isChecked();
}

void IdMenu::removeItem(int id)
{
    if (QAction *a = action(id)) {
        removeAction(a);
        // A submenu's action belongs to the submenu and is only detached.
        if (a->parent() == this)
            delete a;
    }
}
