#include "data/GestionDossier.h"

#include "data/Acte.h"
#include "data/GestionPatients.h"
#include "data/NumberedFolders.h"
#include "data/StoreEvents.h"
#include "data/hprim.h"
#include "platform/FileItem.h"
#include "platform/Helpers.h"
#include "platform/Prompter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <limits>

namespace {

const SqlText kCreateTable = "create table actes (numero integer ,dateacte date, de varchar, "
                             "sujet varchar,texte varchar,typeacte integer)";

// Lookups by number in time independent of the dossier's size; the table
// stays as it is.
const SqlText kNumberIndex = "create index if not exists ActesNumero on actes (numero)";

// A dossier whose table lacks a column the program reads or writes is not
// used: its list would show nothing and its writes would fail. Nothing is
// written to it.
bool hasItsColumns(SqlDatabase& db) {
    return db.hasColumns(QStringLiteral("actes"), {"numero", "dateacte", "de", "sujet", "texte"});
}

// A row id past the highest by a gap drawn at random: rows keep the order
// they were stored in (the order they are read in when none is asked), and
// the id is never what SQLite gives a row (the highest plus one), nor, but
// by a chance of one in a million million, what another insert draws after
// this one's was rolled back.
qint64 drawnRowId(SqlDatabase& db) {
    constexpr qint64 kGap = qint64(1) << 40;
    SqlStatement st = db.prepare("select max(rowid) from actes");
    const qint64 highest = st.next() ? st.integer(0) : 0;
    const qint64 gap = qint64(QRandomGenerator::system()->generate64() % quint64(kGap));
    if (highest < std::numeric_limits<qint64>::max() - 2 * kGap)
        return highest + 2 + gap;
    // Near the end of the ids: anywhere far from it.
    return qint64(QRandomGenerator::system()->generate64() >> 2) + kGap;
}

void fill(const SqlStatement& st, Acte& a, bool withText) {
    a.fdateacte = st.text("dateacte");
    a.fde = sqltotext(st.text("de"));
    a.fsujet = sqltotext(st.text("sujet"));
    if (withText)
        a.ftexte = sqltotext(st.text("texte"));
}

} // namespace

GestionDossier::GestionDossier(const GestionPatients& register_) : fRegister(register_) {}

qint64 GestionDossier::InitCreate(qint64 id, bool firstRowMakesIt) {
    fPatientID = id;
    factes.close();
    fMadeByFirstRow = false;
    // An unbound register gives no folder: nothing is made anywhere then.
    factesfolder = fRegister.dossierFolder(id);
    if (!factesfolder.isEmpty()) {
        if (!FileItem::exists(factesfolder))
            QDir().mkdir(factesfolder);
        if (firstRowMakesIt && FileItem::kind(factesfolder) == FileItem::Folder &&
            !FileItem::exists(factesfolder + QStringLiteral("/Patient.rsdb"))) {
            fMadeByFirstRow = true;
            return 0;
        }
        if (factes.openOrCreate(factesfolder + QStringLiteral("/Patient.rsdb"), kCreateTable,
                                kNumberIndex,
                                [this] { return hasItsColumns(factes); }) != SqlDatabase::NotOpened)
            return 0;
    }
    if (!fQuiet)
        fRegister.prompter().message(QStringLiteral("Base de données non créée !"));
    return -1;
}

bool GestionDossier::openReadOnly(qint64 id) {
    fPatientID = id;
    factes.close();
    factesfolder = fRegister.dossierFolder(id);
    return !factesfolder.isEmpty() &&
           factes.openReadOnly(factesfolder + QStringLiteral("/Patient.rsdb"),
                               [this] { return hasItsColumns(factes); });
}

bool GestionDossier::openExisting(qint64 id) {
    fPatientID = id;
    factes.close();
    factesfolder = fRegister.dossierFolder(id);
    if (!factesfolder.isEmpty() &&
        factes.openExisting(factesfolder + QStringLiteral("/Patient.rsdb")) &&
        hasItsColumns(factes))
        return true;
    factes.close();
    return false;
}

void GestionDossier::GetActeHeader(qint64 numero, Acte& a) {
    SqlStatement st = factes.prepare("select dateacte,de,sujet from Actes where numero=?1");
    st.bind(1, numero);
    if (st.next())
        fill(st, a, false);
}

bool GestionDossier::GetActe(qint64 numero, Acte& a, bool* readable, qint64* rowid) {
    // A view in place of the table has no row ids: read without.
    SqlStatement st;
    if (rowid)
        st = factes.prepare("select rowid as ormelin_rowid, * from Actes where numero=?1");
    const bool withRowid = st.isValid();
    if (!withRowid)
        st = factes.prepare("select * from Actes where numero=?1");
    st.bind(1, numero);
    const bool found = st.next();
    if (readable)
        *readable = st.ok();
    if (!found)
        return false;
    fill(st, a, true);
    if (rowid)
        *rowid = withRowid ? st.integer(0) : 0;
    return true;
}

qint64 GestionDossier::AddActe(const Acte& a, Added* added, const BeforeCommit& beforeCommit) {
    Added row;
    const auto insert = [&] {
        row.numero = GetNewNumero();
        if (row.numero <= 0)
            return false;
        // A row id drawn for this row alone is never handed again: SQLite
        // gives the highest plus one, which a row whose insert a kill rolled
        // back may have had, and which a record may still name.
        SqlStatement st = factes.prepare("insert into actes (rowid,numero,dateacte,de,sujet,texte) "
                                         "values (?6,?1,?2,?3,?4,?5)");
        st.bind(1, row.numero)
            .bind(2, a.fdateacte)
            .bind(3, texttosql(a.fde))
            .bind(4, texttosql(a.fsujet))
            .bind(5, texttosql(a.ftexte))
            .bind(6, drawnRowId(factes));
        if (!st.exec() || factes.hasMoved())
            return false;
        row.rowid = factes.lastRowId();
        return !beforeCommit || beforeCommit(row);
    };
    bool stored = false;
    if (fMadeByFirstRow) {
        fMadeByFirstRow = false;
        bool refused = false;
        switch (factes.openOrCreate(
            factesfolder + QStringLiteral("/Patient.rsdb"), kCreateTable, kNumberIndex,
            [this] { return hasItsColumns(factes); }, insert, &refused)) {
        case SqlDatabase::Created:
            stored = true;
            break;
        case SqlDatabase::OpenedExisting: // made meanwhile by another copy of the program
            stored = factes.writeTransaction(insert);
            break;
        case SqlDatabase::NotOpened:
            if (!refused && !fQuiet)
                fRegister.prompter().message(QStringLiteral("Base de données non créée !"));
            break;
        }
    } else {
        stored = factes.writeTransaction(insert);
    }
    if (!stored)
        return -1;
    if (added)
        *added = row;
    return row.numero;
}

qint64 GestionDossier::GetNewNumero() {
    SqlStatement st = factes.prepare("select max(numero) from Actes");
    if (!st.next())
        return -1;
    // Skips the numbers of attachment folders left by deleted documents.
    return NumberedFolders::next(st.integer(0), NumberedFolders::highest(factesfolder));
}

bool GestionDossier::UpdateActe(qint64 numero, const Acte& a, Fields fields) {
    // A field left out keeps its stored bytes and type: it is never rewritten
    // from its decoded copy.
    SqlStatement st;
    switch (fields) {
    case Sujet:
        st = factes.prepare("update Actes set sujet=?2 where numero=?1");
        st.bind(2, texttosql(a.fsujet));
        break;
    case Texte:
        st = factes.prepare("update Actes set texte=?2 where numero=?1");
        st.bind(2, texttosql(a.ftexte));
        break;
    case SujetEtTexte:
        st = factes.prepare("update Actes set texte=?2, sujet=?3 where numero=?1");
        st.bind(2, texttosql(a.ftexte)).bind(3, texttosql(a.fsujet));
        break;
    }
    st.bind(1, numero);
    return st.exec() && factes.changes() > 0 && !factes.hasMoved();
}

bool GestionDossier::DelActe(qint64 numero) {
    if (fRegister.events())
        fRegister.events()->documentAboutToBeRemoved(fPatientID, numero);
    SqlStatement st = factes.prepare("delete from Actes where numero=?1");
    st.bind(1, numero);
    return st.exec() && !factes.hasMoved();
}

bool GestionDossier::RemoveRow(const Added& row) {
    // A row read from a view has no row id: its number alone names it.
    if (row.rowid == 0)
        return DelActe(row.numero);
    if (fRegister.events())
        fRegister.events()->documentAboutToBeRemoved(fPatientID, row.numero);
    SqlStatement st = factes.prepare("delete from Actes where rowid=?1 and numero=?2");
    st.bind(1, row.rowid).bind(2, row.numero);
    return st.exec() && !factes.hasMoved();
}

namespace {

QByteArray digestOf(const QString& dateacte, const QString& de, const QString& texte) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& field : {dateacte, de, texte}) {
        const QByteArray bytes = field.toUtf8();
        hash.addData(QByteArray::number(bytes.size()) + ':');
        hash.addData(bytes);
    }
    return hash.result().toHex();
}

} // namespace

QByteArray GestionDossier::digest(const Acte& a) {
    return digestOf(a.fdateacte, texttosql(a.fde), texttosql(a.ftexte));
}

bool GestionDossier::holds(const Added& row, const QByteArray& digest, bool* readable) {
    SqlStatement st =
        factes.prepare("select dateacte, de, texte from Actes where rowid=?1 and numero=?2");
    st.bind(1, row.rowid).bind(2, row.numero);
    const bool found = st.next();
    if (readable)
        *readable = st.ok();
    return found && digestOf(st.text(0), st.text(1), st.text(2)) == digest;
}

bool GestionDossier::has(const Added& row, bool* readable) {
    SqlStatement st = row.rowid != 0
                          ? factes.prepare("select 1 from Actes where numero=?1 and rowid=?2")
                          : factes.prepare("select 1 from Actes where numero=?1");
    st.bind(1, row.numero);
    if (row.rowid != 0)
        st.bind(2, row.rowid);
    const bool found = st.next();
    if (readable)
        *readable = st.ok();
    return found;
}

bool GestionDossier::GetLastActe(Acte& a) {
    SqlStatement st = factes.prepare("select * from Actes order by numero desc");
    if (!st.next())
        return false;
    fill(st, a, true);
    return true;
}

bool GestionDossier::GetLastActeHeader(QString& header) {
    SqlStatement st = factes.prepare("select * from Actes order by numero desc");
    if (!st.next())
        return false;
    const QByteArrayView text = st.utf8(st.columnIndex("texte"));
    header = sqltotext(QString::fromUtf8(text.first(hprim::headerLength(text))));
    return true;
}

QString GestionDossier::attachmentFolder(qint64 numero) const {
    if (factesfolder.isEmpty())
        return QString();
    return factesfolder + QLatin1Char('/') + QString::number(numero);
}
