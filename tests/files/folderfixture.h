#pragma once
// Builds folders for the play list and browser tests from short entry
// descriptions:
//   "f:name"         an empty regular file
//   "d:name"         a folder (parents made as needed)
//   "l:name>target"  a symbolic link to target (relative to the folder)
//   "p:name"         a named pipe

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace folderfixture {

inline bool make(const QString &folder, const QStringList &entries)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const QString &entry : entries) {
        const QChar kind = entry.at(0);
        const QString rest = entry.mid(2);
        if (kind == QLatin1Char('f')) {
            QFile f(folder + "/" + rest);
            if (!f.open(QIODevice::WriteOnly))
                return false;
        } else if (kind == QLatin1Char('d')) {
            if (!QDir().mkpath(folder + "/" + rest))
                return false;
        } else if (kind == QLatin1Char('l')) {
            const QString name = rest.section(QLatin1Char('>'), 0, 0);
            const QString target = rest.section(QLatin1Char('>'), 1);
            if (::symlink(QFile::encodeName(target).constData(),
                          QFile::encodeName(folder + "/" + name).constData()) != 0)
                return false;
        } else if (kind == QLatin1Char('p')) {
            if (::mkfifo(QFile::encodeName(folder + "/" + rest).constData(), 0600) != 0)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// A double tap as the window system delivers it: press, release, double
// click, release.
inline void doubleTap(QWidget *w, QPoint pos)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
}

inline QStringList rowTexts(const QListWidget &list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

} // namespace folderfixture
