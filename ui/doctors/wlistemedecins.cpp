#include "ui/doctors/wlistemedecins.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "platform/MenuDispatch.h"

wlistemedecins::wlistemedecins() {
    setObjectName(QStringLiteral("wlistemedecins"));
    setAttribute(Qt::WA_DeleteOnClose);
    MenuBar1::instance().installOn(this);
    MenuDispatch::instance().addWindowHandler(this, QStringLiteral("Close"),
                                              [this](qint64) { return _Close_Action(); });
    loadlistemedecins(-1);
}

void wlistemedecins::loadlistemedecins(qint64) {}

bool wlistemedecins::_Close_Action() {
    close();
    return false;
}

void wlistemedecins::Event_Close() {
    // Whichever doctors list closes, the browse reference goes.
    App::get().ffenlistemed.reset();
}
