#pragma once
// A list box showing the entries of one folder, shared by the play list and
// the file browser: the folder shown, the highlighted file or folder, and the
// signals and item slots both of them offer.
//
// A row's path is currentDir, "/" and the row's file name. The name is kept
// with its exact bytes (see nativepath); the row's text is that name made
// readable (a GBK or Big5 name decoded from its code page), or whatever the
// owner shows in its place. Taps and keys reach
// the item slots as follows:
//   current row changes (tap, arrow keys, setCurrentRow) -> itemHighlighted
//   Return / Enter, double tap                           -> itemSelected
//   single tap on a row, or beside the rows (null item)  -> itemClicked

#include <QListWidget>
#include <QString>

class FolderList : public QListWidget
{
    Q_OBJECT

public:
    // Lists the folder; an empty path is the working directory. A folder
    // that cannot be read changes nothing.
    virtual void setDir(const QString &path) = 0;

    // currentDir + "/" + the file name of the row (the folder itself for a
    // row that does not exist).
    QString itemPath(int row) const;
    // The same path as the file system's exact bytes, for whatever hands
    // it on outside the program or keeps it (the player, the playlist file).
    QByteArray itemPathBytes(int row) const;
    // The row's file name (with its exact bytes), the text of a row added
    // without one ("..").
    QString itemName(int row) const;

    // A file name as a row shows it: as it is when it is UTF-8, else decoded
    // from its bytes as lyric files are (the user's code page deciding
    // where the bytes do not).
    static QString readableName(const QString &name);
    // The names of one folder as its rows show them: those that are not
    // UTF-8 decoded together, in the one code page detected from all;
    // renamed, when given, receives the indices of those names.
    static QStringList shownNames(const QStringList &names, QList<int> *renamed = nullptr);

    QString nameFilter;   // wildcard patterns, separated by ";"
    QString currentDir;   // canonical path of the folder shown
    QString pickedFile;   // highlighted item when it is a file, else empty
    QString pickedDir;    // highlighted item when it is a folder, else empty

public slots:
    void itemHighlighted(int row);
    void itemSelected(int row);
    void itemClicked(QListWidgetItem *item);

signals:
    void picked(const QString &path);
    void isFilePicked(bool isFile);
    void dirpicked(const QString &path);
    void isDirPicked(bool isDir);
    void isFileClicked(bool isFile);

protected:
    FolderList(const QString &filter, QWidget *parent, const char *name);

    // For setDir: one row per name, all with the same icon (none when the
    // icon is null), then the listed folder taken as the one shown.
    // A row shows its name made readable; one whose text is not its name
    // keeps the name under NameRole.
    void appendRows(const QStringList &names, const QIcon &icon);
    static constexpr int NameRole = Qt::UserRole + 1;
    // Shows other text in the row (a song's title), the row's name kept.
    void setRowText(int row, const QString &text);
    void finishListing(const QString &canonicalDir);

    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_relistedSincePress = false;
    bool m_pressedBesideRows = false;
    bool m_swallowRelease = false;
};
