/*
 * Keeps a list of controls, each with a page index and a shown flag. Attach, setShown and each
 * change of page call refresh, which makes a control visible only while it is shown and its page
 * is current.
 */
#include "platform/TabPanel.h"

#include <QTabBar>

TabPanel::TabPanel(QWidget* parent) : QTabWidget(parent) {
    setDocumentMode(false);
    tabBar()->setExpanding(true);
    connect(this, &QTabWidget::currentChanged, this, &TabPanel::refresh);
}

void TabPanel::addPage(const QString& caption) {
    addTab(new QWidget(this), caption);
}

void TabPanel::attach(int page, QWidget* control) {
    fMembers.append({control, page, true});
    control->raise();
    refresh();
}

void TabPanel::setShown(QWidget* control, bool shown) {
    // Every entry for the control changes, but isShown reads only the first.
    for (Member& m : fMembers)
        if (m.control == control)
            m.shown = shown;
    refresh();
}

bool TabPanel::isShown(QWidget* control) const {
    for (const Member& m : fMembers)
        if (m.control == control)
            return m.shown;
    return false;
}

void TabPanel::refresh() {
    for (const Member& m : std::as_const(fMembers))
        if (m.control)
            m.control->setVisible(m.shown && m.page == currentIndex());
}
