/*
 * Drives the MYLOCK dialog through real clicks, keys and close requests, and compares its painted
 * pixels with skins made on the spot. Each test first sets up a TempAppDir, then stores any
 * settings and pictures it needs, and only then creates the lock. The unlock tests follow two
 * results of a sequence: the stored Bmylock entry and MYLOCK::isShown(), which is static and so
 * shared between tests. For that reason no test may leave a lock showing when it ends.
 */
#include "panels/mylock.h"
#include "settings/keys.h"

#include "common/testutil.h"

#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using testutil::TempAppDir;

namespace {

const QColor Blue(Qt::blue);
const QColor Picture(Qt::red);

// A lock as the playback start puts it up: over the whole screen.
MYLOCK *showLock()
{
    // There is no parent to delete the lock, so it goes either by being closed through its buttons
    // or by the caller's delete.
    auto *lock = new MYLOCK(nullptr);
    lock->setGeometry(0, 0, 240, 320);
    lock->show();
    return lock;
}

void setSkin(const QString &skin, QSize picture)
{
    OptionConfig options;
    writeKey(options, Keys::Icons, skin);
    // A default QSize() is -1 x -1 and so invalid: the skin name is stored, but neither folder nor
    // picture is made.
    if (picture.isValid()) {
        QDir().mkpath(skin);
        QImage img(picture, QImage::Format_RGB32);
        img.fill(Picture);
        QVERIFY(img.save(skin + "/iphone.png"));
    }
}

} // namespace

// QTest runs the private slots in the order declared, and calls a slot once per row when a slot of
// the same name plus "_data" exists.
class TestMyLock : public QObject
{
    Q_OBJECT

private slots:
    void buttons();
    void unlockSequence_data();
    void unlockSequence();
    void oneLockShown();
    void pictureCentred_data();
    void pictureCentred();
    void noPicture_data();
    void noPicture();
    void defaultSkinWhenNoneStored();
};

void TestMyLock::buttons()
{
    TempAppDir app;
    MYLOCK lock(nullptr);
    QCOMPARE(lock.unlockButton()->text(), QString("Unlock"));
    QCOMPARE(lock.backButton()->text(), QString("Back  "));
    // In a 240 x 320 dialog the buttons fill the bottom corners: 180 + 60 = 240 and 290 + 30 =
    // 320.
    QCOMPARE(lock.unlockButton()->geometry(), QRect(180, 290, 60, 30));
    QCOMPARE(lock.backButton()->geometry(), QRect(0, 290, 60, 30));
    QVERIFY(!lock.isModal());
}

void TestMyLock::unlockSequence_data()
{
    // u: "Unlock", b: "Back  ", e: the Escape key, c: a request to close the window
    QTest::addColumn<QString>("presses");
    QTest::addColumn<bool>("closed");

    QTest::newRow("back alone does nothing") << "b" << false;
    QTest::newRow("back twice does nothing") << "bb" << false;
    QTest::newRow("unlock alone only arms") << "u" << false;
    QTest::newRow("unlock then back") << "ub" << true;
    QTest::newRow("back, unlock, back") << "bub" << true;
    QTest::newRow("unlock twice then back") << "uub" << true;
    // Same presses as "unlock then back", but the back came before arming and does not count, so
    // the lock stays up, armed.
    QTest::newRow("back then unlock") << "bu" << false;
    QTest::newRow("escape does nothing") << "e" << false;
    QTest::newRow("close request does nothing") << "c" << false;
    QTest::newRow("escape while armed, then back") << "ueb" << true;
}

void TestMyLock::unlockSequence()
{
    QFETCH(QString, presses);
    QFETCH(bool, closed);
    TempAppDir app;
    {
        // The braces end this OptionConfig before the lock exists; the result is read later
        // through a fresh one.
        OptionConfig options;
        writeKey(options, Keys::Bmylock, false);   // as the playback start leaves it
    }
    // The QPointer turns null when the lock is deleted, so the loop can check it before each
    // press. In the closing rows only the last press closes.
    QPointer<MYLOCK> lock = showLock();
    QVERIFY(QTest::qWaitForWindowExposed(lock));

    for (QChar c : presses) {
        QVERIFY(lock);
        if (c == 'e')
            QTest::keyClick(lock, Qt::Key_Escape);
        else if (c == 'c')
            lock->close();
        else
            QTest::mouseClick(c == 'u' ? lock->unlockButton() : lock->backButton(), Qt::LeftButton);
    }

    const OptionConfig options;
    QCOMPARE(readKey(options, Keys::Bmylock), closed);
    if (closed) {
        QCOMPARE(options.readEntry(Keys::Bmylock.name), QString("1"));
        QVERIFY(!MYLOCK::isShown());
        QVERIFY(!lock || !lock->isVisible());
        // Deletion may wait for the event loop, which QTRY_VERIFY keeps running until the pointer
        // is null or the time is up.
        QTRY_VERIFY(!lock);   // a closed lock is not kept
    } else {
        QVERIFY(lock && lock->isVisible());
        QVERIFY(MYLOCK::isShown());
        // Nothing in the rows that stay open disarms the lock, so a single "u" anywhere means
        // armed.
        QCOMPARE(lock->isArmed(), presses.contains('u'));
        delete lock;
    }
    QVERIFY(!MYLOCK::isShown());
}

void TestMyLock::oneLockShown()
{
    TempAppDir app;
    QVERIFY(!MYLOCK::isShown());
    QPointer<MYLOCK> lock = showLock();
    QVERIFY(MYLOCK::isShown());
    lock->hide();
    QVERIFY(!MYLOCK::isShown());
    lock->show();
    QVERIFY(MYLOCK::isShown());
    delete lock;
    QVERIFY(!MYLOCK::isShown());
}

void TestMyLock::pictureCentred_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("dialog");
    QTest::addColumn<QPoint>("origin");

    QTest::newRow("100x50") << QSize(100, 50) << QSize(240, 320) << QPoint(70, 135);
    QTest::newRow("odd sizes round down") << QSize(99, 51) << QSize(240, 320) << QPoint(70, 134);
    QTest::newRow("whole screen") << QSize(240, 320) << QSize(240, 320) << QPoint(0, 0);
    // The origin comes from 240 x 320, not from the dialog: (240 - 100) / 2 = 70 and (320 - 50) /
    // 2 = 135.
    QTest::newRow("smaller dialog, same place") << QSize(100, 50) << QSize(200, 200) << QPoint(70, 135);
}

void TestMyLock::pictureCentred()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, dialog);
    QFETCH(QPoint, origin);
    TempAppDir app;
    setSkin("skins/lock", picture);
    MYLOCK lock(nullptr);
    lock.resize(dialog);
    // The buttons would cover probed points, such as (5, 300) under the back button.
    lock.unlockButton()->hide();
    lock.backButton()->hide();

    const QImage img = lock.grab().toImage();
    QCOMPARE(img.size(), dialog);
    const QRect pic(origin, picture);
    auto colourAt = [&](int x, int y) {
        return pic.contains(x, y) ? Picture : Blue;
    };
    for (QPoint p : {pic.topLeft(), pic.bottomRight(), pic.topLeft() - QPoint(1, 0),
                     pic.topLeft() - QPoint(0, 1), pic.bottomRight() + QPoint(1, 0),
                     pic.bottomRight() + QPoint(0, 1), QPoint(0, 0), QPoint(5, 300)}) {
        // With the whole-screen picture the neighbours fall outside the image, for example (-1,
        // 0), and are skipped.
        if (img.rect().contains(p))
            QCOMPARE(img.pixelColor(p), colourAt(p.x(), p.y()));
    }
}

void TestMyLock::noPicture_data()
{
    QTest::addColumn<QString>("skin");
    QTest::newRow("no skin stored, no default picture") << QString();
    QTest::newRow("skin without the picture") << QString("skins/empty");
}

void TestMyLock::noPicture()
{
    QFETCH(QString, skin);
    TempAppDir app;
    // A null skin leaves the key unwritten, which differs from storing a skin that has no picture.
    if (!skin.isNull())
        setSkin(skin, QSize());
    MYLOCK lock(nullptr);
    lock.resize(240, 320);
    const QImage img = lock.grab().toImage();
    for (QPoint p : {QPoint(120, 160), QPoint(0, 0), QPoint(239, 200)})
        QCOMPARE(img.pixelColor(p), Blue);
    // The back button starts at y 290, so dialog point (30, 305) is its own (30, 15): the button
    // must show above the blue.
    QCOMPARE(img.pixelColor(30, 305), lock.backButton()->grab().toImage().pixelColor(30, 15));
}

// With no skin stored the main window uses the default skin: the cover
// shows its picture.
void TestMyLock::defaultSkinWhenNoneStored()
{
    TempAppDir app;
    QDir().mkpath(Keys::DefaultSkin);
    QImage img(QSize(100, 50), QImage::Format_RGB32);
    img.fill(Picture);
    QVERIFY(img.save(QString::fromLatin1(Keys::DefaultSkin) + "/iphone.png"));
    MYLOCK lock(nullptr);
    lock.resize(240, 320);
    // The centred picture covers x 70 to 169 and y 135 to 184, so the middle of the screen lies
    // within it.
    QCOMPARE(lock.grab().toImage().pixelColor(120, 160), Picture);
}

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included here.
QTEST_MAIN(TestMyLock)
#include "tst_mylock.moc"
