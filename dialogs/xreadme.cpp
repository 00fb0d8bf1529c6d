#include "dialogs/xreadme.h"

#include "dialogs/dialogpage.h"
#include "lyrics/textdecode.h"
#include "lyrics/textfile.h"
#include "platform/ZMultiLineEdit.h"

namespace {

// The notes are decoded as their bytes show (as lyric files are), whatever
// the machine's own encoding.
const QString readmeFile = QStringLiteral("readme.txt");
const int textPointSize = 15;

} // namespace

XreadmeWidget::XreadmeWidget(QWidget *parent, const char *name, Qt::WindowFlags f)
    : ZMainWidget(false, parent, name, f)
{
    setGeometry(0, 0, 240, 288);
    m_scroll = dialogpage::build(this, "Close");
    // The field grows to the height of the whole text; the page scrolls it.
    m_text = new ZMultiLineEdit(m_scroll->viewport(), true, 1);
    // Only a regular file of a sane size: a FIFO or a device in its place
    // gives the empty page of a missing file.
    QByteArray bytes;
    if (textfile::read(readmeFile, &bytes)) {
        QFont font = this->font();
        font.setPointSize(textPointSize);
        m_text->setFont(font);
        m_text->setText(textdecode::decode(bytes, textfile::userFallback()));
        m_text->resize(215, 25);
        m_scroll->addChild(m_text, 4, 4);
    } else {
        m_text->hide();
    }
    setContentWidget(m_scroll);
}

void XreadmeWidget::doSave()
{
    doCancel();
}

void XreadmeWidget::doCancel()
{
    dialogpage::closeAndDelete(this);
}
