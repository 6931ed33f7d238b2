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

Progress::Progress() : shown(errorsOnTerminal()), since(std::chrono::steady_clock::now())
{
    if (!shown)
        return;
    drawer = std::thread([this] {
        std::unique_lock<std::mutex> lock(m);
        while (!stopped) {
            if (started)
                redraw();
            woken.wait_for(lock, std::chrono::seconds(1));
        }
    });
}

Progress::~Progress()
{
    stop();
}

void Progress::graded(std::size_t nowDone, std::size_t ofTotal)
{
    if (!shown)
        return;
    bool first = false;
    {
        const std::lock_guard<std::mutex> lock(m);
        // The submissions' start starts the clock of the estimate: the
        // reference's runs before it say nothing of a submission's pace.
        first = !started;
        if (first)
            since = std::chrono::steady_clock::now();
        started = true;
        done = nowDone > done ? nowDone : done;
        total = ofTotal;
    }
    if (first)
        woken.notify_all();
}

void Progress::redraw()
{
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    const std::string line = progressLine(done, total, seconds);
    const std::size_t w = columns(line);
    std::string out = "\r" + line;
    if (w < width)
        out += std::string(width - w, ' ') + "\r" + line;
    width = w;
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
}

void Progress::stop()
{
    {
        const std::lock_guard<std::mutex> lock(m);
        if (stopped)
            return;
        stopped = true;
    }
    woken.notify_all();
    if (drawer.joinable())
        drawer.join();
    if (width > 0) {
        std::fputs(("\r" + std::string(width, ' ') + "\r").c_str(), stderr);
        std::fflush(stderr);
    }
}

} // namespace check
