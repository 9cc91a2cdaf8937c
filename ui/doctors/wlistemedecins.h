#pragma once

#include "app/WindowLinks.h"
#include "platform/OWindow.h"

#include <QMainWindow>

// The doctors list. This build has what the main window and the doctors store
// rely on; the list itself comes with the doctors directory.
class wlistemedecins : public OWindow<QMainWindow>, public DoctorsListLink {
    Q_OBJECT
public:
    wlistemedecins();

    void loadlistemedecins(qint64 n) override;
    bool _Close_Action();

protected:
    void Event_Close() override;
};
