#pragma once

#include <QDialog>
#include <QPixmap>
#include <QStringList>

#include <functional>

// Message boxes of the framework.
//
// Tests answer the modal boxes without blocking through setAutoAnswer():
//     ZMessageBox::setAutoAnswer([](const QString &) { return 1; });
// Every text shown (modal or timed) is recorded; shownTexts() returns them.
class ZMessageBox : public QDialog
{
    Q_OBJECT
public:
    using AutoAnswer = std::function<int(const QString &text)>;

    // Modal box with up to three buttons; a null button text means no button.
    // The text is shown as rich text. Returns the index of the button chosen
    // (0, 1 or 2), or -1 when the box was closed without a choice (Escape).
    static int information(QWidget *parent, const QPixmap &icon, const QString &text,
                           const QString &btn0, const QString &btn1 = QString(),
                           const QString &btn2 = QString(), int defaultButton = 0);

    // A message without buttons that closes by itself and does not block.
    // timeout: below 100 it counts seconds, otherwise milliseconds; a value
    // of 0 or less closes after two seconds. flags is kept for callers and
    // has no effect here.
    static void timerMessage(QWidget *parent, const QPixmap &icon, const QString &text,
                             int timeout, int flags);

    // When set, information() shows nothing and returns what the hook
    // returns for the text. An empty function turns the hook off.
    static void setAutoAnswer(AutoAnswer answer);
    static QStringList shownTexts();
    static QString lastText();
    static void clearShownTexts();

    // How long a timed message stays, in milliseconds.
    static int timerDuration(int timeout);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ZMessageBox(QWidget *parent, const QPixmap &icon, const QString &text,
                const QStringList &buttons, int defaultButton);
    void placeOnScreen();

    bool m_chosen = false;
};
