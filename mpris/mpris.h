#pragma once
// The desktop's media controls: the MPRIS 2 interface on the session bus as
// "org.mpris.MediaPlayer2.tunedeck", so that media keys, lock-screen
// controls and command-line tools drive the player.
//
// An adapter at the edge. Its two interfaces (mprisroot.h, mprisplayer.h)
// call the main window's own entry points, those of the touch buttons and
// keys, so the lock, the lyrics and the icons follow; the window's change
// signals become PropertiesChanged. The window knows nothing of it.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <array>

class MainWindow;
class MprisPlayer;
class MprisRoot;
class QDBusAbstractAdaptor;

// The calls of both interfaces reach this object: it holds their context.
class Mpris : public QObject, protected QDBusContext
{
    Q_OBJECT

public:
    // Offers the interface for the window on the bus (the session bus unless
    // given) and returns the object, which belongs to the window. With no
    // bus, or no name to be had, it logs one line and returns null: the
    // program runs on as before.
    static Mpris *offer(MainWindow *window,
                        const QDBusConnection &bus = QDBusConnection::sessionBus());
    ~Mpris() override;

    // The name taken on the bus: "org.mpris.MediaPlayer2.tunedeck", or with
    // an ".instance<pid>" suffix when another copy of the program has it.
    QString serviceName() const { return m_service; }

    // Something the properties show may have changed: once the current
    // event is handled, one PropertiesChanged per interface carries what
    // really changed (a next item's stop and start add up to one message).
    void changed();

    // Answers the call being handled with an error in place of a reply.
    void refuseCall(QDBusError::ErrorType type, const QString &message);

    static const char objectPath[];

private:
    Mpris(MainWindow *window, const QDBusConnection &bus);
    void flush();
    std::array<const QDBusAbstractAdaptor *, 2> adaptors() const;
    // The notified properties of one interface as they read now.
    static QVariantMap readProperties(const QDBusAbstractAdaptor *adaptor);

    QDBusConnection m_bus;
    QString m_service;
    MprisRoot *m_root = nullptr;
    MprisPlayer *m_player = nullptr;
    // What clients were last told, per interface.
    QMap<QString, QVariantMap> m_told;
    bool m_flushPending = false;
};
