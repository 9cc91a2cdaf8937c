#pragma once

#include <QHash>
#include <QPointer>
#include <QTabWidget>

// A tab panel whose controls are placed in window coordinates: each control
// belongs to one page and is visible while that page is current and the
// program has not hidden it.
class TabPanel : public QTabWidget {
    Q_OBJECT
public:
    explicit TabPanel(QWidget* parent = nullptr);

    // Adds an empty page (the controls lie over the panel, not in the page).
    void addPage(const QString& caption);
    void attach(int page, QWidget* control);
    // Shows or hides a control as the program asks; it still shows only on its page.
    void setShown(QWidget* control, bool shown);
    bool isShown(QWidget* control) const;
    int value() const { return currentIndex(); }

private:
    void refresh();
    struct Member {
        QPointer<QWidget> control;
        int page;
        bool shown;
    };
    QList<Member> fMembers;
};
