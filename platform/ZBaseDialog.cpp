#include "platform/ZBaseDialog.h"

#include "platform/ZMainWidget.h"

#include <QGuiApplication>
#include <QScreen>

ZBaseDialog::ZBaseDialog(QWidget *parent, const char *name, bool modal, Qt::WindowFlags f)
    : QDialog(parent, f)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
}

void ZBaseDialog::showFullScreen()
{
    ZMainWidget::showOnWholeScreen(this);
}

void ZBaseDialog::showEvent(QShowEvent *event)
{
    // A dialog placed by nobody is centred on the screen, not on its parent,
    // which may itself be off to one side.
    if (!testAttribute(Qt::WA_Moved)) {
        QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s) {
            QRect r(QPoint(), size());
            r.moveCenter(s->geometry().center());
            move(r.topLeft());
        }
    }
    QDialog::showEvent(event);
}
