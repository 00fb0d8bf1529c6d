#pragma once
// The read-me page: the player's notes file "readme.txt" from the application
// folder in a scrolling page. It never writes anything.

#include "platform/ZMainWidget.h"

class ZMultiLineEdit;
class ZScrollView;

class XreadmeWidget : public ZMainWidget
{
    Q_OBJECT

public:
    XreadmeWidget(QWidget *parent, const char *name = nullptr, Qt::WindowFlags f = {});

    ZScrollView *scrollView() const { return m_scroll; }
    ZMultiLineEdit *textField() const { return m_text; }

public slots:
    // Both only close the page: whatever was typed into it is dropped.
    void doSave();
    void doCancel();

private:
    ZScrollView *m_scroll;
    ZMultiLineEdit *m_text;
};
