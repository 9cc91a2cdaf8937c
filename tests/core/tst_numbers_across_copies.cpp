/*
 * Checks that documents, patients and doctors added at the same time by several copies sharing one
 * data folder each get a distinct number, and that every number reported back names the row stored
 * under it. The test opens its own doctors directory and dossier 7. runCopies then has each copy
 * open its own GestionPatients, GestionDossier and GestionMedecins and add 40 rows. The copies'
 * "number name" lines are gathered and compared with a full read of the table. A second test
 * checks that undoing an add removes only the row that add made.
 */
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionMedecins.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "support/Copies.h"
#include "support/StoreFixture.h"

#include <QHash>
#include <QTest>

// Copies of the program sharing one register: each new document, patient or
// doctor gets a number no other row of its store has, and each number handed
// back names the row that was stored under it.
class TestNumbersAcrossCopies : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyNumberTakenOnce_data();
    void everyNumberTakenOnce();
    void undoRemovesOnlyItsRow();

private:
    std::unique_ptr<StoreFixture> f;
};

void TestNumbersAcrossCopies::init() {
    f = std::make_unique<StoreFixture>();
    // Every test starts with the register bound to a fresh data folder, and the tests below read
    // f->reg and f->dataFolder() from it.
    QVERIFY(f->bind());
}

void TestNumbersAcrossCopies::cleanup() {
    VERIFY_SCRIPT_USED(f->prompter);
    f.reset();
}

void TestNumbersAcrossCopies::everyNumberTakenOnce_data() {
    QTest::addColumn<QString>("store");
    QTest::addColumn<int>("copies");
    for (const char* store : {"documents", "patients", "doctors"})
        for (const int copies : {2, 4})
            QTest::addRow("%s, %d copies", store, copies) << QString::fromLatin1(store) << copies;
}

void TestNumbersAcrossCopies::everyNumberTakenOnce() {
    QFETCH(QString, store);
    QFETCH(int, copies);
    constexpr int kEach = 40;
    const QString data = f->dataFolder();
    GestionMedecins doctors(f->prompter);
    QCOMPARE(doctors.InitCreate(data), qint64(0));
    GestionDossier dossier(f->reg);
    QCOMPARE(dossier.InitCreate(7), qint64(0));

    // Each copy opens the files itself and adds its rows, named after it: a
    // line "number name" for each row stored.
    const QList<QByteArray> results = runCopies(copies, [&](int k) {
        ScriptedPrompter prompter;
        FakeClock clock;
        GestionPatients reg(prompter, clock);
        QByteArray out;
        // A copy that cannot open a store returns no lines, and the count check below then reports
        // those rows as missing.
        if (reg.InitCreate(data) != 0)
            return out;
        GestionDossier d(reg);
        GestionMedecins med(prompter);
        if (d.InitCreate(7) != 0 || med.InitCreate(data) != 0)
            return out;
        for (int i = 0; i < kEach; ++i) {
            const QString name = QStringLiteral("c%1-%2").arg(k).arg(i);
            qint64 n = -1;
            if (store == QLatin1String("documents")) {
                Acte a;
                a.fde = name;
                n = d.AddActe(a);
            } else if (store == QLatin1String("patients")) {
                Patient p;
                p.fnom = name;
                n = reg.AddPatient(p);
            } else if (med.add(QString(), name, {}, {}, {}, {}, {}, {})) {
                SqlStatement st = med.fmedecins.prepare("select numero from medecins where nom=?1");
                st.bind(1, name);
                n = st.next() ? st.integer(0) : -1;
            }
            // Only a positive number counts as stored. A failed lookup leaves n at -1.
            if (n > 0)
                out += QByteArray::number(n) + ' ' + name.toUtf8() + '\n';
        }
        return out;
    });

    QHash<qint64, QString> handedBack;
    for (const QByteArray& result : results)
        for (const QByteArray& line : result.split('\n'))
            if (!line.isEmpty()) {
                // Each line splits at its first space, so "12 c1-3" maps number 12 to name c1-3. A
                // number reported by two copies fails here.
                const qint64 n = line.left(line.indexOf(' ')).toLongLong();
                QVERIFY2(!handedBack.contains(n), line.constData());
                handedBack.insert(n, QString::fromUtf8(line.mid(line.indexOf(' ') + 1)));
            }
    // Every add was stored: a copy waits for the other's insert, never fails.
    QCOMPARE(handedBack.size(), copies * kEach);

    SqlDatabase& db = store == QLatin1String("documents")  ? dossier.factes
                      : store == QLatin1String("patients") ? f->reg.fpatients
                                                           : doctors.fmedecins;
    SqlStatement rows =
        store == QLatin1String("documents")  ? db.prepare("select numero, de from actes")
        : store == QLatin1String("patients") ? db.prepare("select numero, nom from Patients")
                                             : db.prepare("select numero, nom from medecins");
    QHash<qint64, QString> stored;
    while (rows.next()) {
        // The table must also hold each number only once, and its numbers and names must equal
        // exactly what the copies reported. So no row was stored unreported or under another
        // number.
        QVERIFY2(!stored.contains(rows.integer(0)), qPrintable(rows.text(1)));
        stored.insert(rows.integer(0), rows.text(1));
    }
    QVERIFY(rows.ok());
    QCOMPARE(stored, handedBack);
}

void TestNumbersAcrossCopies::undoRemovesOnlyItsRow() {
    GestionDossier d(f->reg);
    QCOMPARE(d.InitCreate(3), qint64(0));
    Acte mine;
    mine.fde = QStringLiteral("mine");
    GestionDossier::Added added;
    // The Added record lets RemoveRow later remove this row, not another row stored under the same
    // number 1.
    QCOMPARE(d.AddActe(mine, &added), qint64(1));
    // Another copy, of an earlier version, stored a document under the same
    // number meanwhile.
    QVERIFY(d.factes.exec("insert into actes (numero, de) values (1, 'theirs')"));
    f->events.notices.clear();
    QVERIFY(d.RemoveRow(added));
    // The one notice names document 1 of dossier 3. The other copy's row must still be the only
    // row numbered 1.
    QCOMPARE(f->events.notices, QStringList{"document 1 of 3"});
    SqlStatement st = d.factes.prepare("select de from actes where numero=1");
    QVERIFY(st.next());
    QCOMPARE(st.text(0), QStringLiteral("theirs"));
    QVERIFY(!st.next());
    // Gone already: no failure, and nothing else goes.
    QVERIFY(d.RemoveRow(added));
    Acte a;
    QVERIFY(d.GetActe(1, a));
    QCOMPARE(a.fde, QStringLiteral("theirs"));
}

QTEST_GUILESS_MAIN(TestNumbersAcrossCopies)
#include "tst_numbers_across_copies.moc"
