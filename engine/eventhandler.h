#pragma once
// The application-wide key filter: sees every key press of the program,
// whatever widget has the focus, reports it and the repeats of a held key
// through onKeyPress(int), and swallows key events while a video plays.

#include <QPointer>
#include <QWidget>

class QTimer;

class EventHandler : public QWidget
{
    Q_OBJECT
public:
    explicit EventHandler(QWidget *parent = nullptr);
    ~EventHandler() override;

    // While set, every key press and release of the program is consumed
    // here (the engine sets it while a video surface exists).
    void setSwallow(bool on) { m_swallow = on; }
    bool swallow() const { return m_swallow; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The first repeat of a held key comes after this, the next ones faster.
    static constexpr int FirstRepeatMs = 500;
    static constexpr int RepeatMs = 100;

signals:
    void onKeyPress(int key);

public slots:
    void sltTimerTimeout();

private:
    void keyPressed(int key);
    void keyReleased();

    QTimer *m_timer;
    // The key event seen last and where, to count each event once.
    const QEvent *m_lastEvent = nullptr;
    int m_lastType = 0;
    QPointer<QObject> m_lastReceiver;
    int m_heldKey = 0;
    int m_repeatState = -1;   // -1 no key held, 1 first press seen, 0 repeating
    bool m_swallow = false;
};
