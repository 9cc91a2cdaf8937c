#include "app/WJournal.h"
#include "app/WRapportExportation.h"
#include "app/Wabout.h"
#include "app/wPreferences.h"
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionMedecins.h"
#include "data/Patient.h"
#include "platform/ElidedLabel.h"
#include "platform/TabPanel.h"
#include "support/AddDocument.h"
#include "support/Program.h"
#include "support/TestEnv.h"
#include "ui/doctors/WnouveauMedecin.h"
#include "ui/doctors/wlistemedecins.h"
#include "ui/dossier/wActe.h"
#include "ui/dossier/wDossierPatient.h"
#include "ui/main/WBrisolt.h"
#include "ui/patient/WInfosPatient.h"
#include "ui/patient/wConfirmerDestructionDossiers.h"
#include "ui/patient/wFindDossier.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// The widget a window's controls are placed in: a main window's content, else
// the window itself.
QWidget* containerOf(QWidget* window) {
    if (auto* main = qobject_cast<QMainWindow*>(window))
        return main->centralWidget();
    return window;
}

// The visible controls of a window: its named children, and those inside a
// group box. A control's own parts (a list's scroll bars and headings, a tab
// panel's pages) are not controls of the window.
void collect(QWidget* parent, QList<QWidget*>& controls) {
    for (QWidget* c : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (c->isWindow() || !c->isVisible() || c->objectName().isEmpty() ||
            c->objectName().startsWith(QLatin1String("qt_")))
            continue;
        controls.append(c);
        if (qobject_cast<QGroupBox*>(c))
            collect(c, controls);
    }
}

// A control's place in the container, whole and as far as it is seen (its
// parents cut it).
QRect whole(const QWidget* c, const QWidget* container) {
    return QRect(c->mapTo(container, QPoint(0, 0)), c->size());
}
QRect seen(const QWidget* c, const QWidget* container) {
    QRect r = whole(c, container);
    for (const QWidget* p = c->parentWidget(); p && p != container->parentWidget();
         p = p->parentWidget())
        r &= whole(p, container);
    return r;
}

// A group box or a tab panel holds the controls that lie wholly inside it.
bool holds(const QWidget* frame, const QWidget* c, const QWidget* container) {
    if (!qobject_cast<const QGroupBox*>(frame) && !qobject_cast<const QTabWidget*>(frame))
        return false;
    return frame->isAncestorOf(c) || whole(frame, container).contains(whole(c, container));
}

QString describe(const QWidget* c, const QWidget* container) {
    const QRect r = whole(c, container);
    return QStringLiteral("%1 (%2,%3 %4x%5)")
        .arg(c->objectName())
        .arg(r.left())
        .arg(r.top())
        .arg(r.width())
        .arg(r.height());
}

// Every two visible controls of the window that overlap where they are seen.
QStringList overlaps(QWidget* window) {
    QWidget* container = containerOf(window);
    QList<QWidget*> controls;
    collect(container, controls);
    QStringList found;
    for (qsizetype i = 0; i < controls.size(); ++i)
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            if (holds(a, b, container) || holds(b, a, container))
                continue;
            if (seen(a, container).intersects(seen(b, container)))
                found << describe(a, container) + QStringLiteral(" and ") + describe(b, container);
        }
    return found;
}

// Resizes a shown window and lets its layout follow.
bool resizeTo(QWidget* window, QSize size) {
    window->resize(size);
    return QTest::qWaitFor([&] { return window->size() == size; }, 1000);
}

// The program with a patient whose dossier holds a document with attachments,
// and an inbox item with an attachment folder.
struct Windows : Program {
    qint64 patient = 0;
    qint64 document = 0;
    Patient details;
    std::vector<std::unique_ptr<QWidget>> owned;

    Windows() {
        Patient p;
        p.fprenom = QStringLiteral("Jean");
        p.fnom = QStringLiteral("Dupont");
        p.fdatenaissance = QStringLiteral("1950-03-02");
        p.fadresse1 = QStringLiteral("1 rue Haute");
        p.fcp = QStringLiteral("75001");
        p.fville = QStringLiteral("Paris");
        patient = reg().AddPatient(p);
        Acte a;
        a.fdateacte = QStringLiteral("2024-05-06");
        a.fde = QStringLiteral("Laboratoire");
        a.fsujet = QStringLiteral("Bilan");
        a.ftexte = QStringLiteral("texte");
        document = addDocument(reg(), patient, a);
        writeHprim(QStringLiteral("B.txt"), "Jean", "Dupont", "02031950");
        TestEnv::writeFile(in(QStringLiteral("B/compte rendu.pdf")), "pdf");
        TestEnv::writeFile(in(QStringLiteral("B/image.jpg")), "jpg");
        w->reloadlistepatient(-1);
    }

    wDossierPatient* dossier() {
        voir(patient);
        return w->fwDossier.at(0);
    }
    template <class W> W* own(W* window) {
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        owned.emplace_back(window);
        return window;
    }
};

// Opens one window of the program, unshown; null when it cannot be set up.
using Opener = std::function<QWidget*(Windows&)>;

} // namespace

Q_DECLARE_METATYPE(Opener)

class TestWindowLayouts : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void noControlsOverlap_data();
    void noControlsOverlap();
    void attachmentButtonEndsWhereTheNamesBegin_data();
    void attachmentButtonEndsWhereTheNamesBegin();
    void attachmentNamesShowWhenTheyAreCut_data();
    void attachmentNamesShowWhenTheyAreCut();
};

void TestWindowLayouts::cleanup() {
    GuiFixture::deleteWindows();
}

void TestWindowLayouts::noControlsOverlap_data() {
    QTest::addColumn<Opener>("open");
    QTest::newRow("main window, Patients") << Opener([](Windows& p) -> QWidget* {
        p.selectPatients({p.patient});
        return p.w;
    });
    QTest::newRow("main window, Reçu") << Opener([](Windows& p) -> QWidget* {
        p.showInbox();
        p.selectFiles({QStringLiteral("B.txt")});
        if (!p.pjShown())
            return nullptr;
        return p.w;
    });
    QTest::newRow("dossier window") << Opener([](Windows& p) -> QWidget* { return p.dossier(); });
    QTest::newRow("document window") << Opener([](Windows& p) -> QWidget* {
        auto& s = p;
        wDossierPatient* d = s.dossier();
        const QString folder = d->fGestionDossier->attachmentFolder(s.document);
        TestEnv::writeFile(folder + QStringLiteral("/radio.jpg"), "jpg");
        d->OpenWActe(0, s.document);
        return d->fwActes.at(0);
    });
    QTest::newRow("doctors list") << Opener(
        [](Windows& p) -> QWidget* { return p.own(new wlistemedecins); });
    QTest::newRow("doctors list, choosing") << Opener([](Windows& p) -> QWidget* {
        auto* w = p.own(new wlistemedecins);
        w->preload();
        return w;
    });
    QTest::newRow("doctor entry") << Opener(
        [](Windows& p) -> QWidget* { return p.own(new WnouveauMedecin); });
    QTest::newRow("patient details") << Opener([](Windows& p) -> QWidget* {
        p.details = p.get(p.patient);
        auto* w = p.own(new WInfosPatient);
        w->InitCreate(p.details);
        return w;
    });
    QTest::newRow("patient search")
        << Opener([](Windows& p) -> QWidget* { return p.own(new wFindDossier); });
    QTest::newRow("deletion confirmation") << Opener([](Windows& p) -> QWidget* {
        auto* w = p.own(new wConfirmerDestructionDossiers);
        w->InitCreate(2);
        return w;
    });
    QTest::newRow("about") << Opener([](Windows& p) -> QWidget* { return p.own(new Wabout); });
    QTest::newRow("preferences") << Opener([](Windows& p) -> QWidget* {
        auto* w = p.own(new wPreferences);
        w->InitCreate();
        return w;
    });
    QTest::newRow("journal") << Opener([](Windows& p) -> QWidget* { return p.own(new WJournal); });
    QTest::newRow("export report") << Opener([](Windows& p) -> QWidget* {
        auto* w = p.own(new WRapportExportation);
        w->initcreate(QStringLiteral("Dossier 1 : exporté"));
        return w;
    });
}

// At its minimum size, its default size, half as large again and on a full
// screen (within its maximum size), no two visible controls of a window overlap.
void TestWindowLayouts::noControlsOverlap() {
    QFETCH(Opener, open);
    Windows p;
    QWidget* window = open(p);
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QSize standard = window->size();
    const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
    QStringList found;
    QList<QSize> tried;
    for (const QSize size : {minimum, standard, standard * 1.5, QSize(1920, 1080)}) {
        const QSize target = size.expandedTo(minimum).boundedTo(window->maximumSize());
        if (tried.contains(target))
            continue;
        tried << target;
        QVERIFY2(resizeTo(window, target),
                 qPrintable(QStringLiteral("%1x%2").arg(target.width()).arg(target.height())));
        for (const QString& o : overlaps(window))
            found << QStringLiteral("%1 at %2x%3: %4")
                         .arg(window->objectName())
                         .arg(target.width())
                         .arg(target.height())
                         .arg(o);
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

void TestWindowLayouts::attachmentButtonEndsWhereTheNamesBegin_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("gap"); // between the button and the names
    QTest::addColumn<int>("namesLeft");
    QTest::addColumn<int>("namesMargin"); // from the names to the right edge
    QTest::newRow("Reçu") << "main" << 18 << 7 << 130 << 30;
    QTest::newRow("document") << "document" << 15 << 10 << 130 << 34;
}

// Enlarged, the "Pièces jointes" button keeps its left edge and stops where
// the attachment names begin; the names keep both their edges.
void TestWindowLayouts::attachmentButtonEndsWhereTheNamesBegin() {
    QFETCH(QString, window);
    QFETCH(int, left);
    QFETCH(int, gap);
    QFETCH(int, namesLeft);
    QFETCH(int, namesMargin);
    Windows p;
    QWidget* shown = nullptr;
    QPushButton* button = nullptr;
    QLabel* names = nullptr;
    if (window == "main") {
        p.showInbox();
        p.selectFiles({QStringLiteral("B.txt")});
        shown = p.w;
        button = p.w->pjbutton;
        names = p.w->PJnames;
    } else {
        wDossierPatient* d = p.dossier();
        QVERIFY(QDir().mkpath(d->fGestionDossier->attachmentFolder(p.document)));
        d->OpenWActe(0, p.document);
        wActe* a = d->fwActes.at(0);
        shown = a;
        button = a->pjbutton;
        names = a->PJnames;
    }
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QVERIFY(button->isVisible());
    for (const QSize size : {shown->size(), QSize(1100, 850), QSize(1920, 1080)}) {
        QVERIFY(resizeTo(shown, size));
        QCOMPARE(button->x(), left);
        QCOMPARE(button->geometry().right() + 1 + gap, names->x());
        QCOMPARE(names->x(), namesLeft);
        QCOMPARE(names->parentWidget()->width() - names->geometry().right() - 1, namesMargin);
    }
}

void TestWindowLayouts::attachmentNamesShowWhenTheyAreCut_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("added"); // attachments added to those of the fixture
    QTest::addColumn<bool>("cut");  // at the window's first size
    QTest::newRow("Reçu, few names") << "main" << 0 << false;
    QTest::newRow("Reçu, many names") << "main" << 16 << true;
    QTest::newRow("document, few names") << "document" << 1 << false;
    QTest::newRow("document, many names") << "document" << 18 << true;
}

// Attachment names that do not all fit show as the whole lines the label
// holds, each within its width, the last ending with "…"; the label's text
// stays the whole list. A wider window shows more of them.
void TestWindowLayouts::attachmentNamesShowWhenTheyAreCut() {
    QFETCH(QString, window);
    QFETCH(int, added);
    QFETCH(bool, cut);
    const QChar ellipsis(0x2026);
    Windows p;
    QWidget* shown = nullptr;
    ElidedLabel* names = nullptr;
    QString folder;
    if (window == "main")
        folder = p.in(QStringLiteral("B"));
    else
        folder = p.dossier()->fGestionDossier->attachmentFolder(p.document);
    for (int i = 1; i <= added; ++i)
        TestEnv::writeFile(folder + QStringLiteral("/compte rendu de biologie %1.pdf").arg(i),
                           "pdf");
    QStringList all = QDir(folder).entryList(QDir::Files);
    all.sort();
    if (window == "main") {
        p.showInbox();
        p.selectFiles({QStringLiteral("B.txt")});
        shown = p.w;
        names = p.w->PJnames;
    } else {
        wDossierPatient* d = p.w->fwDossier.at(0);
        d->OpenWActe(0, p.document);
        shown = d->fwActes.at(0);
        names = d->fwActes.at(0)->PJnames;
    }
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QStringList listed = names->text().split(QStringLiteral(", "));
    listed.sort();
    QCOMPARE(listed, all);

    qsizetype before = -1;
    for (const QSize size : {shown->size(), QSize(1100, 850), QSize(1920, 1080)}) {
        QVERIFY(resizeTo(shown, size));
        const QStringList lines = names->shownLines();
        const QString at = QStringLiteral("%1x%2: ").arg(size.width()).arg(size.height()) +
                           lines.join(QLatin1Char('|'));
        const QFontMetrics metrics(names->font(), names);
        // Whole lines only, and as many as the label holds.
        const int room = 1 + (names->height() - metrics.height()) / metrics.lineSpacing();
        QVERIFY2(!lines.isEmpty() && lines.size() <= room, qPrintable(at));
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= names->width(), qPrintable(at));
        // The names wrap at their blanks, which the lines leave out.
        QString drawn = lines.join(QLatin1Char(' '));
        if (drawn.endsWith(ellipsis)) {
            QCOMPARE(lines.size(), room);
            QVERIFY2(!lines.mid(0, lines.size() - 1).join(QLatin1Char(' ')).contains(ellipsis),
                     qPrintable(at));
            drawn.chop(1);
            QVERIFY2(names->text().startsWith(drawn) && drawn.size() < names->text().size(),
                     qPrintable(at));
            QVERIFY2(drawn.size() > before, qPrintable(at)); // wider, more is shown
        } else {
            QCOMPARE(drawn, names->text());
        }
        if (before < 0)
            QCOMPARE(drawn != names->text(), cut);
        before = drawn.size();
    }
}

QTEST_MAIN(TestWindowLayouts)
#include "tst_window_layouts.moc"
