#include "dialogs/xreadme.h"

#include "dialogs/dialogpage.h"
#include "lyrics/chistring.h"
#include "platform/ZMultiLineEdit.h"

#include <QFile>
#include <QTextCodec>

namespace {

// The notes are kept in GBK, whatever the machine's own encoding.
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
    QFile file(readmeFile);
    if (file.open(QIODevice::ReadOnly)) {
        QFont font = this->font();
        font.setPointSize(textPointSize);
        m_text->setFont(font);
        m_text->setText(gbk_codec->toUnicode(file.readAll()));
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
