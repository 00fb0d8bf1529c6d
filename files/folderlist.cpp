#include "files/folderlist.h"

#include "files/folderlisting.h"
#include "lyrics/textdecode.h"
#include "lyrics/textfile.h"
#include "platform/nativepath.h"

#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>

FolderList::FolderList(const QString &filter, QWidget *parent, const char *name)
    : QListWidget(parent), nameFilter(filter)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // Folders of thousands of songs: every row has the same height, which
    // spares the view measuring each one.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);

    connect(this, &QListWidget::currentRowChanged, this, &FolderList::itemHighlighted);
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { itemSelected(row(item)); });
    connect(this, &QListWidget::itemClicked, this, &FolderList::itemClicked);
}

void FolderList::appendRows(const QStringList &names, const QIcon &icon)
{
    // One insertion for all rows, then the icons: far cheaper than a row at
    // a time for a folder of thousands of songs.
    // A row whose text is its name keeps no copy of it (see itemName).
    const int first = count();
    QList<int> renamed;
    addItems(shownNames(names, &renamed));
    for (const int i : std::as_const(renamed))
        item(first + i)->setData(NameRole, names.at(i));
    if (icon.isNull())
        return;
    for (int row = first; row < count(); ++row)
        item(row)->setIcon(icon);
}

QStringList FolderList::shownNames(const QStringList &names, QList<int> *renamedRows)
{
    QStringList shown = names;
    QList<int> own;
    QList<int> &renamed = renamedRows ? *renamedRows : own;
    QList<QByteArray> raw;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (nativepath::hasRawBytes(shown.at(i))) {
            renamed.append(int(i));
            raw.append(nativepath::toBytes(shown.at(i)));
        }
    }
    if (raw.isEmpty())
        return shown;
    // The names of one folder come from one card, in one code page: the
    // encoding is detected once from all of them (a single short name
    // says too little), and each name decoded in it.
    QByteArray sample;
    for (const QByteArray &name : std::as_const(raw)) {
        if (sample.size() + name.size() >= textdecode::DetectLimit)
            break;
        sample += name + '\n';
    }
    const QByteArray encoding = textdecode::detect(sample, textfile::userFallback());
    // Decoded in one go, at a "/" between names: no name holds one, and
    // no legacy code page uses that byte inside a character. Should the
    // pieces not match the names, each name is decoded alone.
    const QStringList decoded = textdecode::decodeAs(raw.join('/'), encoding).split(u'/');
    for (qsizetype k = 0; k < raw.size(); ++k) {
        shown[renamed.at(k)] = decoded.size() == raw.size()
                ? decoded.at(k)
                : textdecode::decodeAs(raw.at(k), encoding);
    }
    return shown;
}

void FolderList::setRowText(int row, const QString &text)
{
    QListWidgetItem *it = item(row);
    if (!it)
        return;
    if (!it->data(NameRole).isValid())
        it->setData(NameRole, it->text());
    it->setText(text);
}

QString FolderList::readableName(const QString &name)
{
    if (!nativepath::hasRawBytes(name))
        return name;
    return textdecode::decode(nativepath::toBytes(name), textfile::userFallback());
}

void FolderList::finishListing(const QString &canonicalDir)
{
    currentDir = canonicalDir;
    m_relistedSincePress = true;
}

QString FolderList::itemName(int row) const
{
    const QListWidgetItem *it = item(row);
    if (!it)
        return QString();
    const QVariant name = it->data(NameRole);
    return name.isValid() ? name.toString() : it->text();
}

QString FolderList::itemPath(int row) const
{
    return joinPath(currentDir, itemName(row));
}

QByteArray FolderList::itemPathBytes(int row) const
{
    return nativepath::toBytes(itemPath(row));
}

void FolderList::itemHighlighted(int row)
{
    // Clearing the rows moves the current row to -1: nothing is highlighted,
    // so no file is picked either; a file of the folder listed before must
    // not be started from a list that no longer shows it. (The folder
    // opened stays picked: the folder chooser hands it on.)
    if (row < 0 || row >= count()) {
        pickedFile.clear();
        return;
    }
    const QString path = itemPath(row);
    const bool isFile = nativepath::isFile(path);
    const bool isDir = !isFile && nativepath::isDir(path);
    if (isFile) {
        pickedFile = path;
        emit picked(path);
        emit isFilePicked(true);
    } else {
        pickedFile.clear();
        emit isFilePicked(false);
    }
    if (isDir) {
        pickedDir = path;
        emit dirpicked(path);
        emit isDirPicked(true);
    } else {
        pickedDir.clear();
        emit isDirPicked(false);
    }
}

void FolderList::itemSelected(int row)
{
    if (row < 0 || row >= count())
        return;
    const QString path = itemPath(row);
    if (nativepath::isDir(path))
        setDir(path);
    const bool isFile = nativepath::isFile(path);
    if (isFile)
        pickedFile = path;
    emit isFileClicked(isFile);
}

void FolderList::itemClicked(QListWidgetItem *item)
{
    // A tap beside the rows names the folder itself, which lists it again.
    const QString path = item ? itemPath(row(item)) : currentDir;
    if (nativepath::isDir(path))
        setDir(path);
}

void FolderList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        itemSelected(currentRow());
        // The owner's own key handling sees Return as well.
        event->ignore();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void FolderList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListWidget::currentChanged(current, previous);
    // The view follows the current row only with auto-scroll, which the
    // play list turns off against scrolling while a finger drags: the row
    // highlighted by a key, the next song or the remembered item must still
    // come into sight.
    if (!hasAutoScroll() && current.isValid())
        scrollTo(current);
}

void FolderList::mousePressEvent(QMouseEvent *event)
{
    m_relistedSincePress = false;
    m_pressedBesideRows = !itemAt(event->position().toPoint());
    QListWidget::mousePressEvent(event);
}

void FolderList::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_swallowRelease) {
        m_swallowRelease = false;
        event->accept();
        return;
    }
    const bool beside = m_pressedBesideRows && !itemAt(event->position().toPoint());
    m_pressedBesideRows = false;
    QListWidget::mouseReleaseEvent(event);
    if (beside && event->button() == Qt::LeftButton)
        itemClicked(nullptr);
}

void FolderList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first tap of a double tap may already have opened a folder; the
    // second tap then lands on a row of the new listing, which it must
    // neither open nor choose, so that tap is dropped as a whole.
    if (m_relistedSincePress) {
        m_swallowRelease = true;
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}
