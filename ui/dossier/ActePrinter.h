#pragma once

#include <QFont>
#include <QString>

class GestionDossier;
class Patient;
class QPrinter;

// Prints one document onto a confirmed printer: on page 1 the stored date and
// the patient's name and address, then the body in its own font, over as
// many pages as it needs; every text wrapped to, and drawn inside, the page's
// printable area (inside the page setup's margins).
class ActePrinter {
public:
    // The number of pages printed; 0 when the body is empty (no page is
    // started then) or the printer could not be opened. A body of blank lines
    // prints page 1 with its header.
    static int print(QPrinter& printer, const QString& date, const Patient& patient,
                     const QString& body, const QFont& bodyFont);

    // The print command of a document window: the page setup of the run when
    // none was confirmed yet, then the print dialog, then the document as
    // stored (date) with the patient's header and the body as shown.
    static void printCommand(qint64 patient, GestionDossier* store, qint64 numero,
                             const QString& body, const QFont& bodyFont);
};
