// A grading's progress on the teacher's terminal: one line, rewritten in
// place while the submissions are graded, and cleared before the report.
// Where standard error is no terminal (VPL, CI, a pipe) nothing is written.
#ifndef FELADAT_CHECK_PROGRESS_H
#define FELADAT_CHECK_PROGRESS_H

#include "platform.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace check {

// "12/30 beadás · ~20 s van hátra": `done` of `total` after `seconds`, the
// rest estimated at the pace so far; without one done yet, no estimate.
std::string progressLine(std::size_t done, std::size_t total, double seconds);

class Progress {
public:
    Progress(); // shown only where standard error is a terminal
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;
    ~Progress();
    // `done` of `total` graded, from any thread; the first call (0 done)
    // starts the line and the clock.
    void graded(std::size_t done, std::size_t total);
    // Clears the line and stops; the report comes next.
    void stop();

private:
    void redraw(); // where no other thread is drawing: else nothing
    bool shown;
    std::atomic_flag drawing = ATOMIC_FLAG_INIT;
    std::atomic<bool> started{false}, stopped{false};
    std::atomic<std::size_t> done{0}, total{0};
    std::atomic<std::chrono::steady_clock::rep> since{0}; // the clock's count at the start
    std::size_t width = 0;                                // of the line on screen, to clear
    std::unique_ptr<Ticker> ticker;
};

} // namespace check

#endif
