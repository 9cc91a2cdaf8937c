/*
 * Checks one name for use inside a folder: isValid rejects empty, dot entries, "/" and NUL;
 * isNumber needs ASCII digits only.
 */
#include "platform/ChildName.h"

#include <algorithm>

bool ChildName::isValid(const QByteArray& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains('\0');
}

bool ChildName::isNumber(QByteArrayView name) {
    return !name.isEmpty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}
