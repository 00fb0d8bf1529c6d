/*
 * Shows short messages in two ways: information() blocks in a nested event loop, while
 * timerMessage() shows a box and returns at once. Both build the box with the private constructor,
 * then size and centre it with placeOnScreen() before it appears. Both also add their text to one
 * record shared by the whole process, which holds the auto-answer hook as well. A click on a key
 * sets m_chosen and ends the dialog with the key's index, and information() reads both.
 */
#include "platform/ZMessageBox.h"

#include "platform/UTIL_PushButton.h"
#include "platform/theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

struct Record
{
    ZMessageBox::AutoAnswer answer;
    QStringList texts;
};

Record &record()
{
    // Built on first use, so the record is ready even for a call made while other static objects
    // are being constructed.
    static Record r;
    return r;
}

// Longest boxes still leave a margin on the 240 pixel screen.
const int boxWidth = 224;

} // namespace

ZMessageBox::ZMessageBox(QWidget *parent, const QPixmap &icon, const QString &text,
                         const QStringList &buttons, int defaultButton)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ZMessageBox"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::raised());
    pal.setColor(QPalette::WindowText, theme::text());
    setPalette(pal);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 6);
    column->setSpacing(8);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // Without an icon no label is made at all, so the text gets the full width and no empty gap.
    if (!icon.isNull()) {
        auto *iconLabel = new QLabel(this);
        iconLabel->setPixmap(icon);
        iconLabel->setAlignment(Qt::AlignCenter);
        row->addWidget(iconLabel, 0);
    }
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("text"));
    // Markup is interpreted whatever the text looks like, so a caller has to escape a literal < or
    // & and use markup for line breaks.
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setText(text);
    row->addWidget(label, 1);
    column->addLayout(row, 1);

    if (!buttons.isEmpty()) {
        auto *keys = new QHBoxLayout;
        keys->setSpacing(6);
        for (int i = 0; i < buttons.size(); ++i) {
            auto *b = new UTIL_PushButton(this, buttons.at(i));
            b->setObjectName(QStringLiteral("button%1").arg(i));
            b->setMinimumHeight(UTIL_PushButton::defaultHeight() - 2);
            b->setAutoDefault(true);
            if (i == defaultButton) {
                b->setDefault(true);
                b->setFocus();
            }
            // The index is captured by value, so each key reports its own position and not the
            // loop's last one.
            connect(b, &QPushButton::clicked, this, [this, i] {
                m_chosen = true;
                done(i);
            });
            keys->addWidget(b);
        }
        column->addLayout(keys, 0);
    }
    // The width is fixed before placeOnScreen() measures, because the height of wrapped text
    // depends on it.
    setFixedWidth(boxWidth);
}

void ZMessageBox::placeOnScreen()
{
    adjustSize();
    // adjustSize wraps the text at the width the text would like, which can
    // be wider than the box: at the box's own width it needs more lines, and
    // without them the last lines were cut off.
    if (layout() && layout()->hasHeightForWidth())
        resize(width(), qMax(height(), layout()->totalHeightForWidth(width())));
    QScreen *s = QGuiApplication::primaryScreen();
    const QRect screen = s ? s->geometry() : QRect(0, 0, 240, 320);
    QRect r(QPoint(), size());
    // The height is limited before centring. A box 400 pixels high centred on a 320 pixel screen
    // would start about 40 pixels above its top edge.
    if (r.height() > screen.height())
        r.setHeight(screen.height());
    r.moveCenter(screen.center());
    setGeometry(r);
}

void ZMessageBox::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // Without window decorations the box needs an edge of its own.
    QPainter p(this);
    p.setPen(theme::line().lighter(130));
    // A one pixel outline reaches one pixel beyond the rectangle's width and height, so the right
    // and bottom edges are pulled in to stay visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

int ZMessageBox::information(QWidget *parent, const QPixmap &icon, const QString &text,
                             const QString &btn0, const QString &btn1, const QString &btn2,
                             int defaultButton)
{
    // Recorded before the hook is consulted, so a box answered by the hook is listed too.
    record().texts.append(text);
    if (record().answer)
        return record().answer(text);

    // Buttons keep their index even when an earlier one is missing.
    QStringList buttons;
    for (const QString &b : {btn0, btn1, btn2}) {
        if (b.isNull())
            break;
        buttons.append(b);
    }
    ZMessageBox box(parent, icon, text, buttons, defaultButton);
    box.setModal(true);
    box.placeOnScreen();
    const int result = box.exec();
    // Escape (QDialog::Rejected == 0) must not read as the first button.
    return box.m_chosen ? result : -1;
}

void ZMessageBox::timerMessage(QWidget *parent, const QPixmap &icon, const QString &text,
                               int timeout, int flags)
{
    Q_UNUSED(flags);
    record().texts.append(text);
    auto *box = new ZMessageBox(parent, icon, text, QStringList(), 0);
    // No pointer to the box is kept, so closing it has to delete it, whether the timer or the user
    // does so.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->placeOnScreen();
    box->show();
    // The box is the timer's receiver, so if it is destroyed earlier, for example with its parent,
    // the pending close is dropped.
    QTimer::singleShot(timerDuration(timeout), box, &QWidget::close);
}

int ZMessageBox::timerDuration(int timeout)
{
    if (timeout <= 0)
        return 2000;
    // 5 gives 5000 and 99 gives 99000, but 100 is taken as 100 milliseconds.
    return timeout < 100 ? timeout * 1000 : timeout;
}

void ZMessageBox::setAutoAnswer(AutoAnswer answer)
{
    record().answer = std::move(answer);
}

QStringList ZMessageBox::shownTexts()
{
    return record().texts;
}

QString ZMessageBox::lastText()
{
    // last() must not be called on an empty list, so an empty record gives a null string.
    return record().texts.isEmpty() ? QString() : record().texts.last();
}

void ZMessageBox::clearShownTexts()
{
    record().texts.clear();
}
