#include "app/App.h"

#include "data/GestionMedecins.h"
#include "data/GestionPatients.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

App* App::sInstance = nullptr;

namespace {

const QChar kApostrophe = QLatin1Char('\'');
const QChar kStoredApostrophe = QChar(0x00AC);

// The number at the start of a date field: blanks, a sign and digits; a
// fraction is dropped and a field without digits reads 0.
qint64 leadingNumber(QStringView s) {
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            break; // absurdly long field: keep what fits
        value = value * 10 + (s[i].unicode() - '0');
    }
    return negative ? -value : value;
}

QString conformDate(const QString& s, int currentYear) {
    const QStringList fields = s.split(QLatin1Char('/'));
    const qint64 day = leadingNumber(fields.value(0));
    const qint64 month = leadingNumber(fields.value(1));
    qint64 year = leadingNumber(fields.value(2));
    if (year < 100)
        year = (currentYear - 2000 < year) ? 1900 + year : 2000 + year;
    return App::strNDigits(year, 4) + QLatin1Char('-') + App::strNDigits(month, 2) +
           QLatin1Char('-') + App::strNDigits(day, 2);
}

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

App::App(Clock& clock, Locations locations, Prompter& prompter)
    : fGestionPatients(std::make_unique<GestionPatients>()),
      fgestionmedecins(std::make_unique<GestionMedecins>()), fClock(clock),
      fLocations(std::move(locations)), fPrompter(&prompter) {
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

// ---------------------------------------------------------------- start-up

QString App::dataFolderFromConfig(const QString& value) const {
    // Shell-path form: a backslash takes the next character literally. Nothing
    // else is expanded.
    QString path;
    path.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size())
            ++i;
        path.append(value[i]);
    }
    if (path.isEmpty())
        return QString();
    return fLocations.resolve(path);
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
        const QString content = QString::fromUtf8(confFile.readAll());
        confFile.close();
        QString value;
        if (ExtractXMLBlock(content, QStringLiteral("DATAFOLDER"), 1, value)) {
            const QString folder = dataFolderFromConfig(value);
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

QString App::texttosql(const QString& s) {
    QString r = s;
    return r.replace(kApostrophe, kStoredApostrophe);
}

QString App::sqltotext(const QString& s) {
    QString r = s;
    return r.replace(kStoredApostrophe, kApostrophe);
}

QString App::spacendigits(const QString& s) {
    return s.size() < 5 ? QString(5 - s.size(), QLatin1Char(' ')) + s : s;
}

QString App::strNDigits(qint64 n, qint64 w) {
    const QString t = QString::number(n);
    if (t.size() < w)
        return QString(qMin<qint64>(w - t.size(), 14), QLatin1Char('0')) + t;
    return t;
}

QString App::conformerdate(const QString& s) const {
    return conformDate(s, fClock.now().date().year());
}

QString App::conformerdatedossier(const QString& s) const {
    return conformDate(s, fClock.now().date().year());
}

QString App::conformerstring(const QString& s) {
    // A letter starts a word after anything but a letter, a digit or a mark,
    // so "JEAN-PIERRE", "jean-pierre" and "Jean-pierre" all give "Jean-Pierre".
    QString out;
    out.reserve(s.size());
    bool inWord = false;
    for (qsizetype i = 0; i < s.size();) {
        char32_t c = s[i].unicode();
        qsizetype len = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            len = 2;
        }
        char32_t m = c;
        if (QChar::isLetter(c))
            m = inWord ? QChar::toLower(c) : QChar::toTitleCase(c);
        inWord = QChar::isLetterOrNumber(c) || QChar::isMark(c);
        if (QChar::requiresSurrogates(m)) {
            out.append(QChar(QChar::highSurrogate(m)));
            out.append(QChar(QChar::lowSurrogate(m)));
        } else {
            out.append(QChar(char16_t(m)));
        }
        i += len;
    }
    return out;
}

QString App::MyUpperCase(const QString& s) {
    return conformerstring(s);
}

void App::AppendLineToChaine(const QString& line, QString& chaine) {
    if (!line.isEmpty())
        chaine += line + QLatin1Char('\n');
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

void App::SavePreferences() {
    if (fBrisoltFolder.isEmpty())
        return;
    QSaveFile f(fBrisoltFolder + QStringLiteral("/ormelin.prf"));
    if (!f.open(QIODevice::WriteOnly))
        return;
    QByteArray b;
    appendInt64(b, 1);
    const QByteArray ext = utf8Prefix(fexportextension, 255);
    b.append(char(ext.size()));
    b.append(ext);
    appendInt64(b, fexportencoding);
    appendInt64(b, fexporteol);
    f.write(b);
    f.commit();
}
