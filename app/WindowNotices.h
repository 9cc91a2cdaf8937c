#pragma once

#include "app/WindowLinks.h"
#include "data/StoreEvents.h"
#include "platform/WindowRef.h"

#include <functional>

// The stores' notices fanned out to the windows: the main window, the
// patient's dossier window (one at most) and its document windows, slot by
// slot in order, and the open doctors list. Each notice has run to its end
// when it returns.
class WindowNotices : public StoreEvents {
public:
    // mainWindow gives the main window (null when there is none);
    // doctorsList is the application's reference to the open doctors list.
    WindowNotices(std::function<MainWindowLink*()> mainWindow,
                  const WindowRef<DoctorsListLink>& doctorsList);

    void patientListChanged(qint64 numero) override;
    void patientUpdated(qint64 numero) override;
    void patientAboutToBeRemoved(qint64 numero) override;
    void documentAboutToBeRemoved(qint64 patient, qint64 numero) override;
    void doctorAdded(qint64 numero) override;

private:
    std::function<MainWindowLink*()> fMainWindow;
    const WindowRef<DoctorsListLink>& fDoctorsList;
};
