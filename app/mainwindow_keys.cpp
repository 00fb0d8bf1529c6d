// Phone keys on the main window.

#include "app/mainwindow.h"

// filled in with the touch/keys/menus work
void MainWindow::sltKeyPress(int key)
{
    Q_UNUSED(key);
}
