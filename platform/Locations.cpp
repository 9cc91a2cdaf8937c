/*
 * Builds the program's folders from the running system and turns names into absolute, cleaned
 * paths relative to the executable's folder.
 */
#include "platform/Locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

Locations Locations::system() {
    Locations l;
    l.programFolder = QCoreApplication::applicationDirPath();
    l.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Used when Qt reports no Documents location.
    if (l.documentsFolder.isEmpty())
        l.documentsFolder = QDir::homePath() + QStringLiteral("/Documents");
    l.tempFolder = QDir::tempPath();
    return l;
}

QString Locations::resolve(const QString& name) const {
    if (QFileInfo(name).isAbsolute())
        return QDir::cleanPath(name);
    // cleanPath folds "..": "/opt/app" and "../data" give "/opt/data".
    return QDir::cleanPath(programFolder + QLatin1Char('/') + name);
}
