// The program as its main() runs it, playing the first item of its folder
// at once: the tests end it with real signals and look at what is left.
// Prints "playing" once the player has been started.

#include "app/mainwindow.h"
#include "engine/log.h"
#include "files/myplaylist.h"
#include "platform/ZApplication.h"
#include "platform/quitsignals.h"

#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    tdlog::setLogPath(QDir::currentPath() + "/log");
    auto *app = new ZApplication(argc, argv, 1);
    auto *quitSignals = new QuitSignals(app);
    auto *window = new MainWindow(nullptr);
    QObject::connect(quitSignals, &QuitSignals::received, window, &MainWindow::sltQuit);
    window->show();
    window->playList->setCurrentRow(0);
    window->sltbtn1();
    std::puts("playing");
    std::fflush(stdout);
    const int result = app->exec();
    delete window;
    delete app;
    return result;
}
