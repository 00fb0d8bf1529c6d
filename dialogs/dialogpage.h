#pragma once
// What the settings page and the read-me page share: a soft-key bar whose
// middle key saves and whose right key leaves, over a scrolling content area.

#include "lyrics/chistring.h"
#include "platform/UTIL_CST.h"
#include "platform/UTIL_PushButton.h"
#include "platform/ZMainWidget.h"
#include "platform/ZScrollView.h"

namespace dialogpage {

// Installs the soft keys (middle key labelled midText -> Page::doSave, right
// key -> Page::doCancel) and returns the page's scroll view, to be filled and
// then installed with setContentWidget.
template <class Page>
ZScrollView *build(Page *page, const char *midText)
{
    auto *cst = new UTIL_CST(page, ChineseAndEnglish(midText), QStringLiteral("CST_Menu"),
                             QStringLiteral("CST_Exit"));
    QObject::connect(cst->getMidBtn(), &QPushButton::clicked, page, &Page::doSave);
    QObject::connect(cst->getRightBtn(), &QPushButton::clicked, page, &Page::doCancel);
    page->setCSTWidget(cst);
    auto *scroll = new ZScrollView(page);
    scroll->enableClipper(true);
    return scroll;
}

// Pages are made for one use: leaving one deletes it.
inline void closeAndDelete(QWidget *page)
{
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->close();
}

} // namespace dialogpage
