/*
 * Turns QTextEdit into a plain-text field that can match its own height to its text. With
 * auto-resize on, a changed document size, a new text and a resize of the field all lead to
 * fitHeight(), which measures the text at the present width and resizes the field. That resize
 * leads back into fitHeight(), and m_fitting ends the circle there.
 */
#include "platform/ZMultiLineEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextDocument>

ZMultiLineEdit::ZMultiLineEdit(QWidget *parent, bool autoResize, int lines, const char *name)
    : QTextEdit(parent), m_autoResize(autoResize), m_lines(qMax(1, lines))
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setWordWrap(WidgetWidth);
    if (m_autoResize) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                this, [this] { fitHeight(); });
    }
}

void ZMultiLineEdit::setText(const QString &text)
{
    setPlainText(text);
    fitHeight();
}

QString ZMultiLineEdit::text() const
{
    return toPlainText();
}

void ZMultiLineEdit::setWordWrap(WordWrap mode)
{
    // Indexed by the WordWrap value, so the order has to follow that enum. wordWrap() casts
    // straight back and relies on both enums having equal values.
    static const LineWrapMode modes[] = {QTextEdit::NoWrap, QTextEdit::WidgetWidth,
                                         QTextEdit::FixedPixelWidth,
                                         QTextEdit::FixedColumnWidth};
    setLineWrapMode(modes[mode]);
}

ZMultiLineEdit::WordWrap ZMultiLineEdit::wordWrap() const
{
    return WordWrap(int(lineWrapMode()));
}

void ZMultiLineEdit::setWrapColumnOrWidth(int value)
{
    // Given a width and no mode, the caller means wrapping at that width.
    if (lineWrapMode() == QTextEdit::NoWrap || lineWrapMode() == QTextEdit::WidgetWidth)
        setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(value);
}

int ZMultiLineEdit::wrapColumnOrWidth() const
{
    return lineWrapColumnOrWidth();
}

void ZMultiLineEdit::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    fitHeight();
}

void ZMultiLineEdit::fitHeight()
{
    if (!m_autoResize || m_fitting)
        return;
    m_fitting = true;
    // The height depends on where the lines break, so the width is set before the size is read.
    document()->setTextWidth(viewport()->width());
    const int frame = height() - viewport()->height();
    const int minText = fontMetrics().lineSpacing() * m_lines + 2 * int(document()->documentMargin());
    // Adding 0.99 rounds a fractional height up: 52.25 becomes 53, while 52.0 stays 52.
    const int textHeight = qMax(minText, int(document()->size().height() + 0.99));
    const int wanted = textHeight + frame;
    if (wanted != height())
        resize(width(), wanted);
    // An offset left from when the field was shorter would keep the first lines out of sight.
    verticalScrollBar()->setValue(0);
    m_fitting = false;
}
