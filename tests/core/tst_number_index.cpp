#include "data/GestionDossier.h"
#include "data/GestionMedecins.h"
#include "data/GestionPatients.h"
#include "support/StoreFixture.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

enum Store { Register, Directory, Dossier };

// The schema entries of the database at path: type, name and text of each.
QStringList schema(const QString& path) {
    SqlDatabase db;
    if (!db.openReadOnly(path))
        return {QStringLiteral("not opened")};
    QStringList entries;
    SqlStatement st = db.prepare("select type, name, sql from sqlite_master order by type, name");
    while (st.next())
        entries.append(st.text(0) + QLatin1Char('|') + st.text(1) + QLatin1Char('|') + st.text(2));
    return entries;
}

// The query plan of a lookup by number.
QString lookupPlan(SqlDatabase& db, Store store) {
    SqlStatement st = store == Register
                          ? db.prepare("explain query plan select * from Patients where numero=1")
                      : store == Directory
                          ? db.prepare("explain query plan select * from medecins where numero=1")
                          : db.prepare("explain query plan select * from actes where numero=1");
    QString plan;
    while (st.next())
        plan += st.text(3);
    return plan;
}

} // namespace

// Lookups by number use an index that each store makes when it is missing; the
// table itself is never changed.
class TestNumberIndex : public QObject {
    Q_OBJECT
private slots:
    void madeOnAnExistingFile_data();
    void madeOnAnExistingFile();
};

void TestNumberIndex::madeOnAnExistingFile_data() {
    QTest::addColumn<int>("store");
    QTest::newRow("register") << int(Register);
    QTest::newRow("doctors directory") << int(Directory);
    QTest::newRow("dossier") << int(Dossier);
}

void TestNumberIndex::madeOnAnExistingFile() {
    QFETCH(int, store);
    StoreFixture f;
    TestEnv::makeFolder(f.dataFolder());
    QString path = f.dataFolder() + (store == Register    ? QStringLiteral("/Patients.rsdb")
                                     : store == Directory ? QStringLiteral("/Medecins.rsdb")
                                                          : QStringLiteral("/DossiersPatients"));
    if (store == Dossier) {
        QVERIFY(f.bind());
        TestEnv::makeFolder(path + QStringLiteral("/1"));
        path += QStringLiteral("/1/Patient.rsdb");
    }
    // A file as an earlier version of the program left it, with one row.
    {
        SqlDatabase db;
        QVERIFY(db.create(path));
        if (store == Register)
            QVERIFY(db.exec("create table Patients (numero integer ,prenom varchar, nom varchar, "
                            "datenaissance date, addligne1 varchar,addligne2 varchar, addligne3 "
                            "varchar, cp varchar, ville varchar, secu varchar, idpatient "
                            "varchar,mtid integer)") &&
                    db.exec("insert into Patients (numero, nom) values (1, 'A')"));
        else if (store == Directory)
            QVERIFY(db.exec("create table medecins (numero integer ,prenom varchar, nom "
                            "varchar,adresse1 varchar, adresse2 varchar, cp varchar, ville "
                            "varchar, rpps varchar, zephmail varchar, divers1 varchar, divers2 "
                            "varchar, divers3 varchar, divers4 varchar)") &&
                    db.exec("insert into medecins (numero, nom) values (1, 'A')"));
        else
            QVERIFY(db.exec("create table actes (numero integer ,dateacte date, de varchar, "
                            "sujet varchar,texte varchar,typeacte integer)") &&
                    db.exec("insert into actes (numero, texte) values (1, 'A')"));
    }
    const QStringList before = schema(path);
    QCOMPARE(before.size(), 1);

    GestionMedecins doctors(f.prompter);
    GestionDossier dossier(f.reg);
    // The store's connection once bound; null when binding failed.
    const auto open = [&]() -> SqlDatabase* {
        if (store == Register)
            return f.reg.InitCreate(f.dataFolder()) == 0 ? &f.reg.fpatients : nullptr;
        if (store == Directory)
            return doctors.InitCreate(f.dataFolder()) == 0 ? &doctors.fmedecins : nullptr;
        return dossier.InitCreate(1) == 0 ? &dossier.factes : nullptr;
    };

    // Another program holds the write lock: the store opens at once, without
    // its index, and makes it on a later opening.
    {
        SqlDatabase holder;
        QVERIFY(holder.openExisting(path));
        QVERIFY(holder.exec("begin immediate"));
        QElapsedTimer t;
        t.start();
        QVERIFY(open());
        QVERIFY(t.elapsed() < 2000);
        QCOMPARE(schema(path), before);
    }

    SqlDatabase* db = open();
    QVERIFY(db);
    const QStringList after = schema(path);
    QCOMPARE(after.size(), 2);
    QVERIFY(after.first().startsWith(QStringLiteral("index|")));
    QCOMPARE(after.last(), before.first()); // the table's definition as it was
    const QString plan = lookupPlan(*db, Store(store));
    QVERIFY2(plan.contains(QStringLiteral("USING INDEX")), qPrintable(plan));

    // Made once: a later opening writes nothing.
    const QByteArray bytes = TestEnv::readFile(path);
    QVERIFY(open());
    QCOMPARE(TestEnv::readFile(path), bytes);
    QCOMPARE(schema(path), after);
}

QTEST_GUILESS_MAIN(TestNumberIndex)
#include "tst_number_index.moc"
