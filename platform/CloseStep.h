#pragma once

#include <functional>
#include <vector>

class QWidget;

// The close step of a window or dialog: Event_Close runs exactly once, however
// the window ends (close box, close(), accept/reject/done, its owner closing,
// the program quitting).
class CloseStep {
public:
    virtual ~CloseStep() = default;
    bool isClosed() const { return fClosed; }
    // Called once the close step has run.
    void whenClosed(std::function<void()> f) { fListeners.push_back(std::move(f)); }

protected:
    virtual void Event_Close() {}
    // Closes the windows it owns first, then runs Event_Close; later calls do nothing.
    void runCloseStep(QWidget* self);

private:
    bool fClosed = false;
    std::vector<std::function<void()>> fListeners;
};
