/*
 * Turns each store notice into window calls: the patient and document notices ask fMainWindow for
 * the main window anew each time and do nothing without one, then reach the patient's dossier
 * window, the lowest slot showing that number, through dossierWindowOf.
 */
#include "app/WindowNotices.h"

WindowNotices::WindowNotices(std::function<MainWindowLink*()> mainWindow,
                             const WindowRef<DoctorsListLink>& doctorsList)
    : fMainWindow(std::move(mainWindow)), fDoctorsList(doctorsList) {}

void WindowNotices::patientListChanged(qint64 numero) {
    if (MainWindowLink* main = fMainWindow())
        main->reloadlistepatient(numero);
}

void WindowNotices::patientUpdated(qint64 numero) {
    MainWindowLink* main = fMainWindow();
    if (!main)
        return;
    // The patient list is refreshed even when no dossier window shows this patient; only an open
    // one also has its header reloaded.
    main->reloadlistepatient(numero);
    if (DossierWindowLink* w = main->dossierWindowOf(numero))
        w->reloadPatientHeader();
}

void WindowNotices::patientAboutToBeRemoved(qint64 numero) {
    MainWindowLink* main = fMainWindow();
    if (DossierWindowLink* w = main ? main->dossierWindowOf(numero) : nullptr)
        w->closeWindow(); // its documents are saved and its slot freed first
}

void WindowNotices::documentAboutToBeRemoved(qint64 patient, qint64 numero) {
    MainWindowLink* main = fMainWindow();
    if (DossierWindowLink* w = main ? main->dossierWindowOf(patient) : nullptr)
        w->closeActeWindows(numero); // each saves as it closes
}

void WindowNotices::doctorAdded(qint64 numero) {
    if (DoctorsListLink* list = fDoctorsList.get())
        list->loadlistemedecins(numero);
}
