/*
 * Answers the root interface from fixed values and passes Raise and Quit to the main window. The
 * MIME list is worked out anew on each read from the window's file patterns.
 */
#include "mpris/mprisroot.h"

#include "app/mainwindow.h"
#include "engine/engine.h"

#include <QMimeDatabase>

MprisRoot::MprisRoot(QObject *parent, MainWindow *window)
    : QDBusAbstractAdaptor(parent), m_window(window)
{
}

QString MprisRoot::identity() const
{
    return QStringLiteral("tunedeck");
}

QString MprisRoot::desktopEntry() const
{
    return QStringLiteral("tunedeck");
}

QStringList MprisRoot::supportedUriSchemes() const
{
    return {QStringLiteral("file")};
}

QStringList MprisRoot::supportedMimeTypes() const
{
    const QMimeDatabase types;
    QStringList names;
    const QStringList patterns = QString::fromLatin1(MainWindow::mediaFilter).split(u';');
    for (const QString &pattern : patterns) {
        // A pattern such as "*.mp3" becomes the name "x.mp3". Matching by extension looks at the
        // name alone, so no such file has to exist.
        const QMimeType type = types.mimeTypeForFile(QStringLiteral("x") + pattern.mid(1),
                                                     QMimeDatabase::MatchExtension);
        // An ending the database does not know yields the default type, which would claim support
        // for arbitrary data. Several endings can share one type, hence the duplicate test.
        if (!type.isDefault() && !names.contains(type.name()))
            names.append(type.name());
    }
    return names;
}

void MprisRoot::Raise()
{
    // A video's surface stays in front while it plays.
    if (m_window->engine->videoPlayer())
        return;
    // Shown first, because a hidden window can be neither raised nor activated.
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void MprisRoot::Quit()
{
    // After the reply has gone out: quitting ends the event loop.
    QMetaObject::invokeMethod(m_window, &MainWindow::sltQuit, Qt::QueuedConnection);
}
