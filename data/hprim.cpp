#include "data/hprim.h"

qint64 hprim::LoadFromFile(const QString&) { return -1; }
qint64 hprim::LoadFromBytes(const QByteArray&) { return 1; }
