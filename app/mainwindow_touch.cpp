// Stylus input on the main window.

#include "app/mainwindow.h"

#include <QMouseEvent>

// filled in with the touch/keys/menus work
void MainWindow::mousePressEvent(QMouseEvent *event)
{
    ZMainWidget::mousePressEvent(event);
}

// filled in with the touch/keys/menus work
void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    ZMainWidget::mouseReleaseEvent(event);
}

// filled in with the touch/keys/menus work
void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    ZMainWidget::mouseMoveEvent(event);
}
