#include "progress.h"

#include "platform.h"

#include <cmath>
#include <cstdio>

namespace check {

namespace {

// Characters as a terminal shows them: UTF-8's continuation bytes take none.
std::size_t columns(const std::string &s)
{
    std::size_t n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

} // namespace

std::string progressLine(std::size_t done, std::size_t total, double seconds)
{
    std::string line = std::to_string(done) + "/" + std::to_string(total) + " beadás";
    if (done == 0 || done >= total)
        return line;
    const double left = seconds / static_cast<double>(done) * static_cast<double>(total - done);
    const long long s = std::llround(left);
    return line + " · ~" +
           (s < 90 ? std::to_string(s < 1 ? 1 : s) + " s"
                   : std::to_string((s + 30) / 60) + " perc") +
           " van hátra";
}

Progress::Progress() : shown(errorsOnTerminal())
{
    if (shown)
        ticker = std::make_unique<Ticker>(
            [this] {
                if (started)
                    redraw();
            },
            1000);
}

Progress::~Progress()
{
    stop();
}

void Progress::graded(std::size_t nowDone, std::size_t ofTotal)
{
    if (!shown)
        return;
    // The submissions' start starts the clock of the estimate: the
    // reference's runs before it say nothing of a submission's pace.
    const bool first = !started.exchange(true);
    if (first)
        since = std::chrono::steady_clock::now().time_since_epoch().count();
    total = ofTotal;
    std::size_t was = done;
    while (nowDone > was && !done.compare_exchange_weak(was, nowDone))
        continue;
    // Shown at once, not at the ticker's next turn.
    if (first)
        redraw();
}

void Progress::redraw()
{
    if (stopped || drawing.test_and_set(std::memory_order_acquire))
        return;
    const std::chrono::steady_clock::duration ran =
        std::chrono::steady_clock::now().time_since_epoch() -
        std::chrono::steady_clock::duration(since.load());
    const std::string line = progressLine(done, total, std::chrono::duration<double>(ran).count());
    const std::size_t w = columns(line);
    std::string out = "\r" + line;
    if (w < width)
        out += std::string(width - w, ' ') + "\r" + line;
    width = w;
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
    drawing.clear(std::memory_order_release);
}

void Progress::stop()
{
    if (ticker == nullptr)
        return;
    ticker->stop();
    ticker.reset();
    // A drawing under way ends before the line is cleared.
    while (drawing.test_and_set(std::memory_order_acquire))
        continue;
    stopped = true;
    drawing.clear(std::memory_order_release);
    if (width > 0) {
        std::fputs(("\r" + std::string(width, ' ') + "\r").c_str(), stderr);
        std::fflush(stderr);
    }
}

} // namespace check
