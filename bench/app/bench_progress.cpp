// One progress tick while a song with a 200-line lyric file plays: the
// time text, the position knob and the lyric view moved to the new second.
// The window is built in a prepared application folder and the stand-in
// player answers the length; the tick is called directly, once on its own
// and once with the repaint that it asks for. A tick comes once a second
// and the whole program may use 1 % of a core (10 ms a second): fails when
// the median tick takes more than 0.5 ms, or 2 ms with its repaint.
//
//   bench_progress [QtTest options]

#include "app/appfixture.h"
#include "bench/common/turns.h"
#include "bench/common/verdict.h"

#include "engine/engine.h"
#include "files/myplaylist.h"
#include "lyrics/ezxlyric.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

class BenchProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tick();
    void tickAndRepaint();

public:
    bench::Verdict verdict;

private:
    int nextSecond() { return m_second = (m_second + 1) % 215; }

    std::unique_ptr<appfixture::App> m_app;
    MainWindow *m_window = nullptr;
    int m_second = 0;
};

void BenchProgress::initTestCase()
{
    MainWindow::today = [] { return QDate(2026, 3, 14); };
    m_app = std::make_unique<appfixture::App>(
        QMap<QString, QString>{{"PATH", "media"}, {"showlrc", "1"}, {"Light", "1"}});
    m_app->addMedia({"song.mp3"});
    // One line a second: every tick moves the view to another line.
    QByteArray lrc = "[ti:bench]\n";
    for (int i = 0; i < 200; ++i) {
        lrc += QStringLiteral("[%1:%2.00]line %3 of the song, long enough to be drawn\n")
                   .arg(i / 60, 2, 10, QChar('0'))
                   .arg(i % 60, 2, 10, QChar('0'))
                   .arg(i + 1)
                   .toLatin1();
    }
    QVERIFY(testutil::writeFile(m_app->dir.file("media/song.lrc"), lrc));
    m_app->setPlayer(appfixture::playingPlayer);
    testutil::writeFile(m_app->dir.file("lcdsleep"), "#!/bin/sh\n");
    QFile::setPermissions(m_app->dir.file("lcdsleep"), QFile::ReadOwner | QFile::ExeOwner);
    m_window = m_app->open();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));

    m_window->playList->setCurrentRow(0);
    m_window->sltPlay();
    QVERIFY(m_window->lyricShown);
    QCOMPARE(m_window->lyricView->lyrics().size(), 202);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->engine->getLength(), 215, 10000);
    // The ticks come from the benchmark alone.
    m_window->secondTimer->stop();
    QCoreApplication::processEvents();
}

void BenchProgress::cleanupTestCase()
{
    m_window->sltStop();
    m_app.reset();
}

void BenchProgress::tick()
{
    const double ms = bench::medianMsTakingTurns(2001, {[this] { m_window->sltProgress(nextSecond()); }})[0];
    QVERIFY(m_window->lyricShown);
    QCOMPARE(m_window->trackLength, 215);
    verdict.atMost("progress tick", ms, 0.5, "ms");
}

void BenchProgress::tickAndRepaint()
{
    const double ms = bench::medianMsTakingTurns(501, {[this] {
        m_window->sltProgress(nextSecond());
        QCoreApplication::processEvents();
    }})[0];
    verdict.atMost("progress tick with its repaint", ms, 2, "ms");
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchProgress bench;
    const int failed = QTest::qExec(&bench, argc, argv);
    return failed ? failed : bench.verdict.exitCode();
}
#include "bench_progress.moc"
