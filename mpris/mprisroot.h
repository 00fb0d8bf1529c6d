/*
 * Declares what Qt exports on the bus: the interface name comes from the class info, the
 * properties from the Q_PROPERTY lines and the methods from the public slots. All properties are
 * constant, so this interface has no changes to announce.
 */
#pragma once
// The media controls' root interface: the program's name, raising the
// window and quitting.

#include <QDBusAbstractAdaptor>
#include <QStringList>

class MainWindow;

class MprisRoot : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit CONSTANT)
    Q_PROPERTY(bool CanRaise READ canRaise CONSTANT)
    Q_PROPERTY(bool HasTrackList READ hasTrackList CONSTANT)
    Q_PROPERTY(QString Identity READ identity CONSTANT)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry CONSTANT)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes CONSTANT)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes CONSTANT)

public:
    MprisRoot(QObject *parent, MainWindow *window);

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    // Tells clients not to look for the optional TrackList interface.
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const;
    // The types of the play list's file patterns.
    QStringList supportedMimeTypes() const;

public slots:
    // Slot names become the bus method names, so renaming one breaks its callers.
    void Raise();
    void Quit();

private:
    MainWindow *m_window;
};
