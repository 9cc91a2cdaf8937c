#pragma once

#include "data/SqlDatabase.h"

#include <QString>

#include <functional>

class Acte;
class GestionPatients;

// The document store "Patient.rsdb" of one patient's dossier. It takes the
// dossier folders, the message prompter and the window notices of the
// register it is made with; the register must outlive it.
class GestionDossier {
public:
    explicit GestionDossier(const GestionPatients& register_);

    qint64 fPatientID = 0;
    SqlDatabase factes;
    QString factesfolder; // the patient's dossier folder; empty when not bound
    // A database that cannot be opened or made is not told in a message of
    // its own: the caller names it (factes.failure() tells why).
    bool fQuiet = false;

    // 0 open, -1 failed (after its message): also for a database whose table
    // lacks a column the store uses, which stays untouched.
    // firstRowMakesIt: a dossier whose database is not made yet gets it with
    // its first document, in the one transaction that stores it (AddActe);
    // until then nothing is read from it. Filing opens stores so.
    qint64 InitCreate(qint64 id, bool firstRowMakesIt = false);
    // Binds the store to patient id for reading only: true when the dossier
    // database exists and its table has the columns the store uses; then
    // nothing is ever written to it.
    // False otherwise, without a message and without making anything (the
    // caller binds with InitCreate then).
    bool openReadOnly(qint64 id);
    // Binds the store to patient id's existing dossier database, for reading
    // and writing, without a message and without making anything: false when
    // it is missing or is not a dossier.
    bool openExisting(qint64 id);
    void GetActeHeader(qint64 numero, Acte& a);
    // Fills a when the document exists (true); a is left as it was otherwise.
    // readable, when given, tells whether the dossier could be read at all
    // (false: locked or damaged, not merely without that document).
    // rowid, when given, receives the row's id, what RemoveRow removes (0 when
    // the dossier's table is a view, which has none).
    bool GetActe(qint64 numero, Acte& a, bool* readable = nullptr, qint64* rowid = nullptr);
    // The row an insert made: its number, and the row id SQLite gave it.
    struct Added {
        qint64 numero = -1;
        qint64 rowid = 0;
    };
    // Runs once the row is in, before it commits; false rolls the insert back.
    using BeforeCommit = std::function<bool(const Added&)>;
    // The new number, or -1 when not stored. The number is chosen in the
    // transaction that inserts the row: no two rows of the dossier share it,
    // whichever copy of the program wrote them. added, when given, receives
    // the row made.
    [[nodiscard]] qint64 AddActe(const Acte& a, Added* added = nullptr,
                                 const BeforeCommit& beforeCommit = {});
    // The highest number in use (rows and attachment folders) plus one; -1
    // when it cannot be read. Only true inside the inserting transaction.
    qint64 GetNewNumero();
    // The fields of a document a window writes back: only those the user touched.
    enum Fields { Sujet = 1, Texte = 2, SujetEtTexte = Sujet | Texte };
    // Writes fields of a into document numero. False when nothing was stored:
    // a failed write, no row with that number, or a database file that is no
    // longer the dossier's.
    [[nodiscard]] bool UpdateActe(qint64 numero, const Acte& a, Fields fields = SujetEtTexte);
    // Tells the register's notices that document numero goes (the windows
    // showing it close, saving first), then deletes the row. False when the
    // delete failed (the row stays); a number without a row is no failure.
    [[nodiscard]] bool DelActe(qint64 numero);
    // The same for the one row added (an undo): never another row that shares
    // its number (a row id of 0, from a view: the number's). A row no longer
    // there is no failure.
    [[nodiscard]] bool RemoveRow(const Added& row);
    // A digest of what AddActe stores of a: it tells a row that holds it.
    static QByteArray digest(const Acte& a);
    // True when row is in the dossier and holds what digest was made of.
    // readable, when given, tells whether the dossier could be read at all.
    bool holds(const Added& row, const QByteArray& digest, bool* readable = nullptr);
    // True when row is in the dossier, whatever it holds now (a row id of 0:
    // any row of its number). readable as for holds.
    bool has(const Added& row, bool* readable = nullptr);
    bool GetLastActe(Acte& a);
    // The start of the last document's text that holds its header's lines
    // (hprim::headerLength): all a rebuild reads of it, the rest never
    // decoded. False when the dossier has no document.
    bool GetLastActeHeader(QString& header);
    // The attachment folder of document numero (it may not exist).
    QString attachmentFolder(qint64 numero) const;
    // The register the store was made with.
    const GestionPatients& patientRegister() const { return fRegister; }

private:
    const GestionPatients& fRegister;
    bool fMadeByFirstRow = false; // the database is made by the next AddActe
};
