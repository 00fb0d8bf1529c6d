// `cmake --install` lays out the application folder with the desktop's
// launcher: an entry that starts the program in its folder, in the folder
// and in the menu's place, and the icon painted with the skin.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestDesktopEntry : public QObject
{
    Q_OBJECT

private slots:
    void installed_data();
    void installed();
};

namespace {

// The keys of group "Desktop Entry".
QMap<QString, QString> readEntry(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QMap<QString, QString> keys;
    bool inGroup = false;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith('[')) {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const int eq = int(line.indexOf('='));
        if (inGroup && eq > 0)
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    return keys;
}

// A string value with its escapes undone.
QString unescape(const QString &v)
{
    QString out;
    for (int i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            const QChar c = v[++i];
            out += c == 's' ? QChar(' ') : c == 'n' ? QChar('\n') : c;
        } else {
            out += v[i];
        }
    }
    return out;
}

// The arguments of Exec=, as a launcher splits them.
QStringList execArguments(const QString &exec)
{
    const QString v = unescape(exec).replace("%%", "%");
    QStringList args;
    QString cur;
    bool quoted = false, any = false;
    for (int i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (quoted && c == '\\' && i + 1 < v.size()) {
            cur += v[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any || !cur.isEmpty())
                args << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    if (any || !cur.isEmpty())
        args << cur;
    return args;
}

} // namespace

void TestDesktopEntry::installed_data()
{
    QTest::addColumn<QString>("prefix");   // below the temporary folder
    QTest::addColumn<bool>("staged");      // installed through DESTDIR
    QTest::newRow("plain folder") << "opt/tunedeck" << false;
    QTest::newRow("blanks and signs") << "my apps/tune \"deck\" $HOME 100%" << false;
    QTest::newRow("staged for a package") << "opt/tunedeck" << true;
}

void TestDesktopEntry::installed()
{
    QFETCH(QString, prefix);
    QFETCH(bool, staged);
    QTemporaryDir tmp;
    // Staged, the entry names the final place, below the staging root.
    const QString finalDir = (staged ? QStringLiteral("/") : tmp.path() + "/") + prefix;
    const QString stage = staged ? tmp.path() + "/stage" : QString();
    const QString menuData = staged ? QStringLiteral("/usr/share") : tmp.path() + "/share";

    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", menuData);
    if (staged)
        env.insert("DESTDIR", stage);
    else
        env.remove("DESTDIR");
    install.setProcessEnvironment(env);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start("cmake", {"--install", TUNEDECK_BINARY_DIR, "--prefix", finalDir});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());

    const QString folder = stage + finalDir;
    const QMap<QString, QString> entry = readEntry(folder + "/tunedeck.desktop");
    QCOMPARE(entry.value("Type"), QString("Application"));
    QCOMPARE(entry.value("Name"), QString("tunedeck"));
    QCOMPARE(entry.value("Terminal"), QString("false"));
    QVERIFY(entry.value("Categories").split(';').contains("AudioVideo"));
    // The launcher starts the program in its folder, where it finds its
    // skin, its settings and its player.
    QCOMPARE(execArguments(entry.value("Exec")), QStringList{finalDir + "/tunedeck"});
    QCOMPARE(unescape(entry.value("Path")), finalDir);
    QCOMPARE(unescape(entry.value("TryExec")), finalDir + "/tunedeck");
    QVERIFY(QFileInfo(folder + "/tunedeck").isExecutable());
    QVERIFY(QFileInfo::exists(folder + "/skins/default/skins.conf"));
    QVERIFY(QFileInfo::exists(folder + "/tunedeck.conf"));

    QCOMPARE(unescape(entry.value("Icon")), finalDir + "/tunedeck.png");
    const QImage icon(folder + "/tunedeck.png", "PNG");
    QCOMPARE(icon.size(), QSize(128, 128));
    QVERIFY(icon.hasAlphaChannel());
    QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);      // a rounded tile
    QCOMPARE(icon.pixelColor(64, 64).alpha(), 255);

    // The same entry in the menu's folder.
    const auto bytes = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QVERIFY(!bytes(folder + "/tunedeck.desktop").isEmpty());
    QCOMPARE(bytes(stage + menuData + "/applications/tunedeck.desktop"),
             bytes(folder + "/tunedeck.desktop"));
}

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"
