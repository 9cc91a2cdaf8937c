// Times the main window's heavy steps on a large register and inbox, each
// against a bare baseline measured in the same run. Run by hand:
//   build/bench/ormelin_bench [--only step,step...] [work-folder]
// Everything is made in a temporary folder (or in work-folder) and removed.
// --only times those steps alone (kStepNames), making only what they need,
// so that a step can be compared quickly between two builds.
// The start-up step runs the program's benchmark build (ormelin_startup, the
// program that also tells when its window is shown) and the bare window
// ormelin_bench_window, both in one home made for them.

#include "app/GuiApp.h"
#include "app/SuperEditField.h"
#include "app/SuperListBox.h"
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionMedecins.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/Charset.h"
#include "platform/Dialogs.h"
#include "platform/Helpers.h"
#include "platform/ProgressDialog.h"
#include "platform/TabPanel.h"
#include "ui/doctors/wlistemedecins.h"
#include "ui/dossier/wActe.h"
#include "ui/dossier/wDossierPatient.h"
#include "ui/main/WBrisolt.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPatients = 100000;
constexpr int kInbox = 1000;
constexpr int kFiled = 100;
constexpr int kRebuilt = 1000;
constexpr int kExported = 100;
constexpr int kDocuments = 10000;

// The steps, in the order of a run: "recu" is the "Reçu" tab as the user meets
// it, "memory" the resident memory with the patient list filled.
const char* const kStepNames[] = {"startup",  "refill",  "search",  "dossier", "longline",
                                  "inbox",    "filing",  "rebuild", "export",  "recu",
                                  "register", "doctors", "memory"};

// The steps named by --only (all of them without it); none, told on stderr,
// when a name is unknown.
QSet<QString> chosenSteps(const QString& only) {
    QSet<QString> all;
    for (const char* name : kStepNames)
        all.insert(QString::fromLatin1(name));
    if (only.isNull())
        return all;
    QSet<QString> chosen;
    for (const QString& part : only.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!all.contains(name)) {
            std::fprintf(stderr, "unknown step \"%s\"; the steps are:", qPrintable(name));
            for (const char* known : kStepNames)
                std::fprintf(stderr, " %s", known);
            std::fprintf(stderr, "\n");
            return {};
        }
        chosen.insert(name);
    }
    return chosen;
}

// Answers every interaction at once: the export goes to a fixed folder and the
// report window closes as soon as it opens.
class BenchDialogs : public Dialogs {
public:
    QString folder;
    Answer message(const QString&, Buttons) override { return AnswerOk; }
    void beep() override {}
    QString chooseFolder(const QString&, const QString&, const QString&, const QString&) override {
        return folder;
    }
    bool openUrl(const QUrl&) override { return false; }
    // The program's own: what it costs is part of each step.
    std::unique_ptr<Progress> progress(const QString& title, QWidget* window) override {
        return std::make_unique<ProgressDialog>(title, window);
    }
    // Modal as the program makes it: long work lets its closes through.
    void runModal(QWidget& w) override {
        w.setWindowModality(Qt::ApplicationModal);
        w.close();
    }
    bool pageSetup(QPrinter&) override { return false; }
    bool printDialog(QPrinter&) override { return false; }
};

const char* const kFirst[] = {"Jean", "Marie", "Pierre", "Hélène", "François", "Chloé",
                              "Zoé",  "Loïc",  "Mathéo", "Inès",   "André",    "Cécile",
                              "Noël", "Anaïs", "Jérôme", "Élise",  "Gaël",     "Maëlle"};
const char* const kLast[] = {"Martin",  "Bernard", "Dubois",   "Lefèvre", "D'Arcy",  "Moreau",
                             "Girard",  "Müller",  "Lemaître", "N'Diaye", "Faure",   "Rousseau",
                             "Mercier", "Blanc",   "Guérin",   "Boyer",   "Garnier", "Chevalier"};
const char* const kTowns[] = {
    "Paris",  "Lyon",          "Marseille",       "Orléans",           "Besançon",
    "Nîmes",  "Saint-Étienne", "L'Haÿ-les-Roses", "Montréal-la-Cluse", "Brest",
    "Rennes", "Angoulême"};

template <size_t N> QString pick(const char* const (&list)[N], quint32 i) {
    return QString::fromUtf8(list[i % N]);
}

double ms(qint64 ns) {
    return double(ns) / 1e6;
}

qint64 timeOnce(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed();
}

qint64 medianOf(std::vector<qint64> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Median of runs; prepare (untimed) runs before each.
qint64 median(
    int runs, const std::function<void()>& f, const std::function<void()>& prepare = [] {}) {
    std::vector<qint64> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        times.push_back(timeOnce(f));
    }
    return medianOf(std::move(times));
}

// A set-up step that did not write stops the run: its figures would mean nothing.
void must(bool done, const char* what) {
    if (!done)
        qFatal("set-up failed: %s", what);
}

void report(const char* step, qint64 measured, qint64 baseline) {
    std::printf("%-34s %10.1f ms   baseline %10.1f ms   ratio %5.2f\n", step, ms(measured),
                ms(baseline), baseline > 0 ? double(measured) / double(baseline) : 0.0);
    std::fflush(stdout);
}

long procStatusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray k(key);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

QString birthDate(quint32 i) {
    return QStringLiteral("%1-%2-%3")
        .arg(1930 + i % 90)
        .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
        .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
}

// The register: kPatients rows written in one transaction (the program itself
// writes one row at a time; only the set-up is batched).
void makeRegister(GestionPatients& store, int count = kPatients) {
    SqlDatabase& db = store.fpatients;
    must(db.exec("begin"), "begin");
    SqlStatement ins = db.prepare(
        "insert into Patients (numero, prenom, nom, datenaissance, addligne1, addligne2, "
        "addligne3, cp, ville, secu, mtid) values (?1, ?2, ?3, ?4, ?5, '', '', ?6, ?7, ?8, 0)");
    for (quint32 n = 1; n <= quint32(count); ++n) {
        ins.bind(1, qint64(n))
            .bind(2, texttosql(pick(kFirst, n * 7)))
            .bind(3, texttosql(pick(kLast, n * 13 + n / 18)))
            .bind(4, birthDate(n))
            .bind(5, QStringLiteral("%1 rue de l'Église").arg(n % 200))
            .bind(6, QStringLiteral("%1").arg(10000 + n % 89000))
            .bind(7, texttosql(pick(kTowns, n * 3)))
            .bind(8, QStringLiteral("1%1").arg(n, 12, 10, QLatin1Char('0')));
        must(ins.exec(), "insert");
    }
    must(db.exec("commit"), "commit");
}

// A realistic HPRIM report (about 4 KB) for patient n, in Windows-1252.
QByteArray hprimFile(quint32 n) {
    QString t;
    t += QStringLiteral("%1\r\n").arg(n);
    t += pick(kLast, n * 13 + n / 18).toUpper() + QStringLiteral("\r\n");
    t += pick(kFirst, n * 7).toUpper() + QStringLiteral("\r\n");
    t += QStringLiteral("%1 rue de l'Église\r\n\r\n").arg(n % 200);
    t += QStringLiteral("%1 %2\r\n").arg(10000 + n % 89000).arg(pick(kTowns, n * 3).toUpper());
    const QString b = birthDate(n);
    t += b.mid(8, 2) + QLatin1Char('/') + b.mid(5, 2) + QLatin1Char('/') + b.left(4) +
         QStringLiteral("\r\n");
    t += QStringLiteral("1%1\r\n\r\n").arg(n, 12, 10, QLatin1Char('0'));
    t += QStringLiteral("12/11/2026\r\n   Laboratoire d'Analyses Médicales du Léman   \r\n"
                        "Dr Dupré\r\n");
    for (int i = 0; i < 40; ++i)
        t += QStringLiteral("Hémoglobine ........... %1 g/dL   (13,0 - 17,0)  Résultat validé\r\n")
                 .arg(12 + i % 5);
    return Charset::encode(t, Charset::Windows1252);
}

void makeInbox(const QString& import, quint32 first, int count) {
    QDir().mkpath(import);
    for (int i = 0; i < count; ++i) {
        const quint32 n = first + quint32(i);
        const QString base = import + QStringLiteral("/CR%1").arg(n);
        QFile f(base + QStringLiteral(".txt"));
        f.open(QIODevice::WriteOnly);
        f.write(hprimFile(n));
        if (i % 3 == 0) {
            QDir().mkpath(base);
            QFile a(base + QStringLiteral("/compte-rendu.pdf"));
            a.open(QIODevice::WriteOnly);
            a.write(QByteArray(20000, 'x'));
        }
    }
}

// The bare read of a baseline: sql stepped with SQLite's C API over the
// database at dbPath, opened read-only. bind binds its parameters; row gets
// each row, until it returns false.
template <class Bind, class Row>
void stepReadOnly(const QString& dbPath, const char* sql, Bind bind, Row row) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    bind(st);
    while (sqlite3_step(st) == SQLITE_ROW && row(st)) {
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void bindNothing(sqlite3_stmt*) {}

QString columnText(sqlite3_stmt* st, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                             sqlite3_column_bytes(st, column));
}

// The bare baseline of a list: the same select stepped into the strings of the
// given columns, with the typed text bound when there is one.
void baselineQuery(const QString& dbPath, const char* sql, const QString& like,
                   std::initializer_list<int> cols = {0, 1, 2, 3, 7, 8}) {
    const QByteArray pattern = like.toUtf8();
    std::vector<QString> cells;
    stepReadOnly(
        dbPath, sql,
        [&](sqlite3_stmt* st) {
            if (!like.isEmpty())
                sqlite3_bind_text(st, 1, pattern.constData(), int(pattern.size()),
                                  SQLITE_TRANSIENT);
        },
        [&](sqlite3_stmt* st) {
            for (int c : cols)
                cells.push_back(columnText(st, c));
            return true;
        });
}

void baselineInbox(const QString& import) {
    const QStringList names = QDir(import).entryList(QDir::Files);
    for (const QString& name : names) {
        QFile f(import + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (int i = 0; i < 12; ++i)
            f.readLine();
    }
}

// Deletes the windows that closed (their deletion is deferred).
void deleteClosed() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Patient's dossier with count documents from "Laboratoire", document d dated
// and worded by make(d, acte), written in one transaction (set-up only: the
// program writes one document at a time). The documents' numbers.
std::vector<qint64> makeDossier(GestionPatients& reg, qint64 patient, int count,
                                const std::function<void(int, Acte&)>& make) {
    GestionDossier store(reg);
    must(store.InitCreate(patient) == 0, "dossier");
    must(store.factes.exec("begin"), "begin");
    std::vector<qint64> numbers;
    for (int d = 0; d < count; ++d) {
        Acte a;
        a.fde = QStringLiteral("Laboratoire");
        make(d, a);
        numbers.push_back(store.AddActe(a));
        must(numbers.back() > 0, "document");
    }
    must(store.factes.exec("commit"), "commit");
    return numbers;
}

// Lets every shown window be laid out and painted, as on screen.
void settle() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A dossier of kDocuments documents of about 4 KB and one of 1 MB: opening its
// window, one search keystroke, opening and closing the large document
// untouched, and the memory with the dossier and three document windows open.
void benchDossierWindows(GuiApp& app, WBrisolt* w) {
    Patient p;
    p.fprenom = QStringLiteral("Dossier");
    p.fnom = QStringLiteral("Volumineux");
    const qint64 id = app.fGestionPatients->AddPatient(p);
    const long rssBefore = procStatusKb("VmRSS:");
    QString dbPath;
    qint64 large = 0;
    {
        GestionDossier store{*App::get().fGestionPatients};
        store.InitCreate(id);
        dbPath = store.factes.path();
        // Set-up only: one transaction (the program writes one row at a time).
        must(store.factes.exec("begin"), "begin");
        SqlStatement ins = store.factes.prepare(
            "insert into actes (numero,dateacte,de,sujet,texte) values (?1,?2,?3,?4,?5)");
        for (quint32 n = 1; n <= kDocuments; ++n) {
            ins.bind(1, qint64(n))
                .bind(2, birthDate(n).replace(0, 4, QString::number(2000 + n % 27)))
                .bind(3, texttosql(QStringLiteral("Laboratoire d'Analyses ") + pick(kTowns, n)))
                .bind(4, texttosql(pick(kLast, n * 5) + QStringLiteral(" bilan %1").arg(n)))
                .bind(5, texttosql(Charset::decode(hprimFile(n), Charset::Windows1252)));
            must(ins.exec(), "insert");
        }
        QString big;
        while (big.size() < 1000000)
            big += QStringLiteral("Compte rendu d'hospitalisation, ligne %1 : évolution "
                                  "favorable.\r\n")
                       .arg(big.size());
        large = kDocuments + 1;
        ins.bind(1, large)
            .bind(2, QStringLiteral("2026-12-14"))
            .bind(3, QStringLiteral("CHU"))
            .bind(4, QStringLiteral("Hospitalisation"))
            .bind(5, texttosql(big));
        must(ins.exec(), "insert");
        must(store.factes.exec("commit"), "commit");
    }
    // Opening the dossier window: list filled, sorted and counted.
    w->FermerTousLesDossiers();
    deleteClosed();
    const qint64 open = median(
        7, [&] { w->CreateNewWDossier(0, id); },
        [&] {
            w->FermerTousLesDossiers();
            deleteClosed();
        });
    const qint64 openBase = median(11, [&] {
        baselineQuery(dbPath, "select numero,dateacte,de,sujet from actes", QString(),
                      {0, 1, 2, 3});
    });
    report("dossier window (10,000 documents)", open, openBase);
    wDossierPatient* d = w->fwDossier.at(0);

    // One search keystroke.
    d->searchfield->blockSignals(true);
    d->searchfield->setText(QStringLiteral("bi"));
    d->searchfield->blockSignals(false);
    const qint64 search = median(11, [&] { d->reloadlisteActes(-1); });
    const qint64 searchBase = median(11, [&] {
        baselineQuery(dbPath,
                      "select numero,dateacte,de,sujet from actes where de like '%' || ?1 || "
                      "'%' or sujet like '%' || ?1 || '%'",
                      QStringLiteral("bi"), {0, 1, 2, 3});
    });
    report("dossier search keystroke (\"bi\")", search, searchBase);
    d->searchfield->setText(QString());

    // Opening and closing the 1 MB document untouched (nothing to write as it
    // closes).
    const qint64 acte = median(9, [&] {
        d->OpenWActe(0, large);
        d->fwActes.at(0)->close();
        deleteClosed();
    });
    const qint64 acteBase = median(9, [&] {
        QString text;
        stepReadOnly(
            dbPath, "select texte from actes where numero=?1",
            [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 1, large); },
            [&](sqlite3_stmt* st) {
                text = columnText(st, 0);
                return false;
            });
        QPlainTextEdit area;
        area.setPlainText(text);
    });
    report("1 MB document opened and closed", acte, acteBase);

    d->OpenWActe(0, large);
    QCoreApplication::processEvents();
    d->OpenWActe(1, 1);
    d->OpenWActe(2, 2);
    settle();
    const long rss = procStatusKb("VmRSS:");
    std::printf("\nresident memory with the dossier and three document windows open and "
                "painted: %.1f MB (%.1f MB more than before the dossier was made; peak so far "
                "%.1f MB)\n",
                rss / 1024.0, (rss - rssBefore) / 1024.0, procStatusKb("VmHWM:") / 1024.0);
    w->FermerTousLesDossiers();
    deleteClosed();
}

// ---------------------------------------------------------------- one long line

// A document of 10 MB without a line end against the same text cut into
// 100-column lines: each opened in its window, shown and closed untouched.
void benchLongLine(GuiApp& app, WBrisolt* w) {
    Patient p;
    p.fprenom = QStringLiteral("Ligne");
    p.fnom = QStringLiteral("Longue");
    const qint64 id = app.fGestionPatients->AddPatient(p);
    QString line;
    while (line.size() < 10 * 1024 * 1024)
        line += QStringLiteral("Hémoglobine 13,3 g/dl (12,5 à 15,5) ; hématocrite "
                               "40,1 % (37 à 47) ; leucocytes 6 800/mm3. ");
    line.truncate(10 * 1024 * 1024);
    QString cut;
    cut.reserve(line.size() + line.size() / 100 + 1);
    for (qsizetype i = 0; i < line.size(); i += 100) {
        cut += QStringView(line).mid(i, 100);
        cut += QLatin1Char('\n');
    }
    {
        GestionDossier store{*App::get().fGestionPatients};
        store.InitCreate(id);
        SqlStatement ins = store.factes.prepare(
            "insert into actes (numero,dateacte,de,sujet,texte) values (?1,?2,?3,?4,?5)");
        for (qint64 n : {1, 2})
            must(ins.bind(1, n)
                     .bind(2, QStringLiteral("2026-12-14"))
                     .bind(3, QStringLiteral("Laboratoire"))
                     .bind(4, QStringLiteral("Bilan"))
                     .bind(5, n == 1 ? line : cut)
                     .exec(),
                 "insert");
    }
    w->FermerTousLesDossiers();
    w->CreateNewWDossier(0, id);
    wDossierPatient* d = w->fwDossier.at(0);
    auto open = [&](qint64 numero) {
        return median(5, [&] {
            d->OpenWActe(0, numero);
            QCoreApplication::processEvents(); // shown
            d->fwActes.at(0)->close();
            deleteClosed();
        });
    };
    const qint64 oneLine = open(1);
    const qint64 lines = open(2);
    report("10 MB document on one line", oneLine, lines);
    w->FermerTousLesDossiers();
    deleteClosed();
}

// ---------------------------------------------------------------- doctors directory

constexpr int kDoctors = 10000;

// The directory: kDoctors rows written in one transaction.
void makeDirectory(GestionMedecins& store) {
    SqlDatabase& db = store.fmedecins;
    must(db.exec("begin"), "begin");
    SqlStatement ins = db.prepare("insert into medecins (numero, prenom, nom, adresse1, adresse2, "
                                  "cp, ville, rpps, zephmail) values (?1, ?2, ?3, ?4, '', ?5, ?6, "
                                  "?7, ?8)");
    for (quint32 n = 1; n <= kDoctors; ++n) {
        const QString nom = pick(kLast, n * 13 + n / 18);
        ins.bind(1, qint64(n))
            .bind(2, texttosql(pick(kFirst, n * 7)))
            .bind(3, texttosql(nom))
            .bind(4, texttosql(QStringLiteral("%1 rue de l'Église").arg(n % 200)))
            .bind(5, QStringLiteral("%1").arg(10000 + n % 89000))
            .bind(6, texttosql(pick(kTowns, n * 3)))
            .bind(7, QStringLiteral("10%1").arg(n, 9, 10, QLatin1Char('0')))
            .bind(8, QStringLiteral("dr%1@zephyl.fr").arg(n));
        must(ins.exec(), "insert");
    }
    must(db.exec("commit"), "commit");
}

// Baseline of the doctors list: the same select stepped into its eight strings.
void baselineDoctors(const QString& dbPath, const QString& like) {
    baselineQuery(dbPath,
                  like.isEmpty() ? "select * from medecins"
                                 : "select * from medecins where prenom like '%' || ?1 || '%' or "
                                   "nom like '%' || ?1 || '%' or rpps like '%' || ?1 || '%'",
                  like, {0, 1, 2, 3, 5, 6, 8, 7});
}

// Opening the browse list (window made and shown, every doctor listed) and
// one search keystroke in it.
void benchDoctors(App& app, WBrisolt& main, const QString& data) {
    makeDirectory(*app.fgestionmedecins);
    const QString path = data + QStringLiteral("/Medecins.rsdb");
    const auto closeList = [&] {
        if (auto* w = qobject_cast<QWidget*>(app.ffenlistemed.object()))
            w->close();
        deleteClosed();
    };
    const qint64 open = median(
        7, [&] { main.ListeMedecins(); }, closeList);
    const qint64 openBase = median(7, [&] { baselineDoctors(path, QString()); });
    report("doctors list opening (10,000)", open, openBase);

    main.ListeMedecins();
    auto* list = qobject_cast<wlistemedecins*>(app.ffenlistemed.object());
    const qint64 keystroke = median(
        7, [&] { list->searchfield->setText(QStringLiteral("ma")); },
        [&] {
            const QSignalBlocker quiet(list->searchfield);
            list->searchfield->setText(QStringLiteral("m"));
        });
    const qint64 keystrokeBase = median(7, [&] { baselineDoctors(path, QStringLiteral("ma")); });
    report("doctors search keystroke (\"ma\")", keystroke, keystrokeBase);
    closeList();
}

// ---------------------------------------------------------------- filing

// Filing 100 documents (exact matches; the run ends by listing the inbox),
// against one row into each of 100 fresh databases, one rename, one delete.
void benchFiling(WBrisolt* w, const QString& root) {
    constexpr int kRuns = 3;
    w->ListerImport();
    const int before = w->ListeRecus->rowCountList();
    const qint64 filing = median(
        kRuns, [&] { w->RangerSelection(); },
        [&] {
            w->ListerImport();
            for (int r = 0; r < kFiled && r < w->ListeRecus->rowCountList(); ++r)
                w->ListeRecus->setSelected(r, true);
        });
    const qint64 filingBase = median(3, [&] {
        // Bare work: one row into each of 100 fresh databases, one rename, one delete.
        QTemporaryDir b(root + QStringLiteral("/base-XXXXXX"));
        for (int i = 0; i < kFiled; ++i) {
            const QString dir = b.path() + QStringLiteral("/%1").arg(i);
            QDir().mkpath(dir);
            sqlite3* db = nullptr;
            sqlite3_open(QFile::encodeName(dir + QStringLiteral("/Patient.rsdb")).constData(), &db);
            sqlite3_exec(db,
                         "create table actes (numero integer ,dateacte date, de varchar, sujet "
                         "varchar,texte varchar,typeacte integer)",
                         nullptr, nullptr, nullptr);
            const QByteArray text = hprimFile(quint32(i + 1));
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "insert into actes (numero, texte) values (1, ?1)", -1, &st,
                               nullptr);
            sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_finalize(st);
            sqlite3_close(db);
            QFile f(dir + QStringLiteral("/in.txt"));
            f.open(QIODevice::WriteOnly);
            f.write(text);
            f.close();
            QDir().mkpath(dir + QStringLiteral("/att"));
            QDir().rename(dir + QStringLiteral("/att"), dir + QStringLiteral("/1"));
            QFile::remove(dir + QStringLiteral("/in.txt"));
        }
    });
    // A run that filed nothing (its files held back as still arriving) would
    // time nothing.
    w->ListerImport();
    must(w->ListeRecus->rowCountList() == before - kRuns * kFiled, "every document filed");
    report("filing 100 documents", filing, filingBase);
}

// ---------------------------------------------------------------- rebuild and export

// Rebuild of 1,000 dossier folders whose register rows are missing, against
// reading each dossier's last document.
void benchRebuild(GuiApp& app, WBrisolt* w) {
    for (int i = 0; i < kRebuilt; ++i)
        makeDossier(*app.fGestionPatients, 500001 + i, 1, [&](int, Acte& a) {
            a.fdateacte = QStringLiteral("2026-11-12");
            a.ftexte = Charset::decode(hprimFile(quint32(i + 1)), Charset::Windows1252);
        });
    const qint64 rebuild = median(
        3, [&] { w->Reconstruire(); },
        [&] {
            must(app.fGestionPatients->fpatients.exec("delete from Patients where numero > 500000"),
                 "delete");
        });
    const qint64 rebuildBase = median(3, [&] {
        for (int i = 0; i < kRebuilt; ++i)
            stepReadOnly(
                app.fGestionPatients->dossierFolder(500001 + i) + QStringLiteral("/Patient.rsdb"),
                "select * from actes order by numero desc", bindNothing, [](sqlite3_stmt* st) {
                    columnText(st, 4);
                    return false;
                });
    });
    report("rebuild of 1,000 dossiers", rebuild, rebuildBase);
}

constexpr int kExportDocuments = 5;

// The patients exported: spread over the whole register.
QList<qint64> exportedPatients() {
    QList<qint64> patients;
    for (int k = 0; k < kExported; ++k)
        patients.append(1 + qint64(k) * (kPatients / kExported));
    return patients;
}

// Export of 100 dossiers of patients spread over the register, each with
// kExportDocuments documents of about 4 KB and an attachment of 20 KB, against
// writing the same texts and copying the same attachments with plain file
// writes.
void benchExport(GuiApp& app, WBrisolt* w, BenchDialogs& dialogs, const QString& root) {
    const QList<qint64> patients = exportedPatients();
    for (const qint64 n : patients) {
        const std::vector<qint64> numbers =
            makeDossier(*app.fGestionPatients, n, kExportDocuments, [&](int d, Acte& a) {
                a.fdateacte = QStringLiteral("2026-11-%1").arg(10 + d);
                a.fsujet = QStringLiteral("Bilan %1").arg(d);
                a.ftexte = Charset::decode(hprimFile(quint32(n)), Charset::Windows1252);
            });
        const QString attachments =
            app.fGestionPatients->dossierFolder(n) + QStringLiteral("/%1").arg(numbers.front());
        QDir().mkpath(attachments);
        QFile f(attachments + QStringLiteral("/compte-rendu.pdf"));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(20000, 'x'));
    }
    w->reloadlistepatient(-1);
    const QSet<qint64> wanted(patients.cbegin(), patients.cend());
    // The export flushes its file system as it ends: each run, and its
    // baseline, starts with nothing left to write by the set-up or earlier steps.
    const qint64 exported = median(
        3, [&] { w->exporterDossiers(); },
        [&] {
            ::sync();
            dialogs.folder =
                root + QStringLiteral("/export-%1").arg(QRandomGenerator::global()->generate());
            QDir().mkpath(dialogs.folder);
            w->ListePatients->clearSelection();
            for (int r = 0; r < w->ListePatients->rowCountList(); ++r)
                if (wanted.contains(w->ListePatients->numberKey(r)))
                    w->ListePatients->setSelected(r, true);
        });
    const qint64 exportBase = median(
        3,
        [&] {
            const QString dest =
                root +
                QStringLiteral("/export-base-%1").arg(QRandomGenerator::global()->generate());
            for (const qint64 n : patients) {
                const QString dir = dest + QStringLiteral("/%1").arg(n);
                QDir().mkpath(dir);
                const QString dossier = app.fGestionPatients->dossierFolder(n);
                stepReadOnly(dossier + QStringLiteral("/Patient.rsdb"),
                             "select numero, texte from actes", bindNothing, [&](sqlite3_stmt* st) {
                                 const qint64 numero = sqlite3_column_int64(st, 0);
                                 QFile f(dir + QStringLiteral("/%1.txt").arg(numero));
                                 f.open(QIODevice::WriteOnly);
                                 f.write(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                         sqlite3_column_bytes(st, 1));
                                 const QString att = dossier + QStringLiteral("/%1").arg(numero);
                                 for (const QString& name : QDir(att).entryList(QDir::Files))
                                     QFile::copy(att + QLatin1Char('/') + name,
                                                 dir + QStringLiteral("/%1_").arg(numero) + name);
                                 return true;
                             });
            }
        },
        [] { ::sync(); });
    report("export of 100 dossiers", exported, exportBase);
}

// ---------------------------------------------------------------- seen from outside

// The inbox as the user meets it: from the click on the "Reçu" tab to its
// rows painted (those filing left), against head reading the same files'
// first twelve lines.
void benchInboxFromOutside(WBrisolt* w, const QString& import) {
    const qint64 tab = median(
        5,
        [&] {
            w->TabPanel1->setCurrentIndex(1);
            QCoreApplication::processEvents();
        },
        [&] {
            w->TabPanel1->setCurrentIndex(0);
            QCoreApplication::processEvents();
        });
    const int rows = w->ListeRecus->rowCountList();
    w->TabPanel1->setCurrentIndex(0);
    QStringList files;
    for (const QString& name : QDir(import).entryList({QStringLiteral("*.txt")}, QDir::Files))
        files.append(import + QLatin1Char('/') + name);
    const qint64 head = median(5, [&] {
        QProcess p;
        p.start(QStringLiteral("head"),
                QStringList{QStringLiteral("-q"), QStringLiteral("-n"), QStringLiteral("12")} +
                    files);
        p.waitForFinished(-1);
        p.readAllStandardOutput();
    });
    const QByteArray step = "\"Reçu\" tab to " + QByteArray::number(rows) + " rows shown";
    report(step.constData(), tab, head);
}

// ---------------------------------------------------------------- register size

// Opening a dossier window of 100 documents with a register of 10,000 and of
// 300,000 patients: the patient's header is looked up by number.
void benchDossierByRegisterSize(GuiApp& app, WBrisolt* w, const QString& root,
                                const QString& data) {
    qint64 times[2] = {0, 0};
    const int sizes[2] = {10000, 300000};
    for (int i = 0; i < 2; ++i) {
        const QString folder = root + QStringLiteral("/register-%1").arg(sizes[i]);
        QDir().mkpath(folder);
        GestionPatients& reg = *app.fGestionPatients;
        reg.InitCreate(folder);
        makeRegister(reg, sizes[i]);
        const qint64 id = sizes[i]; // the last one
        makeDossier(reg, id, 100, [](int d, Acte& a) {
            a.fdateacte = QStringLiteral("2026-11-12");
            a.fsujet = QStringLiteral("Bilan %1").arg(d);
            a.ftexte = QStringLiteral("Texte");
        });
        w->FermerTousLesDossiers();
        deleteClosed();
        times[i] = median(
            11, [&] { w->CreateNewWDossier(0, id); },
            [&] {
                w->FermerTousLesDossiers();
                deleteClosed();
            });
        w->FermerTousLesDossiers();
        deleteClosed();
    }
    app.fGestionPatients->InitCreate(data);
    report("dossier window, 300,000 vs 10,000", times[1], times[0]);
}

// ---------------------------------------------------------------- start-up

// From the start of the process to its window on screen: the program with an
// empty register (in a home made for the run) against a bare Qt window. Each
// says "shown" once its window is exposed, and ends.
qint64 timeToShown(const QString& program, const QString& home) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, QStringList());
    qint64 shown = -1;
    while (shown < 0 && p.waitForReadyRead(10000)) {
        if (p.readAll().contains("shown"))
            shown = t.nsecsElapsed();
    }
    p.waitForFinished(10000);
    must(shown >= 0, "a start-up that says \"shown\"");
    return shown;
}

void benchStartup(const QString& root) {
    const QString bin = QCoreApplication::applicationDirPath();
    const QString ormelin = bin + QStringLiteral("/ormelin_startup");
    const QString bare = bin + QStringLiteral("/ormelin_bench_window");
    const QString home = root + QStringLiteral("/startup-home");
    QDir().mkpath(home);
    // The first start makes the default data folder, the register and the directory.
    timeToShown(ormelin, home);
    timeToShown(bare, home);
    // Taken in turns, so that both meet the same load of the machine.
    std::vector<qint64> startup, window;
    for (int i = 0; i < 21; ++i) {
        startup.push_back(timeToShown(ormelin, home));
        window.push_back(timeToShown(bare, home));
    }
    report("start-up, empty register", medianOf(startup), medianOf(window));
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    QString work, only;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--only") && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[++i]);
        else if (arg.startsWith(QLatin1String("--only=")))
            only = arg.mid(7);
        else
            work = arg;
    }
    const QSet<QString> steps = chosenSteps(only);
    if (steps.isEmpty())
        return 2;
    const auto runs = [&](const char* step) { return steps.contains(QString::fromLatin1(step)); };
    QTemporaryDir tmp(!work.isEmpty() ? work + QStringLiteral("/bench-XXXXXX")
                                      : QDir::tempPath() + QStringLiteral("/ormelin-bench-XXXXXX"));
    if (!tmp.isValid()) {
        std::fprintf(stderr, "no work folder\n");
        return 1;
    }
    const QString root = tmp.path();
    // Nothing of the run may reach the real home.
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/home/.local/share")));
    Locations locations;
    locations.programFolder = root + QStringLiteral("/prog");
    locations.documentsFolder = root + QStringLiteral("/home/Documents");
    locations.tempFolder = root + QStringLiteral("/tmp");
    for (const QString& d : {locations.programFolder, locations.documentsFolder,
                             locations.tempFolder, root + QStringLiteral("/data")})
        QDir().mkpath(d);

    Clock clock;
    BenchDialogs dialogs;
    GuiApp app(clock, locations, dialogs);
    app.setMainWindowProvider([] { return WBrisolt::instance(); });
    const QString data = root + QStringLiteral("/data");
    app.fGestionPatients->InitCreate(data);
    app.fgestionmedecins->InitCreate(data);
    app.fImportFolder = root + QStringLiteral("/import");
    const QString registerPath = data + QStringLiteral("/Patients.rsdb");

    // What the steps read: the register (the filing looks each patient up in
    // it, the rebuild and the export refill the list) and the import folder.
    const bool withRegister = steps.intersects(
        {QStringLiteral("refill"), QStringLiteral("search"), QStringLiteral("dossier"),
         QStringLiteral("longline"), QStringLiteral("filing"), QStringLiteral("rebuild"),
         QStringLiteral("export"), QStringLiteral("memory")});
    const bool withInbox = steps.intersects(
        {QStringLiteral("inbox"), QStringLiteral("filing"), QStringLiteral("recu")});
    std::printf("Ormelin benchmark: %d patients, %d received files\n", withRegister ? kPatients : 0,
                withInbox ? kInbox : 0);
    // First, while the machine has no writes of the other steps to flush.
    if (runs("startup"))
        benchStartup(root);
    QElapsedTimer setup;
    setup.start();
    if (withRegister)
        makeRegister(*app.fGestionPatients);
    QElapsedTimer inboxMade;
    if (withInbox) {
        makeInbox(app.fImportFolder, 1, kInbox);
        inboxMade.start();
    }
    std::printf("set-up %.1f s\n\n", double(setup.elapsed()) / 1000.0);

    WBrisolt* w = WBrisolt::instance();

    // Patient list refill.
    const long rssBefore = procStatusKb("VmRSS:");
    w->reloadlistepatient(-1);
    const long rssListed = procStatusKb("VmRSS:");
    const long peak = procStatusKb("VmHWM:");
    if (runs("refill")) {
        const qint64 refill = median(7, [&] { w->reloadlistepatient(-1); });
        const qint64 refillBase = median(7, [&] {
            baselineQuery(registerPath, "select * from Patients order by numero desc", QString());
        });
        report("patient list refill (100,000)", refill, refillBase);
    }

    // One search keystroke.
    if (runs("search")) {
        w->searchfield->blockSignals(true);
        w->searchfield->setText(QStringLiteral("Ma"));
        w->searchfield->blockSignals(false);
        const qint64 search = median(7, [&] { w->reloadlistepatient(-1); });
        const qint64 searchBase = median(7, [&] {
            baselineQuery(registerPath,
                          "select * from Patients where prenom like ?1 || '%' or nom like ?1 || "
                          "'%' or ville like ?1 || '%'  order by numero desc",
                          QStringLiteral("Ma"));
        });
        report("search keystroke (\"Ma\")", search, searchBase);
        w->searchfield->setText(QString());
    }

    if (runs("dossier"))
        benchDossierWindows(app, w);
    if (runs("longline"))
        benchLongLine(app, w);

    // Inbox listing.
    if (runs("inbox")) {
        const qint64 inbox = median(5, [&] { w->ListerImport(); });
        const qint64 inboxBase = median(5, [&] { baselineInbox(app.fImportFolder); });
        report("inbox listing (1,000 files)", inbox, inboxBase);
    }

    if (runs("filing")) {
        // A file changed in the last two seconds may still be being written:
        // filing leaves it for later.
        while (inboxMade.elapsed() < 2500)
            QThread::msleep(50);
        benchFiling(w, root);
    }
    if (runs("rebuild"))
        benchRebuild(app, w);
    if (runs("export"))
        benchExport(app, w, dialogs, root);
    if (runs("recu"))
        benchInboxFromOutside(w, app.fImportFolder);
    if (runs("register"))
        benchDossierByRegisterSize(app, w, root, data);
    if (runs("doctors"))
        benchDoctors(app, *w, data);

    if (!runs("memory"))
        return 0;
    std::printf("\nresident memory: %.1f MB before listing, %.1f MB with the 100,000 patients "
                "listed, peak %.1f MB\n",
                rssBefore / 1024.0, rssListed / 1024.0, peak / 1024.0);
    return 0;
}
