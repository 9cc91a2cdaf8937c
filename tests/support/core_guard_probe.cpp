// Built only by the test core_guard_rejects_widgets, which expects this to fail.
#include <QtWidgets/QWidget>

int probe() {
    return sizeof(QWidget);
}
