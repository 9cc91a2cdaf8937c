/*
 * Tests the logic behind the patient dialogs that runs without widgets. InfosPatientForm splits a
 * stored birth date into year, month and day fields and rebuilds the date when it writes back to a
 * Patient. PatientPanes composes the identity and birth text shown for a received document and for
 * a candidate patient. DestructionWarning builds the French confirmation and failure messages for
 * deleting dossiers, documents and patients. Most tests are data-driven: each _data method lists
 * inputs with expected outputs, and the matching method fetches them and compares with QTEST,
 * pinning odd inputs as well as normal ones.
 */
#include "data/Patient.h"
#include "data/hprim.h"
#include "ui/patient/DestructionWarning.h"
#include "ui/patient/InfosPatientForm.h"
#include "ui/patient/PatientPanes.h"

#include <QTest>

// Lets FolderLock::Holder, and lists of it, be carried in QTest data columns.
Q_DECLARE_METATYPE(FolderLock::Holder)

class TestPatientDialogsLogic : public QObject {
    Q_OBJECT
private slots:
    void dateIsCutByPosition_data();
    void dateIsCutByPosition();
    void dateAssembly_data();
    void dateAssembly();
    void okWritesTitleCaseAndTypedFields();
    void emptyFieldsEmptyTheRecord();
    void storedDateComesBackUnchanged();
    void panes();
    void destructionWarnings_data();
    void destructionWarnings();
    void notDeletedMessages_data();
    void notDeletedMessages();
    void busyDossiersMessages_data();
    void busyDossiersMessages();
};

// A stored date is cut purely by position, not parsed. Year is the first four characters, month
// the two starting at index 5, and day the last two. So "1985-7" gives month "7" and day "-7", and
// "23/07/1985" gives "23/0", "/1" and "85".
void TestPatientDialogsLogic::dateIsCutByPosition_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("aaaa");
    QTest::addColumn<QString>("mm");
    QTest::addColumn<QString>("jj");
    QTest::newRow("full date") << "1985-07-23"
                               << "1985"
                               << "07"
                               << "23";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "";
    // With four characters nothing reaches index 5, so month is empty, while the last two
    // characters still serve as the day.
    QTest::newRow("four characters") << "1985"
                                     << "1985"
                                     << ""
                                     << "85";
    QTest::newRow("five characters") << "19850"
                                     << "1985"
                                     << ""
                                     << "50";
    QTest::newRow("six characters") << "1985-7"
                                    << "1985"
                                    << "7"
                                    << "-7";
    QTest::newRow("one character") << "7"
                                   << "7"
                                   << ""
                                   << "7";
    QTest::newRow("day/month/year is not parsed") << "23/07/1985"
                                                  << "23/0"
                                                  << "/1"
                                                  << "85";
}

void TestPatientDialogsLogic::dateIsCutByPosition() {
    QFETCH(QString, stored);
    Patient p;
    p.fdatenaissance = stored;
    const InfosPatientForm f = InfosPatientForm::fromPatient(p);
    QTEST(f.aaaa, "aaaa");
    QTEST(f.mm, "mm");
    QTEST(f.jj, "jj");
}

// Assembly reads each field as a number and joins them with dashes, the year at least four digits
// wide and month and day at least two. So "2000", "3", "5" gives 2000-03-05, and year "85" gives
// 0085. If any field is empty, the whole date becomes empty.
void TestPatientDialogsLogic::dateAssembly_data() {
    QTest::addColumn<QString>("aaaa");
    QTest::addColumn<QString>("mm");
    QTest::addColumn<QString>("jj");
    QTest::addColumn<QString>("date");
    QTest::newRow("one-digit day and month") << "2000"
                                             << "3"
                                             << "5"
                                             << "2000-03-05";
    QTest::newRow("two-digit year") << "85"
                                    << "07"
                                    << "23"
                                    << "0085-07-23";
    QTest::newRow("day empty") << "2000"
                               << "3"
                               << ""
                               << "";
    QTest::newRow("month empty") << "2000"
                                 << ""
                                 << "5"
                                 << "";
    QTest::newRow("year empty") << ""
                                << "3"
                                << "5"
                                << "";
    // Values are not range-checked and long numbers are not cut: month 13, day 45 and a five-digit
    // year pass through as written.
    QTest::newRow("no range test") << "2000"
                                   << "13"
                                   << "45"
                                   << "2000-13-45";
    QTest::newRow("nothing cut") << "12345"
                                 << "123"
                                 << "7"
                                 << "12345-123-07";
    // Only the leading number of a field is read. A fraction or trailing letters are dropped,
    // leading blanks are skipped, and text with no number reads as 0.
    QTest::newRow("fraction dropped") << "2000.9"
                                      << "3.7"
                                      << "5"
                                      << "2000-03-05";
    QTest::newRow("leading blanks") << " 2000"
                                    << " 3"
                                    << "5"
                                    << "2000-03-05";
    QTest::newRow("letters read as 0") << "abc"
                                       << "3"
                                       << "5x"
                                       << "0000-03-05";
    // Emptiness is tested on the raw text, so a lone blank is not empty and reads as year 0.
    QTest::newRow("a blank is not empty") << " "
                                          << "3"
                                          << "5"
                                          << "0000-03-05";
}

void TestPatientDialogsLogic::dateAssembly() {
    QFETCH(QString, aaaa);
    QFETCH(QString, mm);
    QFETCH(QString, jj);
    Patient p;
    // The record already holds a date, which shows that applyTo replaces it, even with an empty
    // string.
    p.fdatenaissance = QStringLiteral("1999-09-09");
    InfosPatientForm f;
    f.aaaa = aaaa;
    f.mm = mm;
    f.jj = jj;
    f.applyTo(p);
    QTEST(p.fdatenaissance, "date");
}

// Names and address lines are written in title case: each word after a blank, hyphen or apostrophe
// is capitalised and the rest lowered. Postcode, town and social-security number are copied
// exactly as typed. fmtid is left as it was.
void TestPatientDialogsLogic::okWritesTitleCaseAndTypedFields() {
    Patient p;
    p.fmtid = 17;
    InfosPatientForm f;
    f.prenom = QStringLiteral("jean-pierre");
    f.nom = QStringLiteral("DE LA FONTAINE");
    f.aaaa = QStringLiteral("1970");
    f.mm = QStringLiteral("1");
    f.jj = QStringLiteral("2");
    f.adresse1 = QStringLiteral("12 rue de l'église");
    f.adresse2 = QStringLiteral("bâtiment b");
    f.adresse3 = QStringLiteral("lieu-dit");
    f.cp = QStringLiteral(" 75 001 ");
    f.ville = QStringLiteral("paris cedex");
    f.ss = QStringLiteral("1 70 01 ab");
    f.applyTo(p);
    QCOMPARE(p.fprenom, QStringLiteral("Jean-Pierre"));
    QCOMPARE(p.fnom, QStringLiteral("De La Fontaine"));
    QCOMPARE(p.fdatenaissance, QStringLiteral("1970-01-02"));
    QCOMPARE(p.fadresse1, QStringLiteral("12 Rue De L'Église"));
    QCOMPARE(p.fadresse2, QStringLiteral("Bâtiment B"));
    QCOMPARE(p.fadresse3, QStringLiteral("Lieu-Dit"));
    QCOMPARE(p.fcp, QStringLiteral(" 75 001 "));
    QCOMPARE(p.fville, QStringLiteral("paris cedex"));
    QCOMPARE(p.fsecu, QStringLiteral("1 70 01 ab"));
    QCOMPARE(p.fmtid, qint64(17));
}

// A default form empties every text field of the record, birth date included, but leaves fmtid
// untouched.
void TestPatientDialogsLogic::emptyFieldsEmptyTheRecord() {
    Patient p;
    p.fprenom = p.fnom = p.fadresse1 = p.fadresse2 = p.fadresse3 = QStringLiteral("x");
    p.fcp = p.fville = p.fsecu = QStringLiteral("x");
    p.fdatenaissance = QStringLiteral("1985-07-23");
    p.fmtid = 3;
    InfosPatientForm().applyTo(p);
    for (const QString* s : {&p.fprenom, &p.fnom, &p.fdatenaissance, &p.fadresse1, &p.fadresse2,
                             &p.fadresse3, &p.fcp, &p.fville, &p.fsecu})
        QVERIFY(s->isEmpty());
    QCOMPARE(p.fmtid, qint64(3));
}

// A well-formed stored date, split by fromPatient and rebuilt by applyTo, must come back
// identical, as must names already in title case.
void TestPatientDialogsLogic::storedDateComesBackUnchanged() {
    Patient p;
    p.fprenom = QStringLiteral("Anne");
    p.fnom = QStringLiteral("Martin");
    p.fdatenaissance = QStringLiteral("2004-11-09");
    const Patient before = p;
    InfosPatientForm::fromPatient(p).applyTo(p);
    QCOMPARE(p.fdatenaissance, before.fdatenaissance);
    QCOMPARE(p.fprenom, before.fprenom);
    QCOMPARE(p.fnom, before.fnom);
}

void TestPatientDialogsLogic::panes() {
    hprim h;
    h.fprenom = QStringLiteral("Jean");
    h.fnom = QStringLiteral("<b>Dupont</b>");
    h.fadresseligne2 = QStringLiteral("Bat A");
    h.fcodepostal = QStringLiteral("75001");
    h.fnaissance = QStringLiteral("1985-07-23");
    // The identity pane is first name and name joined by a blank, then an address line only when
    // it has text, then postcode and town joined by a blank, each line ending in a newline. Markup
    // in the name is passed through as it is.
    QCOMPARE(PatientPanes::documentIdentity(h),
             QStringLiteral("Jean <b>Dupont</b>\nBat A\n75001 \n"));
    // The birth pane is the date followed by a newline, and is empty when there is no date.
    QCOMPARE(PatientPanes::documentBirth(h), QStringLiteral("1985-07-23\n"));

    // An unread document: the composed lines are one blank each.
    QCOMPARE(PatientPanes::documentIdentity(hprim()), QStringLiteral(" \n \n"));
    QCOMPARE(PatientPanes::documentBirth(hprim()), QString());

    Patient p;
    p.fprenom = QStringLiteral("Anne");
    p.fnom = QStringLiteral("Martin");
    p.fadresse3 = QStringLiteral("Le Bourg");
    p.fville = QStringLiteral("Lyon");
    p.fsecu = QStringLiteral("2 04");
    // A candidate is composed the same way, so with no postcode the town line starts with a blank.
    // Its birth pane shows fsecu.
    QCOMPARE(PatientPanes::candidateIdentity(p), QStringLiteral("Anne Martin\nLe Bourg\n Lyon\n"));
    QCOMPARE(PatientPanes::candidateBirth(p), QStringLiteral("2 04\n"));
    QCOMPARE(PatientPanes::candidateIdentity(Patient()), QStringLiteral(" \n \n"));
    QCOMPARE(PatientPanes::candidateBirth(Patient()), QString());
}

// Warnings use the count and the plural for two or more, and the singular with no number for 1, 0
// and negative counts alike.
void TestPatientDialogsLogic::destructionWarnings_data() {
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("dossiers");
    QTest::addColumn<QString>("documents");
    const QString start =
        QStringLiteral("Attention, opération irrerversible : voulez-vous réellement détruire ");
    QTest::newRow("two") << qint64(2) << start + QStringLiteral("les 2 dossiers sélectionnés ?")
                         << start + QStringLiteral("les 2 documents sélectionnés ?");
    QTest::newRow("many") << qint64(12345)
                          << start + QStringLiteral("les 12345 dossiers sélectionnés ?")
                          << start + QStringLiteral("les 12345 documents sélectionnés ?");
    for (qint64 n : {qint64(1), qint64(0), qint64(-4)})
        QTest::addRow("singular %lld", static_cast<long long>(n))
            << n << start + QStringLiteral("le dossier sélectionné ?")
            << start + QStringLiteral("le document sélectionné ?");
}

void TestPatientDialogsLogic::destructionWarnings() {
    QFETCH(qint64, n);
    QTEST(DestructionWarning::dossiers(n), "dossiers");
    QTEST(DestructionWarning::documents(n), "documents");
}

// One failure is written "Un" with a singular verb, and more use the number with a plural verb.
// The stopped message is given n deleted out of n + 1, and its noun and participle agree with n,
// so 1 of 2 is singular.
void TestPatientDialogsLogic::notDeletedMessages_data() {
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("patients");
    QTest::addColumn<QString>("documents");
    QTest::addColumn<QString>("stopped"); // n deleted of n + 1
    QTest::newRow("one") << qint64(1) << QStringLiteral("Un patient n'a pas pu être supprimé !")
                         << QStringLiteral("Un document n'a pas pu être supprimé !")
                         << QStringLiteral(
                                "Suppression arrêtée à votre demande : 1 patient supprimé sur 2.");
    QTest::newRow("two")
        << qint64(2) << QStringLiteral("2 patients n'ont pas pu être supprimés !")
        << QStringLiteral("2 documents n'ont pas pu être supprimés !")
        << QStringLiteral("Suppression arrêtée à votre demande : 2 patients supprimés sur 3.");
    QTest::newRow("many") << qint64(12345)
                          << QStringLiteral("12345 patients n'ont pas pu être supprimés !")
                          << QStringLiteral("12345 documents n'ont pas pu être supprimés !")
                          << QStringLiteral("Suppression arrêtée à votre demande : 12345 "
                                            "patients supprimés sur 12346.");
}

void TestPatientDialogsLogic::notDeletedMessages() {
    QFETCH(qint64, n);
    QTEST(DestructionWarning::patientsKept(n), "patients");
    QTEST(DestructionWarning::documentsKept(n), "documents");
    // A deletion the user stopped says how far it got, not that it failed.
    QTEST(DestructionWarning::patientsStopped(n, n + 1), "stopped");
}

// Each lock holder is described by where it runs. One that is on this machine, for this user and
// alive reads as another window of this post. One known with a host and user is named by both.
void TestPatientDialogsLogic::busyDossiersMessages_data() {
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QList<FolderLock::Holder>>("busy");
    QTest::addColumn<QStringList>("blocked"); // locks that cannot be taken
    QTest::addColumn<QString>("told");
    FolderLock::Holder window;
    window.known = window.sameMachine = window.sameUser = window.alive = true;
    FolderLock::Holder elsewhere;
    elsewhere.known = elsewhere.alive = true;
    elsewhere.host = QStringLiteral("ACCUEIL");
    elsewhere.user = QStringLiteral("marie");
    const QString inWindow = QStringLiteral("Ormelin, ouvert dans une autre fenêtre de ce poste");
    const QString atDesk =
        QStringLiteral("Ormelin, ouvert par l'utilisateur « marie » sur le poste « ACCUEIL »");
    QTest::newRow("one, its dossier held")
        << qint64(1) << QList{window} << QStringList()
        << QStringLiteral("Un patient n'a pas pu être supprimé ! Son dossier est occupé par ") +
               inWindow + QStringLiteral(". Supprimez-le de nouveau dans un moment.");
    // With three patients and one held dossier, the held one is "l'un d'eux" and the closing
    // advice stays singular.
    QTest::newRow("three, one dossier held")
        << qint64(3) << QList{elsewhere} << QStringList()
        << QStringLiteral("3 patients n'ont pas pu être supprimés ! Le dossier de l'un d'eux est "
                          "occupé par ") +
               atDesk + QStringLiteral(". Supprimez-le de nouveau dans un moment.");
    // The two entries for the same holder make one sentence counting 2, followed by a sentence for
    // the other holder, and the advice turns plural.
    QTest::newRow("three, held by two programs")
        << qint64(3) << QList{elsewhere, window, elsewhere} << QStringList()
        << QStringLiteral("3 patients n'ont pas pu être supprimés ! Le dossier de 2 d'entre eux "
                          "est occupé par ") +
               atDesk + QStringLiteral(". Le dossier de l'un d'eux est occupé par ") + inWindow +
               QStringLiteral(". Supprimez-les de nouveau dans un moment.");
    // A lock that cannot be taken is quoted by its full path. The message then tells the user to
    // delete the lock file if no copy of the program is working in that dossier.
    const QString lock1 = QStringLiteral("/données/Dossiers/1/.ormelin-verrou");
    const QString lock2 = QStringLiteral("/données/Dossiers/2/.ormelin-verrou");
    const QString notALock =
        QStringLiteral(" ne peut pas être verrouillé : « %1 » n'est pas un verrou qu'Ormelin peut "
                       "reprendre.");
    QTest::newRow("one, its dossier's lock cannot be taken")
        << qint64(1) << QList<FolderLock::Holder>() << QStringList{lock1}
        << QStringLiteral("Un patient n'a pas pu être supprimé ! Son dossier") +
               notALock.arg(lock1) +
               QStringLiteral(" Si aucun exemplaire d'Ormelin ne travaille dans ce dossier, "
                              "supprimez « .ormelin-verrou », puis supprimez ce patient de "
                              "nouveau.");
    // Busy holders come first, and each lock that cannot be taken gets its own sentence. With
    // several such locks, the closing advice speaks of these items and these patients.
    QTest::newRow("three, one held, two whose lock cannot be taken")
        << qint64(3) << QList{window} << QStringList{lock1, lock2}
        << QStringLiteral("3 patients n'ont pas pu être supprimés ! Le dossier de l'un d'eux est "
                          "occupé par ") +
               inWindow +
               QStringLiteral(". Supprimez-le de nouveau dans un moment. Le dossier de l'un "
                              "d'eux") +
               notALock.arg(lock1) + QStringLiteral(" Le dossier de l'un d'eux") +
               notALock.arg(lock2) +
               QStringLiteral(" Si aucun exemplaire d'Ormelin ne travaille dans ces dossiers, "
                              "supprimez ces éléments, puis supprimez ces patients de nouveau.");
}

void TestPatientDialogsLogic::busyDossiersMessages() {
    QFETCH(qint64, n);
    QFETCH(QList<FolderLock::Holder>, busy);
    QFETCH(QStringList, blocked);
    QTEST(DestructionWarning::patientsKept(n, busy, blocked), "told");
}

QTEST_GUILESS_MAIN(TestPatientDialogsLogic)
#include "tst_patient_dialogs_logic.moc"
