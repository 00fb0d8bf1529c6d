#pragma once

#include <QApplication>

// The application object of the phone framework. On a PC keyboard the
// Return key stands for the phone's centre key, so every key event carrying
// Qt::Key_Return reaches its receiver (and every event filter) as
// Qt::Key_Enter.
class ZApplication : public QApplication
{
    Q_OBJECT
public:
    // type 1 is a GUI client; the value is kept for callers that ask.
    ZApplication(int &argc, char **argv, int type = 1);

    int appType() const { return m_type; }

    bool notify(QObject *receiver, QEvent *event) override;

    // Installs the dark look (style and palette) of the player's pages and
    // dialogs; the constructor calls it.
    static void applyTheme(QApplication *app);

private:
    int m_type;
};
