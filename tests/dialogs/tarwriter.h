#pragma once
// Writes gzip'd tar archives with exactly the members a test asks for,
// including members no honest archiver would write (absolute names, "..",
// links out of the folder, device nodes).

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

#include <cstring>

namespace tartest {

struct Entry
{
    char type;            // '0' file, '1' hard link, '2' symbolic link, '3' char, '4' block, '5' folder, '6' fifo
    QByteArray name;
    QByteArray data;      // contents of a file, target of a link
    int mode = 0;         // 0: 0755 for a folder, 0644 otherwise
};

inline Entry regular(const QByteArray &name, const QByteArray &data) { return {'0', name, data}; }
inline Entry folder(const QByteArray &name) { return {'5', name, QByteArray()}; }
inline Entry softLink(const QByteArray &name, const QByteArray &target) { return {'2', name, target}; }
inline Entry hardLink(const QByteArray &name, const QByteArray &target) { return {'1', name, target}; }
inline Entry node(char type, const QByteArray &name) { return {type, name, QByteArray()}; }

inline void octal(char *field, int width, qint64 value)
{
    const QByteArray s = QByteArray::number(value, 8).rightJustified(width - 1, '0');
    std::memcpy(field, s.constData(), size_t(width - 1));
    field[width - 1] = '\0';
}

inline QByteArray header(const Entry &e)
{
    QByteArray h(512, '\0');
    char *p = h.data();
    QByteArray name = e.name;
    if (name.size() > 100) {
        // ustar keeps the head of a long name in the prefix field.
        const int cut = name.lastIndexOf('/', 155);
        std::memcpy(p + 345, name.constData(), size_t(cut));
        name = name.mid(cut + 1);
    }
    std::memcpy(p, name.constData(), size_t(qMin<qsizetype>(name.size(), 100)));
    octal(p + 100, 8, e.mode ? e.mode : e.type == '5' ? 0755 : 0644);
    octal(p + 108, 8, 0);
    octal(p + 116, 8, 0);
    octal(p + 124, 12, e.type == '0' ? e.data.size() : 0);
    octal(p + 136, 12, 1700000000);
    p[156] = e.type;
    if (e.type == '1' || e.type == '2')
        std::memcpy(p + 157, e.data.constData(), size_t(qMin<qsizetype>(e.data.size(), 100)));
    std::memcpy(p + 257, "ustar", 6);
    std::memcpy(p + 263, "00", 2);
    octal(p + 329, 8, e.type == '3' ? 1 : e.type == '4' ? 7 : 0);
    octal(p + 337, 8, e.type == '3' ? 3 : 0);
    std::memset(p + 148, ' ', 8);
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += uchar(h.at(i));
    octal(p + 148, 7, sum);
    return h;
}

inline QByteArray tarBytes(const QList<Entry> &entries)
{
    QByteArray out;
    for (const Entry &e : entries) {
        out += header(e);
        if (e.type == '0') {
            out += e.data;
            out += QByteArray((512 - e.data.size() % 512) % 512, '\0');
        }
    }
    out += QByteArray(1024, '\0');
    return out;
}

inline QByteArray gzipped(const QByteArray &bytes)
{
    QProcess gz;
    gz.start(QStringLiteral("gzip"), {QStringLiteral("-c"), QStringLiteral("-n")});
    gz.waitForStarted();
    gz.write(bytes);
    gz.closeWriteChannel();
    gz.waitForFinished(60000);
    return gz.readAllStandardOutput();
}

inline QByteArray tgz(const QList<Entry> &entries)
{
    return gzipped(tarBytes(entries));
}

} // namespace tartest
