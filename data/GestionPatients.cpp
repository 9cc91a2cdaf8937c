#include "data/GestionPatients.h"

#include "data/DossierExport.h"
#include "data/ExportFiles.h"
#include "data/NumberedFolders.h"
#include "data/Patient.h"
#include "data/StoreEvents.h"
#include "platform/Clock.h"
#include "platform/FileItem.h"
#include "platform/Helpers.h"
#include "platform/Prompter.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFileInfo>
#include <optional>
#include <utility>

namespace {

const SqlText kCreateTable =
    "create table Patients (numero integer ,prenom varchar, nom varchar, datenaissance date, "
    "addligne1 varchar,addligne2 varchar, addligne3 varchar, cp varchar, ville varchar, "
    "secu varchar, idpatient varchar,mtid integer)";

// Lookups by number in time independent of the register's size. The table
// stays as it is; an index is no row and changes no reader of the file.
const SqlText kNumberIndex = "create index if not exists PatientsNumero on Patients (numero)";

// The columns the program reads or writes, besides mtid (which a register
// made before the attending doctor lacks and gets when opened).
bool hasItsColumns(SqlDatabase& db) {
    return db.hasColumns(QStringLiteral("Patients"),
                         {"numero", "prenom", "nom", "datenaissance", "addligne1", "addligne2",
                          "addligne3", "cp", "ville", "secu"});
}

// Binds numero as ?1 and the stored forms of p's columns as ?2 to ?11, in
// the order prenom, nom, datenaissance, addligne1 to 3, cp, ville, secu, mtid.
void bindPatient(SqlStatement& st, qint64 numero, const Patient& p) {
    st.bind(1, numero)
        .bind(2, texttosql(p.fprenom))
        .bind(3, texttosql(p.fnom))
        .bind(4, p.fdatenaissance)
        .bind(5, texttosql(p.fadresse1))
        .bind(6, texttosql(p.fadresse2))
        .bind(7, texttosql(p.fadresse3))
        .bind(8, p.fcp)
        .bind(9, texttosql(p.fville))
        .bind(10, p.fsecu)
        .bind(11, p.fmtid);
}

// How many times a deleted dossier is given a fresh trash name and sent again.
const int kTrashAttempts = 4;

} // namespace

GestionPatients::GestionPatients(Prompter& prompter, const Clock& clock, StoreEvents* events)
    : fPrompter(prompter), fClock(clock), fEvents(events) {}

GestionPatients::~GestionPatients() = default;

qint64 GestionPatients::AddPatient(const Patient& p) {
    qint64 n = 0;
    // Chosen in the transaction that inserts the row: another copy of the
    // program adding a patient meanwhile waits, and takes the next number.
    const bool stored = fpatients.writeTransaction([&] {
        n = GetNewNumero();
        return n > 0 && insertRow(p, n, true);
    });
    if (n > 0)
        afterInsert(n, stored);
    return stored ? n : 0;
}

qint64 GestionPatients::Search(const Patient& p) {
    SqlStatement st = fpatients.prepare(
        "select numero from Patients where prenom=?1 and nom=?2 and datenaissance=?3");
    st.bind(1, texttosql(p.fprenom)).bind(2, texttosql(p.fnom)).bind(3, p.fdatenaissance);
    return st.next() ? st.integer(0) : -1;
}

qint64 GestionPatients::InitCreate(const QString& folder) {
    fBrisoltFolder = folder;
    fDossiersPatients.clear();
    fpatients.close();
    // A missing databases' folder is not made here, nor anything inside it.
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isAbsolute() || !info.isDir()) {
        fPrompter.message(QStringLiteral("Base de données non créée !"));
        return -1;
    }
    fDossiersPatients = folder + QStringLiteral("/DossiersPatients");
    if (!FileItem::exists(fDossiersPatients))
        QDir().mkdir(fDossiersPatients);

    // A register whose table lacks a column is not used: its list would show
    // nothing and its writes would fail. Nothing is written to it.
    const auto fits = [this] {
        return hasItsColumns(fpatients) &&
               (fpatients.hasColumns(QStringLiteral("Patients"), {"mtid"}) ||
                fpatients.exec("alter table Patients add mtid integer"));
    };
    switch (fpatients.openOrCreate(folder + QStringLiteral("/Patients.rsdb"), kCreateTable,
                                   kNumberIndex, fits)) {
    case SqlDatabase::OpenedExisting:
    case SqlDatabase::Created:
        return 0;
    case SqlDatabase::NotOpened:
        break;
    }
    fPrompter.message(QStringLiteral("Base de données non créée !"));
    return -1;
}

qint64 GestionPatients::GetNewNumero() {
    SqlStatement st = fpatients.prepare("select max(numero) from Patients");
    if (!st.next())
        return -1;
    return NumberedFolders::next(st.integer(0), NumberedFolders::highest(fDossiersPatients));
}

void GestionPatients::GetPatient(qint64 numero, Patient& p) {
    SqlStatement st = fpatients.prepare("select * from Patients where numero=?1");
    st.bind(1, numero);
    if (!st.next())
        return;
    p.fprenom = sqltotext(st.text("prenom"));
    p.fnom = sqltotext(st.text("nom"));
    p.fdatenaissance = st.text("datenaissance");
    if (p.fdatenaissance == QLatin1String("0-00-00"))
        p.fdatenaissance.clear();
    p.fadresse1 = sqltotext(st.text("addligne1"));
    p.fadresse2 = sqltotext(st.text("addligne2"));
    p.fadresse3 = sqltotext(st.text("addligne3"));
    p.fcp = st.text("cp");
    p.fville = sqltotext(st.text("ville"));
    p.fsecu = st.text("secu");
    p.fmtid = st.integer("mtid");
}

bool GestionPatients::UpdatePatient(qint64 numero, const Patient& p) {
    SqlStatement st = fpatients.prepare(
        "update Patients set prenom=?2, nom=?3, datenaissance=?4, addligne1=?5, addligne2=?6, "
        "addligne3=?7, cp=?8, ville=?9, secu=?10, mtid=?11 where numero=?1");
    bindPatient(st, numero, p);
    const bool stored = st.exec() && fpatients.changes() > 0;

    if (fEvents)
        fEvents->patientUpdated(numero);
    return stored;
}

bool GestionPatients::DelPatient(qint64 numero, Progress* progress, QList<FolderLock::Holder>* busy,
                                 QStringList* blocked) {
    // Its dossier window closes first: its documents are saved and its slot freed.
    if (fEvents)
        fEvents->patientAboutToBeRemoved(numero);

    // Another program filing into the dossier or moving documents out of it
    // would go on in a folder on its way to the trash: the row goes only
    // with its folder, once that program is done.
    QString current = dossierFolder(numero);
    const bool hasFolder = !current.isEmpty() && FileItem::exists(current);
    std::optional<FolderLock> lock;
    if (hasFolder) {
        lock.emplace(FileItem::native(current), fLockWait, progress, &fClock);
        if (!lock->mayGoOn()) {
            if (lock->isBusy() && busy)
                busy->append(lock->holder());
            if (lock->state() == FolderLock::Blocked && blocked)
                blocked->append(FileItem::display(lock->lockPath()));
            return false;
        }
    }

    SqlStatement st = fpatients.prepare("delete from Patients where numero=?1");
    st.bind(1, numero);
    // A patient still registered keeps its dossier.
    if (!st.exec())
        return false;
    if (fNumbers)
        fNumbers->remove(numero);

    if (!hasFolder)
        return true;

    const QDateTime now = fClock.now();
    const QDate d = now.date();
    const QTime t = now.time();
    const QString stamp = QString::number(d.year()) + QString::number(d.month()) +
                          QString::number(d.day()) + QString::number(t.hour()) +
                          QString::number(t.minute()) + QString::number(t.second()) +
                          QString::number(fClock.ticks()) + QLatin1Char('-');
    // The name always holds the hyphen, so it never reads as a patient number.
    // It is free here and in the trash, whose record of the original place
    // then tells each deleted dossier apart.
    const QString trash = Trash::userTrashFolder();
    const auto taken = [&](const QString& name) {
        return FileItem::exists(fDossiersPatients + QLatin1Char('/') + name) ||
               FileItem::exists(trash + QLatin1String("/files/") + name) ||
               FileItem::exists(trash + QLatin1String("/info/") + name +
                                QLatin1String(".trashinfo"));
    };
    for (int attempt = 0; attempt < kTrashAttempts; ++attempt) {
        QString name;
        do {
            name = stamp + QString::number(fTrashNumber++);
        } while (taken(name));
        name = fDossiersPatients + QLatin1Char('/') + name;
        if (QDir().rename(current, name))
            current = name;
        else if (current == dossierFolder(numero))
            continue; // still under its number: try another name
        // No lock file goes to the trash: no program works there.
        lock.reset();
        if (Trash::moveToTrash(current))
            return true;
    }
    // Left where it lies; a new patient never takes a number that a folder holds.
    return true;
}

bool GestionPatients::insertRow(const Patient& p, qint64 numero, bool fresh) {
    // The test for an existing row is part of the insert, so the register is
    // scanned once; a fresh number needs none.
    SqlStatement st =
        fresh ? fpatients.prepare("insert into Patients (numero,prenom,nom,datenaissance,"
                                  "addligne1,addligne2,addligne3,cp,ville,secu,mtid) "
                                  "values (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)")
              : fpatients.prepare("insert into Patients (numero,prenom,nom,datenaissance,"
                                  "addligne1,addligne2,addligne3,cp,ville,secu,mtid) "
                                  "select ?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11 where not "
                                  "exists (select 1 from Patients where numero=?1)");
    bindPatient(st, numero, p);
    return st.exec() && fpatients.changes() == 1;
}

void GestionPatients::makeFolder(qint64 numero) const {
    const QString folder = dossierFolder(numero);
    if (!folder.isEmpty() && !FileItem::exists(folder))
        QDir().mkdir(folder);
}

void GestionPatients::afterInsert(qint64 numero, bool inserted) {
    // The folder is made and the list refilled whether or not the row went in.
    makeFolder(numero);
    if (inserted && fBatch > 0)
        fUncommitted.append(numero);
    if (inserted && fNumbers)
        fNumbers->insert(numero);
    reloadList(numero);
}

bool GestionPatients::RecreatePatient(const Patient& p, qint64 numero) {
    if (fNumbers && fNumbers->contains(numero)) {
        makeFolder(numero);
        return false; // an existing row is never touched
    }
    bool inserted = false;
    if (fBatch > 0) {
        // The batch's numbers were read in its transaction.
        inserted = insertRow(p, numero, fNumbers.has_value());
        if (!inserted && !fpatients.inTransaction()) {
            // The error ended the batch's transaction: its earlier rows are gone.
            loseUncommitted(fLost);
            // Without a transaction each later row is committed alone.
            static_cast<void>(fpatients.exec("begin"));
        }
    } else {
        // Another copy of the program recreating the same row meanwhile
        // waits, then finds it there.
        inserted = fpatients.writeTransaction([&] { return insertRow(p, numero, false); });
    }
    afterInsert(numero, inserted);
    return inserted;
}

bool GestionPatients::deletemt(qint64 id) {
    SqlStatement st = fpatients.prepare("update Patients set mtid=0 where mtid=?1");
    st.bind(1, id);
    return st.exec();
}

QStringList GestionPatients::exporter(qint64 numero, const ExportOptions& options) {
    if (fExportRun)
        return DossierExport(*this, options, *fExportRun).exportDossier(numero);
    ExportFiles files;
    QStringList lines = DossierExport(*this, options, files).exportDossier(numero);
    lines += files.finish();
    return lines;
}

void GestionPatients::beginExport(std::function<void()> eachFile) {
    if (!fExportRun)
        fExportRun = std::make_unique<ExportFiles>();
    fExportRun->setEachFile(std::move(eachFile));
}

QStringList GestionPatients::endExport() {
    if (!fExportRun)
        return {};
    const QStringList lines = fExportRun->finish();
    fExportRun.reset();
    return lines;
}

void GestionPatients::filtrernom(QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case ':':
        case '/':
        case '\\':
        case ' ':
        case '*':
        case '?':
            out.append(QLatin1Char('_'));
            break;
        default:
            out.append(c);
        }
    }
    s = out;
}

bool GestionPatients::RowExists(qint64 numero) {
    if (fNumbers)
        return fNumbers->contains(numero);
    SqlStatement st = fpatients.prepare("select 1 from Patients where numero=?1 limit 1");
    st.bind(1, numero);
    return st.next();
}

void GestionPatients::beginBatch() {
    if (fBatch++ > 0)
        return;
    // Without a transaction (the begin failed) each row is committed alone.
    static_cast<void>(fpatients.exec("begin"));
    QSet<qint64> numbers;
    SqlStatement st = fpatients.prepare("select numero from Patients");
    while (st.next())
        if (!st.isNull(0))
            numbers.insert(st.integer(0));
    if (st.ok())
        fNumbers = std::move(numbers);
}

void GestionPatients::loseUncommitted(QList<qint64>& into) {
    for (const qint64 n : std::as_const(fUncommitted)) {
        if (fNumbers)
            fNumbers->remove(n);
        into.append(n);
    }
    fUncommitted.clear();
}

QList<qint64> GestionPatients::commitWritten() {
    QList<qint64> lost = std::exchange(fLost, {});
    if (fpatients.inTransaction() && !fpatients.exec("commit")) {
        // What the commit did not write is lost either way.
        static_cast<void>(fpatients.exec("rollback"));
        loseUncommitted(lost);
    }
    fUncommitted.clear();
    return lost;
}

QList<qint64> GestionPatients::commitBatch() {
    if (fBatch == 0)
        return {};
    QList<qint64> lost = commitWritten();
    static_cast<void>(fpatients.exec("begin")); // as in beginBatch
    return lost;
}

QList<qint64> GestionPatients::endBatch() {
    if (fBatch == 0)
        return {};
    if (fBatch > 1) {
        --fBatch;
        return {};
    }
    QList<qint64> lost = commitWritten();
    fBatch = 0;
    fNumbers.reset();
    if (fReloadPending) {
        fReloadPending = false;
        reloadList(-1);
    }
    return lost;
}

void GestionPatients::reloadList(qint64 numero) {
    if (fBatch > 0) {
        fReloadPending = true;
        return;
    }
    if (fEvents)
        fEvents->patientListChanged(numero);
}

QString GestionPatients::dossierFolder(qint64 numero) const {
    if (fDossiersPatients.isEmpty())
        return QString();
    return fDossiersPatients + QLatin1Char('/') + QString::number(numero);
}
