/*
 * Puts the player on the session bus as a media player and tells bus clients when its properties
 * change. Window signals, the play option menu and the playlist's row changes all lead to one
 * slot, which schedules a single deferred comparison. That comparison reads the adaptors'
 * properties anew, sets them against the values last told, and sends just the differences, one
 * signal per interface. Seeks take a separate path, straight to the player adaptor.
 */
#include "mpris/mpris.h"

#include "app/idmenu.h"
#include "app/mainwindow.h"
#include "engine/log.h"
#include "files/myplaylist.h"
#include "mpris/mprisplayer.h"
#include "mpris/mprisroot.h"

#include <QDBusMessage>
#include <QMetaClassInfo>
#include <QMetaProperty>
#include <QTimer>

#include <unistd.h>

const char Mpris::objectPath[] = "/org/mpris/MediaPlayer2";

namespace {

const char serviceBase[] = "org.mpris.MediaPlayer2.tunedeck";

// The name comes from the adaptor's class info, so the key in m_told and the interface named in
// the signal agree with what is exported.
QString interfaceOf(const QDBusAbstractAdaptor *adaptor)
{
    const QMetaObject *meta = adaptor->metaObject();
    return QString::fromLatin1(meta->classInfo(meta->indexOfClassInfo("D-Bus Interface")).value());
}

} // namespace

// Returns null when nothing could be offered; otherwise the object is a child of the window, which
// deletes it. The object is registered before a name is requested, so a client that sees the name
// appear finds the object already there.
Mpris *Mpris::offer(MainWindow *window, const QDBusConnection &bus)
{
    if (!bus.isConnected()) {
        tdlog::write(QStringLiteral("Media controls: no session bus, none offered"));
        return nullptr;
    }
    auto *mpris = new Mpris(window, bus);
    QDBusConnection connection = bus;
    if (!connection.registerObject(QString::fromLatin1(objectPath), mpris,
                                   QDBusConnection::ExportAdaptors)) {
        tdlog::write(QStringLiteral("Media controls: the object path is taken, none offered"));
        // m_service is still empty, so the destructor leaves the bus alone and does not unregister
        // the path that another object holds.
        delete mpris;
        return nullptr;
    }
    // A second copy of the program takes a name of its own, as the
    // interface's naming rules ask.
    const QString names[] = {
        QString::fromLatin1(serviceBase),
        QString::fromLatin1(serviceBase) + QStringLiteral(".instance") + QString::number(getpid()),
    };
    // The first free name wins: with the plain one taken, process 4321 asks for
    // "org.mpris.MediaPlayer2.tunedeck.instance4321".
    for (const QString &name : names) {
        if (connection.registerService(name)) {
            mpris->m_service = name;
            tdlog::write(QStringLiteral("Media controls offered as ") + name);
            return mpris;
        }
    }
    tdlog::write(QStringLiteral("Media controls: no name on the session bus, none offered"));
    connection.unregisterObject(QString::fromLatin1(objectPath));
    delete mpris;
    return nullptr;
}

Mpris::Mpris(MainWindow *window, const QDBusConnection &bus)
    : QObject(window), m_bus(bus)
{
    m_root = new MprisRoot(this, window);
    m_player = new MprisPlayer(this, window);

    // window -> PropertiesChanged
    connect(window, &MainWindow::playbackStateChanged, this, &Mpris::changed);
    connect(window, &MainWindow::itemChanged, this, &Mpris::changed);
    connect(window, &MainWindow::volumeChanged, this, &Mpris::changed);
    // the random order is shown by the play option menu, which the
    // window's start makes
    window->finishStart();
    connect(window->playOptionMenu, &IdMenu::activated, this, &Mpris::changed);
    // next and previous need rows
    QAbstractItemModel *rows = window->playList->model();
    connect(rows, &QAbstractItemModel::rowsInserted, this, &Mpris::changed);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &Mpris::changed);
    connect(rows, &QAbstractItemModel::modelReset, this, &Mpris::changed);
    // window -> Seeked
    connect(window, &MainWindow::positionJumped, m_player, &MprisPlayer::announceSeek);

    // The starting values count as told, so the first flush reports only what has changed since
    // construction.
    for (const QDBusAbstractAdaptor *adaptor : adaptors())
        m_told[interfaceOf(adaptor)] = readProperties(adaptor);
}

Mpris::~Mpris()
{
    if (!m_service.isEmpty()) {
        m_bus.unregisterService(m_service);
        m_bus.unregisterObject(QString::fromLatin1(objectPath));
    }
}

std::array<const QDBusAbstractAdaptor *, 2> Mpris::adaptors() const
{
    return {m_root, m_player};
}

void Mpris::changed()
{
    if (m_flushPending)
        return;
    // Further signals before the event loop runs again join this flush, which then reads the
    // settled values.
    m_flushPending = true;
    QTimer::singleShot(0, this, &Mpris::flush);
}

void Mpris::refuseCall(QDBusError::ErrorType type, const QString &message)
{
    if (calledFromDBus())
        sendErrorReply(type, message);
}

QVariantMap Mpris::readProperties(const QDBusAbstractAdaptor *adaptor)
{
    QVariantMap values;
    const QMetaObject *meta = adaptor->metaObject();
    // Starting at the offset leaves out inherited properties such as objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // The position moves on by itself: clients ask for it, and hear of
        // jumps through Seeked.
        if (qstrcmp(property.name(), "Position") == 0)
            continue;
        values.insert(QString::fromLatin1(property.name()), property.read(adaptor));
    }
    return values;
}

void Mpris::flush()
{
    // Cleared before the reading, so a change signalled during it schedules another flush.
    m_flushPending = false;
    for (const QDBusAbstractAdaptor *adaptor : adaptors()) {
        const QString interface = interfaceOf(adaptor);
        QVariantMap &told = m_told[interface];
        QVariantMap news;
        const QVariantMap now = readProperties(adaptor);
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (told.value(it.key()) != it.value())
                news.insert(it.key(), it.value());
        }
        // A volume going from 0.5 to 0.7 and back before the flush sends nothing.
        if (news.isEmpty())
            continue;
        told = now;
        QDBusMessage signal = QDBusMessage::createSignal(
            QString::fromLatin1(objectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        // The empty list is that of invalidated names: every changed property travels with its
        // value.
        signal << interface << news << QStringList();
        m_bus.send(signal);
    }
}
