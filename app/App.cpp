#include "app/App.h"

#include "app/WindowNotices.h"
#include "data/DossierExport.h"
#include "data/GestionDossier.h"
#include "data/GestionMedecins.h"
#include "data/GestionPatients.h"
#include "platform/FileItem.h"
#include "platform/FolderWatch.h"
#include "ui/main/ReceivedRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

App* App::sInstance = nullptr;

namespace {

bool isFolderOrFile(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

qint64 readInt64(const QByteArray& b, qsizetype pos, bool bigEndian) {
    const uchar* p = reinterpret_cast<const uchar*>(b.constData()) + pos;
    return bigEndian ? qFromBigEndian<qint64>(p) : qFromLittleEndian<qint64>(p);
}

void appendInt64(QByteArray& b, qint64 v) {
    uchar buf[8];
    qToLittleEndian<qint64>(v, buf);
    b.append(reinterpret_cast<const char*>(buf), 8);
}

// The UTF-8 bytes of s, cut at a character boundary so they fit in max bytes.
QByteArray utf8Prefix(const QString& s, qsizetype max) {
    QByteArray out;
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype len = (s[i].isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
        const QByteArray ch = s.mid(i, len).toUtf8();
        if (out.size() + ch.size() > max)
            break;
        out += ch;
        i += len;
    }
    return out;
}

} // namespace

// The prompter the stores hold: whichever the application has at the time.
class App::CurrentPrompter final : public Prompter {
public:
    explicit CurrentPrompter(const App& app) : fApp(app) {}
    Answer message(const QString& text, Buttons buttons) override {
        return fApp.prompter().message(text, buttons);
    }
    Answer message(const CutText& text, Buttons buttons) override {
        return fApp.prompter().message(text, buttons);
    }
    void beep() override { fApp.prompter().beep(); }
    QString chooseFolder(const QString& title, const QString& prompt, const QString& buttonCaption,
                         const QString& initialFolder) override {
        return fApp.prompter().chooseFolder(title, prompt, buttonCaption, initialFolder);
    }
    bool openUrl(const QUrl& url) override { return fApp.prompter().openUrl(url); }

private:
    const App& fApp;
};

App::App(Clock& clock, Locations locations, Prompter& prompter)
    : fClock(clock), fLocations(std::move(locations)), fPrompter(&prompter),
      fCurrentPrompter(std::make_unique<CurrentPrompter>(*this)),
      fNotices(std::make_unique<WindowNotices>([this] { return mainWindow(); }, ffenlistemed)),
      fImportWatch(std::make_unique<FolderWatch>()) {
    fGestionPatients = std::make_unique<GestionPatients>(*fCurrentPrompter, fClock, fNotices.get());
    fgestionmedecins = std::make_unique<GestionMedecins>(*fCurrentPrompter, fNotices.get());
    // What filing hides at the top of the import folder is its own: no
    // sender writes there.
    fImportWatch->setUnwatchedNames(&ReceivedRemoval::isPrivateName);
    sInstance = this;
}

App::~App() {
    if (sInstance == this)
        sInstance = nullptr;
}

App& App::get() {
    Q_ASSERT(sInstance);
    return *sInstance;
}

bool App::exists() {
    return sInstance != nullptr;
}

MainWindowLink* App::mainWindow() const {
    return fMainWindowProvider ? fMainWindowProvider() : nullptr;
}

void App::setMainWindowProvider(std::function<MainWindowLink*()> provider) {
    fMainWindowProvider = std::move(provider);
}

std::unique_ptr<GestionDossier> App::newDossierStore() const {
    return std::make_unique<GestionDossier>(*fGestionPatients);
}

ExportOptions App::exportOptions(const QString& destination) const {
    ExportOptions o;
    o.destination = destination;
    o.extension = fexportextension;
    o.encoding = fexportencoding;
    o.eol = fexporteol;
    return o;
}

// ---------------------------------------------------------------- start-up

QString App::dataFolderFromConfig(const QByteArray& value) const {
    // Shell-path form: a backslash takes the next byte literally. Nothing else
    // is expanded, and the path is not cleaned: "lnk/../data" goes through the
    // link lnk, as the system resolves it.
    QByteArray path;
    path.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        path.append(value[i]);
    }
    if (path.isEmpty())
        return QString();
    if (!path.startsWith('/'))
        path = FileItem::child(FileItem::native(fLocations.programFolder), path);
    return FileItem::reachable(path);
}

void App::Event_Open() {
    // 1. Default data folder.
    QString d = fLocations.resolve(QStringLiteral("Ormelin"));
    if (!isFolderOrFile(d)) {
        d = fLocations.documentsFolder + QStringLiteral("/Ormelin");
        if (!QFileInfo::exists(d))
            QDir().mkpath(d);
    }
    fBrisoltFolder = d;
    QString e = d;

    // 2. Configuration file.
    const QString conf = fLocations.resolve(QStringLiteral("Ormelin.conf"));
    QFile confFile(conf);
    if (QFileInfo(conf).isFile() && confFile.open(QIODevice::ReadOnly)) {
        // The file as stored: one character per byte, so that the value gives
        // back its own bytes, UTF-8 or not.
        const QString content = QString::fromLatin1(confFile.readAll());
        confFile.close();
        QString value;
        if (ExtractXMLBlock(content, QStringLiteral("DATAFOLDER"), 1, value)) {
            const QString folder = dataFolderFromConfig(value.toLatin1());
            if (!isFolderOrFile(folder)) {
                prompter().message(
                    QStringLiteral("Pas d'accès à la base de données indiquée dans ormelin.conf"));
                return;
            }
            e = folder;
        }
    }

    // 3.
    fjournal.reset();
    fdragdossierpatient.reset();

    // 4. Import folder.
    QString import = fLocations.resolve(QStringLiteral("OrmelinImport"));
    if (!isFolderOrFile(import)) {
        import = fLocations.documentsFolder + QStringLiteral("/OrmelinImport");
        if (!QFileInfo::exists(import))
            QDir().mkpath(import);
    }
    fImportFolder = import;
    // A watch that could not start keeps that to tell at the next filing,
    // which then takes nothing on its word.
    fImportWatch->watch(FileItem::native(fImportFolder));

    // 5.
    fAboutIsOpened = false;

    // 6. to 9.
    fGestionPatients->InitCreate(e);
    if (MainWindowLink* w = mainWindow())
        w->reloadlistepatient(-1);
    ffenlistemed.reset();
    fgestionmedecins->InitCreate(e);
    LoadPreferences();
}

bool App::ExtractXMLBlock(const QString& source, const QString& tag, qint64 n, QString& value) {
    bool result = false;
    const qsizetype L = tag.size();
    const QString start = QLatin1Char('<') + tag;
    const QString end = QLatin1String("</") + tag;
    qsizetype pos = 0;
    for (qint64 i = 1; i <= n; ++i) {
        const qsizetype b = source.indexOf(start, pos);
        const qsizetype c = b >= 0 ? source.indexOf(QLatin1Char('>'), b + 1) : -1;
        const qsizetype e = source.indexOf(end, pos);
        if (b < 0 || c < 0 || e < 0) {
            value.clear();
            return false;
        }
        if (i == n) {
            // A closing tag before the start tag's ">" gives the empty text.
            const qsizetype len = e - c - 1;
            value = len > 0 ? source.mid(c + 1, len) : QString();
            result = true;
        }
        pos = e + L;
    }
    return result;
}

// ---------------------------------------------------------------- helpers

int App::currentYear() const {
    return fClock.now().date().year();
}

// ---------------------------------------------------------------- preferences

void App::LoadPreferences() {
    fexportextension = QStringLiteral(".txt");
    fexportencoding = 0;
    fexporteol = 0;
    if (fBrisoltFolder.isEmpty() || !QFileInfo(fBrisoltFolder).isDir())
        return;
    const QString path = fBrisoltFolder + QStringLiteral("/ormelin.prf");
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return;
    const QByteArray b = f.read(8 + 1 + 255 + 8 + 8);
    if (b.size() < 8)
        return;
    // Files from either byte order: the version (1) reads small in the right one.
    const qint64 little = readInt64(b, 0, false);
    const qint64 big = readInt64(b, 0, true);
    const bool bigEndian = !(little >= 0 && little < 65536) && (big >= 0 && big < 65536);
    if (b.size() < 9)
        return;
    const qsizetype n = static_cast<uchar>(b[8]);
    if (b.size() < 9 + n)
        return;
    fexportextension = QString::fromUtf8(b.mid(9, n));
    qsizetype pos = 9 + n;
    if (b.size() < pos + 8)
        return;
    fexportencoding = readInt64(b, pos, bigEndian);
    pos += 8;
    if (b.size() < pos + 8)
        return;
    fexporteol = readInt64(b, pos, bigEndian);
}

bool App::SavePreferences(QString* error) {
    const QString path = fBrisoltFolder + QStringLiteral("/ormelin.prf");
    bool saved = false;
    if (!fBrisoltFolder.isEmpty()) {
        QByteArray b;
        appendInt64(b, 1);
        const QByteArray ext = utf8Prefix(fexportextension, 255);
        b.append(char(ext.size()));
        b.append(ext);
        appendInt64(b, fexportencoding);
        appendInt64(b, fexporteol);
        // Written whole under another name first: a failure leaves the earlier
        // file. Unbuffered, so that a short write shows (a buffered QSaveFile
        // commits a file cut by a full disk or a size limit).
        QSaveFile f(path);
        saved = f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && f.write(b) == b.size() &&
                f.commit();
    }
    if (!saved && error)
        *error = QStringLiteral("Les préférences n'ont pas pu être "
                                "enregistrées !\n") +
                 (fBrisoltFolder.isEmpty() ? QString() : path + QLatin1Char('\n')) +
                 QStringLiteral("Elles s'appliquent jusqu'à la fermeture du programme ; "
                                "au prochain démarrage, les préférences "
                                "précédentes reviendront.");
    return saved;
}
