#pragma once
// A popup menu whose items carry integer ids (kept in QAction::data) and that
// reports the id of the item chosen through activated(int), the way the
// option handlers of the main window expect it.

#include <QMenu>

class IdMenu : public QMenu
{
    Q_OBJECT

public:
    explicit IdMenu(QWidget *parent = nullptr);

    // Inserts an item with the id at the index; an index out of range (or
    // -1) appends. An id of -1 lets the menu choose one (negative, unique).
    // Returns the id.
    int insertItem(const QString &text, int id = -1, int index = -1);
    int insertItem(const QString &text, QMenu *submenu, int id = -1, int index = -1);
    void insertSeparator();

    QAction *action(int id) const;
    bool contains(int id) const { return action(id) != nullptr; }
    // The id of the item at the index (separators count), or -1.
    int idAt(int index) const;
    QList<int> ids() const;
    QString text(int id) const;
    void setItemChecked(int id, bool checked);
    bool isItemChecked(int id) const;
    void removeItem(int id);
    int count() const { return actions().size(); }

signals:
    void activated(int id);

private:
    void place(QAction *a, int id, int index);

    int m_nextAutoId = -2;
};
