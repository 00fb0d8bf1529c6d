/*
 * Exercises the platform widgets and helpers the player is built on: key translation, message
 * boxes, pages, scrolling, text fields, icons, wallpaper and dialogs. The widgets are really shown
 * and driven by simulated keys and clicks, so the tests need the custom application object that
 * main() creates. Modal boxes block their caller; a step queued beforehand inspects and closes
 * them from inside their event loop. Message box hooks and the wallpaper are shared by the whole
 * process, so tests put them back afterwards.
 */
#include "platform/QWallpaper.h"
#include "platform/RES_ICON_Reader.h"
#include "platform/UTIL_CST.h"
#include "platform/UTIL_GetPhoneInCall.h"
#include "platform/UTIL_PushButton.h"
#include "platform/ZApplication.h"
#include "platform/ZBaseDialog.h"
#include "platform/ZMainWidget.h"
#include "platform/ZMessageBox.h"
#include "platform/ZMultiLineEdit.h"
#include "platform/ZScrollView.h"

#include "common/testutil.h"

#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// Records the keys that reach a widget or pass an application filter.
class KeyRecorder : public QWidget
{
public:
    // What the widget itself received, in order of arrival.
    QList<int> keys;
    // What the application-wide filter saw, which is earlier than delivery to the widget.
    QList<int> filtered;

protected:
    void keyPressEvent(QKeyEvent *e) override { keys.append(e->key()); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress)
            filtered.append(static_cast<QKeyEvent *>(e)->key());
        // Returning false lets the event travel on, so watching it changes nothing.
        return false;
    }
};

int opaquePixels(const QPixmap &pm)
{
    // A null pixmap turns into an image without pixels and counts 0, so "more than 10" also proves
    // that a picture exists.
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 128;
    return n;
}

// Acts on the modal box once it is up.
void whenBoxShows(std::function<void(QWidget *)> act)
{
    // Must be called before the box is opened: the timer fires only once the box runs its own
    // event loop. The act has to close the box, or the blocked call would not return.
    QTimer::singleShot(0, [act] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        act(QApplication::activeModalWidget());
    });
}

} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test, so neither an installed answer nor recorded texts reach the next one.
    void cleanup()
    {
        ZMessageBox::setAutoAnswer({});
        ZMessageBox::clearShownTexts();
    }

    void returnArrivesAsCentreKey()
    {
        KeyRecorder w;
        w.show();
        // One object plays both parts, receiver and filter, so the two lists can be compared for
        // the same key presses.
        qApp->installEventFilter(&w);
        QTest::keyClick(&w, Qt::Key_Return);
        QTest::keyClick(&w, Qt::Key_Enter);
        QTest::keyClick(&w, Qt::Key_Up);
        qApp->removeEventFilter(&w);
        QCOMPARE(w.keys, QList<int>({Qt::Key_Enter, Qt::Key_Enter, Qt::Key_Up}));
        // Return is gone already at the filter, so the translation to Enter happens before
        // application filters run.
        QVERIFY(w.filtered.count(Qt::Key_Return) == 0);
        // At least two, not exactly two: the filter watches every object and may meet one press
        // more than once.
        QVERIFY(w.filtered.count(Qt::Key_Enter) >= 2);
    }

    void messageBoxHookAnswersAndRecords()
    {
        // With an answer installed the calls below return at once instead of waiting for a click,
        // and the texts are still recorded in order.
        ZMessageBox::setAutoAnswer([](const QString &text) { return text.contains("Notes") ? 1 : 0; });
        QCOMPARE(ZMessageBox::information(nullptr, QPixmap(), "<b>About</b> Notes", "Close", "Notes"), 1);
        QCOMPARE(ZMessageBox::information(nullptr, QPixmap(), "other", "Close"), 0);
        QCOMPARE(ZMessageBox::shownTexts(), QStringList({"<b>About</b> Notes", "other"}));
        QCOMPARE(ZMessageBox::lastText(), QString("other"));
    }

    void messageBoxButtons_data()
    {
        QTest::addColumn<QString>("press"); // button object name, or a key
        QTest::addColumn<int>("expected");
        QTest::newRow("second button") << "button1" << 1;
        // Gives 1 because the call below passes 1 as its last argument, the default button.
        QTest::newRow("centre key takes the default") << "enter" << 1;
        QTest::newRow("escape is no choice") << "escape" << -1;
    }
    void messageBoxButtons()
    {
        QFETCH(QString, press);
        QFETCH(int, expected);
        int buttons = -1;
        QString shownText;
        // Capturing by reference is fine here, as information() returns only after the box has
        // closed and the locals are still alive.
        whenBoxShows([&](QWidget *box) {
            buttons = box->findChildren<QPushButton *>().size();
            shownText = box->findChild<QLabel *>("text")->text();
            // A real key press goes to the widget with focus, so the test does the same and falls
            // back to the box.
            if (press == "enter")
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Enter);
            else if (press == "escape")
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->findChild<QPushButton *>(press)->click();
        });
        const int r = ZMessageBox::information(nullptr, QPixmap(), "<b>V3.0</b>", "Close", "Notes   ",
                                               QString(), 1);
        QCOMPARE(r, expected);
        QCOMPARE(buttons, 2); // the null third text gives no button
        QCOMPARE(shownText, QString("<b>V3.0</b>"));
    }

    // A long text wraps onto more lines than its natural width suggests: the
    // box must still be tall enough to show its last line.
    void messageBoxShowsTheWholeText()
    {
        QSize labelSize;
        int wanted = 0;
        whenBoxShows([&](QWidget *box) {
            auto *label = box->findChild<QLabel *>("text");
            // Measured while the box is up, because the label may not outlive it.
            labelSize = label->size();
            // The height the text needs at the width the label really got, wrapped lines included.
            wanted = label->heightForWidth(label->width());
            box->findChild<QPushButton *>("button0")->click();
        });
        ZMessageBox::information(nullptr, QPixmap(),
                                 "<font size=2><b>tunedeck V3.0</b><br>"
                                 "Media player for 240x320 touch phones<br>"
                                 "Made by the tunedeck developers<br>"
                                 "Contact: the project's issue tracker<br>"
                                 "<b>Lyrics: the tunedeck LRC reader</b><br>"
                                 "<b>Default skin: the tunedeck painter</b><br>"
                                 "Web: the tunedeck project page<br>"
                                 "<font size=3>Copyright the tunedeck developers</font><br>"
                                 "Made in the open<br>"
                                 "2007/5</font>",
                                 "Close", "Notes   ", QString(), 1);
        QVERIFY2(labelSize.height() >= wanted,
                 qPrintable(QString("label %1 x %2, text needs %3").arg(labelSize.width())
                                .arg(labelSize.height()).arg(wanted)));
    }

    void timerMessageClosesByItself()
    {
        // 2 becomes 2000 while 300 stays 300: small values are taken as seconds, larger ones as
        // milliseconds.
        QCOMPARE(ZMessageBox::timerDuration(2), 2000);
        QCOMPARE(ZMessageBox::timerDuration(300), 300);
        QWidget parent;
        ZMessageBox::timerMessage(&parent, RES_ICON_Reader().getIcon("Dialog_Complete.gif"),
                                  "Skin Installed.", 150, 1);
        QCOMPARE(ZMessageBox::lastText(), QString("Skin Installed."));
        // The call does not block, so the box can be found as a child of its parent while it is
        // still showing.
        auto *box = parent.findChild<ZMessageBox *>();
        QVERIFY(box && box->isVisible());
        // The pointer clears itself when the object is deleted, so the wait below proves the box
        // is destroyed and not just hidden.
        QPointer<ZMessageBox> guard(box);
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 5000);
    }

    void softKeysAreConnectable()
    {
        testutil::TempAppDir app; // no icons folder: the icons are drawn
        ZMainWidget page(true, nullptr);
        auto *cst = new UTIL_CST(&page, "OK   ", "CST_Menu", "CST_Exit");
        page.setCSTWidget(cst);
        page.setContentWidget(new QWidget);
        page.showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QCOMPARE(cst->getMidBtn()->text(), QString("OK   "));
        // An icon name gives a button with a picture and no text, whereas "OK   " above stays text
        // with its trailing blanks.
        QVERIFY(cst->getLeftBtn()->text().isEmpty());
        QVERIFY(opaquePixels(cst->getLeftBtn()->pixmap()) > 10);
        QVERIFY(opaquePixels(cst->getRightBtn()->pixmap()) > 10);
        // bottom() is the last row inside the rectangle, hence the height minus one.
        QCOMPARE(cst->geometry().bottom(), page.height() - 1);
        QCOMPARE(cst->height(), UTIL_PushButton::defaultHeight());
        QVERIFY(cst->getLeftBtn()->x() < cst->getMidBtn()->x());
        QVERIFY(cst->getMidBtn()->x() < cst->getRightBtn()->x());

        QSignalSpy mid(cst->getMidBtn(), &QPushButton::clicked);
        QSignalSpy right(cst->getRightBtn(), &QPushButton::clicked);
        QTest::mouseClick(cst->getMidBtn(), Qt::LeftButton);
        QTest::mouseClick(cst->getRightBtn(), Qt::LeftButton);
        QCOMPARE(mid.count(), 1);
        QCOMPARE(right.count(), 1);
    }

    void pagesGoWhereAsked()
    {
        QWidget owner;
        ZMainWidget page(false, &owner);
        QVERIFY(page.isWindow()); // a page is its own window, owned by its parent
        page.showFullScreen();
        QCOMPARE(page.geometry(), QRect(0, 0, 240, 320));
        page.showNormal();
        page.move(0, 46);
        QCOMPARE(page.pos(), QPoint(0, 46));
        // Going full screen again must also undo the move to y = 46.
        page.showFullScreen();
        QCOMPARE(page.geometry(), QRect(0, 0, 240, 320));
    }

    void scrollViewPlacesChildren()
    {
        ZScrollView view(nullptr);
        view.enableClipper(true);
        view.resize(240, 200);
        auto *field = new ZMultiLineEdit(view.viewport(), false, 1);
        field->resize(175, 50);
        view.addChild(field, 4, 325);
        auto *late = new QLabel("x", view.viewport());
        late->resize(220, 20);
        view.addChild(late, 4, 725);
        view.show();
        QCOMPARE(field->pos(), QPoint(4, 325));
        QCOMPARE(field->parentWidget(), view.viewport());
        // The lower label starts at 725 and is 20 high, so the content reaches at least 745.
        QVERIFY(view.contentsSize().height() >= 745);
        late->resize(220, 60); // the content follows a control growing
        // Now 725 + 60 = 785, without a second addChild().
        QVERIFY(view.contentsSize().height() >= 785);
        view.setContentsPos(0, 300);
        QCOMPARE(view.contentsY(), 300);
        // Scrolled by 300, the field at 325 appears at 25. The qualified call picks the scroll
        // area's own viewport; view.viewport() is the widget that holds the children, as checked
        // above.
        QCOMPARE(field->mapTo(&view, QPoint()).y() - view.QScrollArea::viewport()->y(), 25);
    }

    void multiLineEditIsPlainAndGrows()
    {
        ZScrollView view(nullptr);
        view.resize(240, 288);
        auto *edit = new ZMultiLineEdit(view.viewport(), true, 1);
        edit->resize(215, 25);
        view.addChild(edit, 4, 4);
        view.show();
        QString text;
        for (int i = 0; i < 80; ++i)
            text += QString("line %1 <b>not bold</b>\n").arg(i);
        edit->setText(text);
        QCOMPARE(edit->text(), text);
        // Half of the 80 lines' height is enough to show growth from 25 pixels while leaving room
        // for font differences.
        QVERIFY(edit->height() > 80 * edit->fontMetrics().lineSpacing() / 2);
        QVERIFY(view.contentsSize().height() >= edit->height());

        // With false as the second argument the field keeps its height, however long the text.
        ZMultiLineEdit fixed(nullptr, false, 1);
        fixed.resize(175, 50);
        fixed.setWrapColumnOrWidth(120);
        fixed.setText(text);
        QCOMPARE(fixed.height(), 50);
        // Setting a wrap width was enough to switch the wrap mode; nothing here sets the mode
        // itself.
        QCOMPARE(fixed.wordWrap(), ZMultiLineEdit::FixedPixelWidth);
        QCOMPARE(fixed.wrapColumnOrWidth(), 120);
    }

    void iconsLoadByContentOrAreDrawn()
    {
        testutil::TempAppDir app;
        // The same reader is asked again after the files appear, so it must not hold on to the
        // icons it drew for those names.
        RES_ICON_Reader reader;
        for (const char *name : {"FMMS_Personal_Folder_S.gif", "FMMS_Personal_File_S.gif",
                                 "Dialog_Complete.gif", "CST_Menu", "CST_Back", "no_such"})
            QVERIFY2(opaquePixels(reader.getIcon(name)) > 10, name);
        // With false no substitute is drawn, and an unknown name gives a null pixmap.
        QVERIFY(reader.getIcon("no_such", false).isNull());

        // PNG data behind a .gif name, and a bare name finding the .png.
        QImage red(12, 12, QImage::Format_ARGB32);
        red.fill(Qt::red);
        // A relative path, so the icons land in the current folder, where the reader must find
        // them.
        QDir().mkpath("icons");
        QVERIFY(red.save("icons/Dialog_Complete.gif", "PNG"));
        QVERIFY(red.save("icons/CST_Menu.png", "PNG"));
        for (const char *name : {"Dialog_Complete.gif", "CST_Menu"}) {
            const QImage got = reader.getIcon(name).toImage();
            QCOMPARE(got.size(), QSize(12, 12));
            QCOMPARE(QColor(got.pixel(5, 5)), QColor(Qt::red));
        }
        // A name that climbs out of the icons folder yields no file path.
        QVERIFY(reader.iconFile("../escape").isEmpty());
    }

    void wallpaperAndCallState()
    {
        QPixmap pm(4, 4);
        pm.fill(Qt::green);
        QWallpaper::setAppWallpaperMode(1);
        QWallpaper::setAppWallpaper(pm);
        QCOMPARE(QWallpaper::appWallpaperMode(), 1);
        QCOMPARE(QWallpaper::appWallpaper().size(), QSize(4, 4));
        ZMainWidget page(false, nullptr);
        page.resize(20, 20);
        // Pixel (10, 10) lies outside a 4 x 4 picture placed at the corner, so the page has to
        // fill its whole area with the wallpaper.
        QCOMPARE(QColor(page.grab().toImage().pixel(10, 10)), QColor(Qt::green));
        // The setting belongs to the application and would otherwise colour the pages of later
        // tests.
        QWallpaper::setAppWallpaperMode(0);
        QWallpaper::setAppWallpaper(QPixmap());
        QCOMPARE(UTIL_GetPhoneInCall(), 0);
    }

    void dialogHonoursGeometry()
    {
        ZBaseDialog d(nullptr, "lock", false);
        QVERIFY(!d.isModal());
        d.setGeometry(2, 46, 236, 260);
        d.show();
        QCOMPARE(d.geometry(), QRect(2, 46, 236, 260));

        ZBaseDialog cover(nullptr, nullptr, false);
        // No geometry is set first: full screen alone has to give the 240 x 320 area.
        cover.showFullScreen();
        QCOMPARE(cover.geometry(), QRect(0, 0, 240, 320));
    }
};

int main(int argc, char **argv)
{
    // Takes the place of QTEST_MAIN, which would create a plain QApplication without the key
    // translation tested above. It must exist before any widget does.
    ZApplication app(argc, argv, 1);
    TestPlatform test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform.moc"
