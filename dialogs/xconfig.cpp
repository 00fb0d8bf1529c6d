/*
 * Builds the settings page from a table of controls, fills it from the stored options and, when
 * the middle key is pressed, writes each listed field back. Controls that carry a settings key are
 * kept in a hash under that key, and saving, the folder dialogs and callers all reach them through
 * it. An archive install runs on a thread of its own and sends progress and its end back to the
 * page's thread as queued calls. The thread pointer doubles as the "install running" state: while
 * it is set, a second install is refused and leaving the page is put off until the install has
 * finished.
 */
#include "dialogs/xconfig.h"

#include "dialogs/archiveinstall.h"
#include "dialogs/dialogpage.h"
#include "files/filebrowser.h"
#include "files/mydirview.h"
#include "lyrics/chistring.h"
#include "platform/RES_ICON_Reader.h"
#include "platform/UTIL_PushButton.h"
#include "platform/ZMessageBox.h"
#include "platform/ZMultiLineEdit.h"
#include "platform/ZScrollView.h"
#include "settings/keys.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QThread>
#include <QtGlobal>

#include <memory>

namespace {

// The kind decides which widget the constructor makes and which members of Control it reads: key
// for Folder, Line and Check, clicked for Button.
enum class Kind { Label, Folder, Line, Check, Button };
using Slot = void (ConfigWidget::*)();

// The page from top to bottom. A size of 0 x 0 leaves the control at its
// own size.
struct Control
{
    // x and y are positions in the scrolled content, not on the screen, so rows may lie far below
    // the visible part.
    Kind kind;
    const char *text;
    int x, y, w, h;
    // Null for labels and buttons, which hold no setting and so are not entered in m_fields.
    const char *key;
    Slot clicked;
    bool checkedWhenMissing = false;   // a box whose key is missing
};

// A key may appear once here, since a second control with the same key would replace the first in
// m_fields. A new row with a key also needs an entry in saveOrder, or its value is shown but not
// written.
const Control controls[] = {
    {Kind::Label,  "Choose Dir    ",  4,   0,   220, 20, nullptr, nullptr},
    {Kind::Folder, nullptr,           4,   25,  175, 50, Keys::Path.name, nullptr},
    {Kind::Button, "Browse",          180, 25,  40,  25, nullptr, &ConfigWidget::openbutPATH},
    {Kind::Label,  "Playlist 1 ",     4,   75,  220, 20, nullptr, nullptr},
    {Kind::Folder, nullptr,           4,   100, 175, 50, Keys::Plist[0].name, nullptr},
    {Kind::Button, "Browse",          180, 100, 40,  25, nullptr, &ConfigWidget::openbutPLST1},
    {Kind::Label,  "Playlist 2 ",     4,   150, 220, 20, nullptr, nullptr},
    {Kind::Folder, nullptr,           4,   175, 175, 50, Keys::Plist[1].name, nullptr},
    {Kind::Button, "Browse",          180, 175, 40,  25, nullptr, &ConfigWidget::openbutPLST2},
    {Kind::Label,  "Playlist 3 ",     4,   225, 220, 20, nullptr, nullptr},
    {Kind::Folder, nullptr,           4,   250, 175, 50, Keys::Plist[2].name, nullptr},
    {Kind::Button, "Browse",          180, 250, 40,  25, nullptr, &ConfigWidget::openbutPLST3},
    {Kind::Label,  "Playlist 4 ",     4,   300, 220, 20, nullptr, nullptr},
    {Kind::Folder, nullptr,           4,   325, 175, 50, Keys::Plist[3].name, nullptr},
    {Kind::Button, "Browse",          180, 325, 40,  25, nullptr, &ConfigWidget::openbutPLST4},
    {Kind::Label,  "Change Skin",     4,   375, 220, 20, nullptr, nullptr},
    {Kind::Folder, nullptr,           4,   400, 175, 50, Keys::Icons.name, nullptr},
    {Kind::Button, "Browse",          180, 400, 40,  25, nullptr, &ConfigWidget::openbutICONS},
    {Kind::Label,  "Lyric Size   ",   4,   450, 120, 20, nullptr, nullptr},
    {Kind::Line,   nullptr,           120, 450, 50,  20, Keys::Fontsize.name, nullptr},
    {Kind::Label,  "LyricBackColor",  4,   475, 120, 20, nullptr, nullptr},
    {Kind::Line,   nullptr,           120, 475, 30,  20, Keys::BColorR.name, nullptr},
    {Kind::Line,   nullptr,           150, 475, 30,  20, Keys::BColorG.name, nullptr},
    {Kind::Line,   nullptr,           180, 475, 30,  20, Keys::BColorB.name, nullptr},
    {Kind::Label,  "Lyric Color",     4,   500, 120, 20, nullptr, nullptr},
    {Kind::Line,   nullptr,           120, 500, 30,  20, Keys::TColorR.name, nullptr},
    {Kind::Line,   nullptr,           150, 500, 30,  20, Keys::TColorG.name, nullptr},
    {Kind::Line,   nullptr,           180, 500, 30,  20, Keys::TColorB.name, nullptr},
    {Kind::Label,  "Lyric Lenght  ",  4,   525, 150, 20, nullptr, nullptr},
    {Kind::Line,   nullptr,           150, 525, 40,  20, Keys::Clength.name, nullptr},
    {Kind::Label,  "Video    ",       4,   550, 220, 20, nullptr, nullptr},
    {Kind::Check,  "Frameskip",       4,   575, 0,   0,  Keys::Framedrop.name, nullptr},
    {Kind::Check,  "Oclock",          4,   600, 0,   0,  Keys::Supercpu.name, nullptr},
    {Kind::Check,  "Auto A/V Sync",   4,   625, 150, 20, Keys::Autosync.name, nullptr},
    {Kind::Line,   nullptr,           150, 625, 50,  20, Keys::AutosyncN.name, nullptr},
    {Kind::Check,  "Remote Control",  4,   650, 150, 20, Keys::Sltfwd.name, nullptr},
    {Kind::Check,  "PlaylistScrollbar", 4, 675, 150, 20, Keys::Bscrollbarmode.name, nullptr},
    {Kind::Check,  "Audio up for fast retreat", 4, 700, 220, 20, Keys::LRfwd.name, nullptr},
    {Kind::Button, "Skin    ",        140, 725, 80,  25, nullptr, &ConfigWidget::openbutskins},
    {Kind::Button, "OpenDeck  ",      4,   725, 80,  25, nullptr, &ConfigWidget::openbutdeck},
    {Kind::Label,  "Player    ",      4,   755, 220, 20, nullptr, nullptr},
    {Kind::Check,  "Equalizer",       4,   780, 220, 20, Keys::EqualizerOn.name, nullptr, Keys::EqualizerOn.deflt},
    {Kind::Check,  "Titles",          4,   805, 220, 20, Keys::Titles.name, nullptr, Keys::Titles.deflt},
    {Kind::Check,  "Resume",          4,   830, 220, 20, Keys::Resume.name, nullptr, Keys::Resume.deflt},
};

// What the middle soft key writes, in this order: the fields as text, the
// boxes as booleans.
struct Saved
{
    // Must also be the key of a row in controls, because doSave uses the widget found for a
    // boolean without testing it for null.
    const char *key;
    // True exactly for rows of Kind::Check: doSave casts the widget to QCheckBox on the strength
    // of this flag, with no check at run time.
    bool isBool;
};

const Saved saveOrder[] = {
    {Keys::Path.name, false},      {Keys::Plist[0].name, false}, {Keys::Plist[1].name, false},
    {Keys::Plist[2].name, false},  {Keys::Plist[3].name, false}, {Keys::Icons.name, false},
    {Keys::Fontsize.name, false},  {Keys::BColorR.name, false},  {Keys::BColorG.name, false},
    {Keys::BColorB.name, false},   {Keys::TColorR.name, false},  {Keys::TColorG.name, false},
    {Keys::TColorB.name, false},   {Keys::Clength.name, false},
    {Keys::Framedrop.name, true},  {Keys::Supercpu.name, true},  {Keys::Autosync.name, true},
    {Keys::Bscrollbarmode.name, true}, {Keys::LRfwd.name, true},
    {Keys::AutosyncN.name, false}, {Keys::Sltfwd.name, true},
    {Keys::EqualizerOn.name, true}, {Keys::Titles.name, true},   {Keys::Resume.name, true},
};

// The two installs from the memory card.
struct Install
{
    // Judges the picked file by its name before anything is started; a file it turns down ends the
    // request without a message.
    bool (*qualifies)(const QString &fileName);
    const char *target;    // below the application folder
    const char *message;   // shown when the install succeeded
    int timeout;
    int flags;
    archive::Limits limits;
};

// Indexed by the enum below, so the rows must stay in the order of its names.
const Install installs[] = {
    {archive::isSkinArchive, "/skins/", "Skin Installed.", 2, 1, archive::SkinLimits},
    // An update is unpacked over the installed player; it takes effect when
    // the player is started again.
    {archive::isUpdateArchive, "/", "Restart Applications?   ..", 3, 1, archive::UpdateLimits},
};
enum { SkinInstall, UpdateInstall };

// The install's progress bar lies over the foot of the scrolling area.
const int progressHeight = 20;

// A folder field holds one path: it wraps at this width instead of growing.
const int folderWrapWidth = 120;

// Any other widget, and null as well, gives an empty string, since qobject_cast yields null for
// both.
QString fieldText(const QWidget *w)
{
    if (auto *e = qobject_cast<const ZMultiLineEdit *>(w))
        return e->text();
    if (auto *l = qobject_cast<const QLineEdit *>(w))
        return l->text();
    return QString();
}

// The page's buttons are narrow: a text that does not fit is drawn smaller
// rather than cut off.
void fitText(QWidget *w, const QString &text, int width)
{
    // A QFont is sized either in pixels or in points, and pixelSize() is -1 for the latter, so the
    // loop handles both. It shrinks by 1 pixel or half a point until the text fits or the size
    // reaches 8 pixels or 6 points, whichever applies; at that floor the text may still be too
    // wide. For a 40 wide button the text must fit in 34. Padding blanks at the ends of a caption
    // are not measured.
    QFont font = w->font();
    const int margin = 6;
    while (font.pixelSize() > 8 || (font.pixelSize() < 0 && font.pointSizeF() > 6)) {
        if (QFontMetrics(font).horizontalAdvance(text.trimmed()) <= width - margin)
            break;
        if (font.pixelSize() > 0)
            font.setPixelSize(font.pixelSize() - 1);
        else
            font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    w->setFont(font);
}

void setFieldText(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<ZMultiLineEdit *>(w))
        e->setText(text);
    else if (auto *l = qobject_cast<QLineEdit *>(w))
        l->setText(text);
}

} // namespace

ConfigWidget::ConfigWidget(QWidget *parent, const char *name, Qt::WindowFlags f)
    : ZMainWidget(true, parent, name, f)
{
    // Comes first because the controls below are created as children of the scroll view's
    // viewport.
    m_scroll = dialogpage::build(this, "OK   ");
    QWidget *page = m_scroll->viewport();

    OptionConfig cfg;
    for (const Control &c : controls) {
        QWidget *w = nullptr;
        switch (c.kind) {
        case Kind::Label:
            w = new QLabel(ChineseAndEnglish(c.text), page);
            break;
        case Kind::Folder: {
            auto *e = new ZMultiLineEdit(page, false, 1);
            e->setWrapColumnOrWidth(folderWrapWidth);
            e->setText(cfg.readEntry(c.key, QString()));
            w = e;
            break;
        }
        case Kind::Line:
            w = new QLineEdit(cfg.readEntry(c.key, QString()), page);
            break;
        case Kind::Check: {
            auto *box = new QCheckBox(ChineseAndEnglish(c.text), page);
            // The row's default matters for a box whose setting is on unless stored otherwise;
            // without it such a box would show as off and the next save would store that.
            box->setChecked(cfg.readBoolEntry(c.key, c.checkedWhenMissing));
            w = box;
            break;
        }
        case Kind::Button: {
            auto *b = new UTIL_PushButton(page, ChineseAndEnglish(c.text));
            fitText(b, b->text(), c.w);
            connect(b, &QPushButton::clicked, this, c.clicked);
            w = b;
            break;
        }
        }
        if (c.w > 0)
            w->resize(c.w, c.h);
        else
            w->adjustSize();
        m_scroll->addChild(w, c.x, c.y);
        if (c.key)
            m_fields.insert(QLatin1String(c.key), w);
    }
    setContentWidget(m_scroll);

    // A child of the scroll view itself rather than of its viewport, so it is not part of the
    // content that scrolls.
    m_progress = new QProgressBar(m_scroll);
    m_progress->setFormat(QStringLiteral("%v / %m"));
    m_progress->hide();
}

ConfigWidget::~ConfigWidget()
{
    // Still set if the page is destroyed before installFinished ran. The thread has no parent, so
    // it is deleted here, and waiting first keeps the progress bar alive for as long as the thread
    // may post to it. The wait blocks the calling thread until the install ends.
    if (m_install) {
        m_install->wait();
        delete m_install;
    }
}

QWidget *ConfigWidget::field(const QString &key) const
{
    return m_fields.value(key);
}

QString ConfigWidget::skinEntry(const QString &chosenDir)
{
    // The path in front is dropped: "/a/skins/blue" becomes "skins/blue". A path ending in a slash
    // has an empty file name and gives just "skins/".
    return QStringLiteral("skins/") + QFileInfo(chosenDir).fileName();
}

void ConfigWidget::doSave()
{
    OptionConfig cfg;
    for (const Saved &s : saveOrder) {
        const QWidget *w = field(QLatin1String(s.key));
        if (s.isBool)
            cfg.writeEntry(s.key, static_cast<const QCheckBox *>(w)->isChecked());
        else
            cfg.writeEntry(s.key, fieldText(w));
    }
    // Closing deletes the page later, from the event loop, so this method can still finish
    // normally.
    leave();
    // cfg is written back to the file as it goes out of scope.
}

void ConfigWidget::doCancel()
{
    leave();
}

void ConfigWidget::leave()
{
    // The page stays open and usable; installFinished looks at the flag and closes it then.
    // Leaving a second time merely sets the flag again.
    if (m_install)
        m_leaveWhenInstalled = true;
    else
        dialogpage::closeAndDelete(this);
}

bool ConfigWidget::runFolderDialog(const QString &startDir, QString *currentDir, QString *pickedFile)
{
    ViewDialog dialog(this, nullptr, true);
    if (!startDir.isEmpty())
        dialog.browser->setDir(startDir);
    // On cancel the output strings are left untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *currentDir = dialog.browser->currentDir;
    if (pickedFile)
        *pickedFile = dialog.browser->pickedFile;
    return true;
}

void ConfigWidget::chooseFolder(const char *key)
{
    // Changes the field alone; the setting is stored when the page is saved.
    QString dir;
    if (runFolderDialog(QString(), &dir))
        setFieldText(field(QLatin1String(key)), dir);
}

void ConfigWidget::openbutPATH() { chooseFolder(Keys::Path.name); }
void ConfigWidget::openbutPLST1() { chooseFolder(Keys::Plist[0].name); }
void ConfigWidget::openbutPLST2() { chooseFolder(Keys::Plist[1].name); }
void ConfigWidget::openbutPLST3() { chooseFolder(Keys::Plist[2].name); }
void ConfigWidget::openbutPLST4() { chooseFolder(Keys::Plist[3].name); }

void ConfigWidget::openbutICONS()
{
    QString dir;
    if (runFolderDialog(QDir::currentPath() + QStringLiteral("/skins"), &dir))
        setFieldText(field(QLatin1String(Keys::Icons.name)), skinEntry(dir));
}

void ConfigWidget::openbutskins() { installArchive(SkinInstall); }
void ConfigWidget::openbutdeck() { installArchive(UpdateInstall); }

void ConfigWidget::installArchive(int kind)
{
    const Install &how = installs[kind];
    QString dir;
    QString file;
    // The order matters: a running install is tested first, so no dialog opens then, and the name
    // can be judged only after the dialog has filled it in.
    if (m_install || !runFolderDialog(ViewDialog::storageFolder(0), &dir, &file) || !how.qualifies(file))
        return;
    const QString target = QDir::currentPath() + QLatin1String(how.target);

    m_progress->setRange(0, 0);   // busy until the members are counted
    m_progress->setGeometry(0, m_scroll->height() - progressHeight, m_scroll->width(), progressHeight);
    m_progress->raise();
    m_progress->show();
    // The bar is told at most once per hundredth of the way, from the
    // install's thread. It outlives the install (the page waits for it), and
    // a call still queued when the page goes is dropped with the bar.
    QProgressBar *bar = m_progress;
    // No step is negative, so the first report is passed on whatever its value.
    int shown = -1;
    const archive::Progress progress = [bar, shown](int done, int total) mutable {
        // With 250 members, done 1 and 2 both give step 0 and the second is skipped, while 3 gives
        // step 1. The product is taken in 64 bits because done * 100 can exceed an int. The last
        // member is reported even when its step was already shown.
        const int step = total > 0 ? int(qint64(done) * 100 / total) : 100;
        if (step == shown && done != total)
            return;
        shown = step;
        // Widgets may be touched only on their own thread, so the values are copied into a call
        // queued there.
        QMetaObject::invokeMethod(bar, [bar, done, total] {
            bar->setRange(0, total);
            bar->setValue(done);
        }, Qt::QueuedConnection);
    };
    // Shared by the thread, which fills it, and the finished handler, which reads it after the
    // work is done; neither depends on this function's locals.
    auto result = std::make_shared<archive::Result>();
    const archive::Limits limits = how.limits;
    m_install = QThread::create([=] { *result = archive::install(file, target, limits, progress); });
    // Connected before start(), so that even a very short install cannot end unnoticed. With the
    // page as context the handler runs on the page's thread, and is dropped if the page goes
    // first.
    connect(m_install, &QThread::finished, this, [=] { installFinished(kind, result->ok, file, result->reason); });
    m_install->start();
}

void ConfigWidget::installFinished(int kind, bool ok, const QString &file, const QString &reason)
{
    // finished is emitted just before the thread really ends, and a QThread must not be deleted
    // while it is still running.
    m_install->wait();
    delete m_install;
    // From here on isInstalling() is false and another install may be started.
    m_install = nullptr;
    m_progress->hide();
    // A page that was left meanwhile goes now; its message stays on screen.
    QWidget *owner = m_leaveWhenInstalled ? parentWidget() : this;
    if (m_leaveWhenInstalled)
        dialogpage::closeAndDelete(this);
    if (!ok) {
        // A failed install is reported in the log alone; on screen the bar simply disappears.
        qWarning("archive not installed: %s: %s", qPrintable(file), qPrintable(reason));
        return;
    }
    const Install &how = installs[kind];
    ZMessageBox::timerMessage(owner, RES_ICON_Reader().getIcon(QStringLiteral("Dialog_Complete.gif")),
                              ChineseAndEnglish(how.message), how.timeout, how.flags);
}
