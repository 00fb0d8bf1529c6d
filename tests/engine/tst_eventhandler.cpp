// The application key filter: one report per press, its own repeat of a
// held key, and the swallowing of keys while a video plays.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include "engine/eventhandler.h"

namespace {

// The moments of each report, in ms since the fixture began.
struct Reports
{
    explicit Reports(EventHandler &handler)
    {
        clock.start();
        QObject::connect(&handler, &EventHandler::onKeyPress, [this](int key) {
            keys << key;
            times << clock.elapsed();
        });
    }
    QList<qint64> gaps() const
    {
        QList<qint64> g;
        for (int i = 1; i < times.size(); ++i)
            g << times[i] - times[i - 1];
        return g;
    }
    QElapsedTimer clock;
    QList<int> keys;
    QList<qint64> times;
};

void sendKey(QWidget *to, QEvent::Type type, int key, bool autoRepeat = false)
{
    QKeyEvent ev(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(to, &ev);
}

} // namespace

class TestEventHandler : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_window = new QWidget;
        m_window->resize(240, 320);
        auto *layout = new QVBoxLayout(m_window);
        m_edit = new QLineEdit(m_window);
        m_plain = new QWidget(m_window);   // ignores keys: they go on to its parent
        m_plain->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(m_edit);
        layout->addWidget(m_plain);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->activateWindow();
        QTRY_VERIFY(m_window->isActiveWindow());
        m_edit->setFocus();
        QTRY_VERIFY(m_edit->hasFocus());
    }
    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
    }

    void objectName()
    {
        EventHandler handler(nullptr);
        QCOMPARE(handler.objectName(), QString("EventHandler"));
        QVERIFY(!handler.isVisible());
        QVERIFY(!handler.swallow());
    }

    // However a press travels through the program, it is reported once.
    void oneReportPerPress_data()
    {
        QTest::addColumn<int>("route");
        QTest::newRow("to the focus widget") << 0;
        QTest::newRow("ignored, on to the parents") << 1;
        QTest::newRow("from the window system through the window") << 2;
    }
    void oneReportPerPress()
    {
        QFETCH(int, route);
        EventHandler handler(nullptr);
        QSignalSpy spy(&handler, &EventHandler::onKeyPress);
        for (int i = 0; i < 3; ++i) {
            if (route == 0) {
                QTest::keyClick(m_edit, Qt::Key_F11);
            } else if (route == 1) {
                QTest::keyClick(m_plain, Qt::Key_F11);
            } else {
                QTest::keyClick(m_window->windowHandle(), Qt::Key_F11);
                QCoreApplication::processEvents();
            }
        }
        QCOMPARE(spy.count(), 3);
        for (const QList<QVariant> &args : spy)
            QCOMPARE(args.at(0).toInt(), int(Qt::Key_F11));
    }

    void swallow_data()
    {
        QTest::addColumn<bool>("swallow");
        QTest::addColumn<bool>("throughWindow");
        QTest::newRow("passed on") << false << false;
        QTest::newRow("swallowed") << true << false;
        QTest::newRow("passed on, from the window system") << false << true;
        QTest::newRow("swallowed, from the window system") << true << true;
    }
    void swallow()
    {
        QFETCH(bool, swallow);
        QFETCH(bool, throughWindow);
        EventHandler handler(nullptr);
        handler.setSwallow(swallow);
        QSignalSpy spy(&handler, &EventHandler::onKeyPress);
        if (throughWindow) {
            QTest::keyClick(m_window->windowHandle(), 'a');
            QTest::keyClick(m_window->windowHandle(), 'b');
            QCoreApplication::processEvents();
        } else {
            QTest::keyClicks(m_edit, "ab");
        }
        QCOMPARE(spy.count(), 2);
        QCOMPARE(m_edit->text(), swallow ? QString() : QString("ab"));
    }

    // Held: a report at once, one after 500 ms, then one every 100 ms.
    void heldKeyRepeats()
    {
        EventHandler handler(nullptr);
        Reports r(handler);
        sendKey(m_edit, QEvent::KeyPress, Qt::Key_F11);
        QCOMPARE(r.keys.size(), 1);   // at once, before any timer
        QTRY_VERIFY_WITH_TIMEOUT(r.keys.size() >= 7, 10000);
        const qint64 held = r.clock.elapsed();
        sendKey(m_edit, QEvent::KeyRelease, Qt::Key_F11);
        const int atRelease = r.keys.size();

        for (int key : r.keys)
            QCOMPARE(key, int(Qt::Key_F11));
        const QList<qint64> gaps = r.gaps();
        // Timers never fire much early; a loaded machine only makes them late.
        QVERIFY2(gaps[0] >= 450, qPrintable(QString::number(gaps[0])));
        qint64 shortest = gaps[1];
        for (int i = 1; i < gaps.size(); ++i) {
            QVERIFY2(gaps[i] >= 80, qPrintable(QString::number(gaps[i])));
            shortest = qMin(shortest, gaps[i]);
        }
        // The later repeats come at the faster pace.
        QVERIFY2(shortest < 300, qPrintable(QString::number(shortest)));
        // Never more reports than the pace allows.
        QVERIFY(r.keys.size() <= 2 + (held - 450) / 80 + 1);

        // Released: no more reports.
        QTest::qWait(700);
        QCOMPARE(r.keys.size(), atRelease);
    }

    // A second press while a key is held reports at once and restarts the
    // wait; as the key was already repeating, the pace stays at 500 ms.
    void secondPressWhileHeld()
    {
        EventHandler handler(nullptr);
        Reports r(handler);
        sendKey(m_edit, QEvent::KeyPress, Qt::Key_F11);
        QTRY_VERIFY_WITH_TIMEOUT(r.keys.size() >= 2, 5000);   // repeating now
        sendKey(m_edit, QEvent::KeyPress, Qt::Key_F12);
        const int second = r.keys.size() - 1;
        QCOMPARE(r.keys.last(), int(Qt::Key_F12));
        QTRY_VERIFY_WITH_TIMEOUT(r.keys.size() >= second + 3, 5000);
        sendKey(m_edit, QEvent::KeyRelease, Qt::Key_F12);
        const QList<qint64> gaps = r.gaps();
        QCOMPARE(r.keys[second + 1], int(Qt::Key_F12));
        QVERIFY2(gaps[second] >= 450, qPrintable(QString::number(gaps[second])));
        QVERIFY2(gaps[second + 1] >= 450, qPrintable(QString::number(gaps[second + 1])));
    }

    // A fresh press after a release starts over with the 500 ms wait.
    void pressAfterRelease()
    {
        EventHandler handler(nullptr);
        Reports r(handler);
        sendKey(m_edit, QEvent::KeyPress, Qt::Key_Up);
        QTRY_VERIFY_WITH_TIMEOUT(r.keys.size() >= 3, 5000);
        sendKey(m_edit, QEvent::KeyRelease, Qt::Key_Up);
        const int first = r.keys.size();
        sendKey(m_edit, QEvent::KeyPress, Qt::Key_Down);
        QCOMPARE(r.keys.size(), first + 1);
        QTRY_VERIFY_WITH_TIMEOUT(r.keys.size() >= first + 2, 5000);
        sendKey(m_edit, QEvent::KeyRelease, Qt::Key_Down);
        QVERIFY(r.gaps()[first] >= 450);
        QCOMPARE(r.keys.last(), int(Qt::Key_Down));
    }

    // When another window becomes active the release of a held key goes
    // there, perhaps to another program: the hold ends at once.
    void holdEndsWithTheWindow()
    {
        EventHandler handler(nullptr);
        Reports r(handler);
        sendKey(m_edit, QEvent::KeyPress, Qt::Key_F11);
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QTest::qWait(EventHandler::FirstRepeatMs + 200);
        QCOMPARE(r.keys.size(), 1);
    }

    // The window system's auto-repeat (release and press pairs) neither
    // adds reports nor breaks the filter's own pace; it is still swallowed.
    void windowSystemRepeatIgnored()
    {
        EventHandler handler(nullptr);
        handler.setSwallow(true);
        Reports r(handler);
        sendKey(m_edit, QEvent::KeyPress, Qt::Key_A);
        for (int i = 0; i < 5; ++i) {
            sendKey(m_edit, QEvent::KeyRelease, Qt::Key_A, true);
            sendKey(m_edit, QEvent::KeyPress, Qt::Key_A, true);
        }
        QCOMPARE(r.keys.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(r.keys.size() >= 2, 5000);   // still held
        sendKey(m_edit, QEvent::KeyRelease, Qt::Key_A);
        QVERIFY(r.gaps()[0] >= 450);
        QCOMPARE(m_edit->text(), QString());
    }

    void otherEventsPass()
    {
        EventHandler handler(nullptr);
        handler.setSwallow(true);
        QSignalSpy spy(&handler, &EventHandler::onKeyPress);
        QTest::mouseClick(m_edit, Qt::LeftButton);
        m_edit->setText("x");
        QCOMPARE(m_edit->text(), QString("x"));
        QCOMPARE(spy.count(), 0);
    }

    void filterRemovedWithHandler()
    {
        {
            EventHandler handler(nullptr);
            handler.setSwallow(true);
        }
        QTest::keyClicks(m_edit, "z");
        QCOMPARE(m_edit->text(), QString("z"));
    }

private:
    QWidget *m_window = nullptr;
    QLineEdit *m_edit = nullptr;
    QWidget *m_plain = nullptr;
};

QTEST_MAIN(TestEventHandler)
#include "tst_eventhandler.moc"
