#pragma once
// Shared test fixtures.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace testutil {

// A fresh application folder that is the current folder for the fixture's
// life; the previous current folder comes back afterwards.
class TempAppDir
{
public:
    TempAppDir() : m_old(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
        QDir().mkpath(".xmms");
    }
    ~TempAppDir() { QDir::setCurrent(m_old); }
    TempAppDir(const TempAppDir &) = delete;
    TempAppDir &operator=(const TempAppDir &) = delete;

    QString path() const { return m_dir.path(); }
    QString file(const QString &rel) const { return m_dir.path() + "/" + rel; }

private:
    QString m_old;
    QTemporaryDir m_dir;
};

// Writes bytes to a file, creating its folder; returns false on failure.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program built with the tests (tests/<folder>/prog_<name>.cpp).
inline QString testProgram(const QString &name)
{
    return QString::fromLocal8Bit(qgetenv("TUNEDECK_TEST_BIN")) + "/" + name;
}

} // namespace testutil
