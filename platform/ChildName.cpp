#include "platform/ChildName.h"

bool ChildName::isValid(const QByteArray& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains('\0');
}
