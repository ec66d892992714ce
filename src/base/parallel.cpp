// A small pool of worker threads that take parts of one job at a time.
#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// run describes one job in body_, nparts_, next_ and helpers_ under mu_, then raises generation_;
// helpers take parts beside the caller and count themselves out in running_.
class Pool {
public:
    ~Pool()
    {
        {
            // stop_ is set under mu_ so that a worker between testing its wait condition and going
            // to sleep cannot miss the wake-up.
            std::lock_guard<std::mutex> lk(mu_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_)
            if (t.joinable())
                t.join();
    }

    int wanted = 1;

    void run(int nparts, const std::function<void(int)>& body)
    {
        // The caller counts as one thread: with wanted 4 and 3 parts, nthreads is 3 and two
        // helpers join.
        const int nthreads = std::min(wanted, nparts);
        if (nthreads <= 1 || busy_) {
            for (int p = 0; p < nparts; ++p)
                body(p);
            return;
        }
        busy_ = true;
        grow(nthreads - 1);
        {
            std::lock_guard<std::mutex> lk(mu_);
            body_ = &body;
            nparts_ = nparts;
            next_.store(0);
            helpers_ = nthreads - 1;
            running_ = helpers_;
            ++generation_;
        }
        wake_.notify_all();
        take_parts();
        std::unique_lock<std::mutex> lk(mu_);
        // Waits for the helpers, not just for the parts to be handed out: one may still be inside
        // its last part, or only now waking, and it reads body_.
        done_.wait(lk, [this] { return running_ == 0; });
        body_ = nullptr;
        busy_ = false;
    }

private:
    std::vector<std::thread> workers_;
    std::mutex mu_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* body_ = nullptr;
    int nparts_ = 0;
    std::atomic<int> next_{0};
    int helpers_ = 0;     // workers that join the current job
    int running_ = 0;     // of those, still working
    unsigned long generation_ = 0;
    bool stop_ = false;
    std::atomic<bool> busy_{false};   // a job is running (calls from inside it run inline)

    void take_parts()
    {
        // fetch_add hands out each index once. Each thread stops on one index past the end, so 3
        // parts on 3 threads leave next_ at 6.
        for (int p = next_.fetch_add(1); p < nparts_; p = next_.fetch_add(1))
            (*body_)(p);
    }

    void grow(int n)
    {
        while (static_cast<int>(workers_.size()) < n) {
            const int id = static_cast<int>(workers_.size());
            workers_.emplace_back([this, id] { work(id); });
        }
    }

    void work(int id)
    {
        unsigned long seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lk(mu_);
                wake_.wait(lk, [&] { return stop_ || generation_ != seen; });
                if (stop_)
                    return;
                seen = generation_;
                // A worker made after earlier jobs may wake at once on the last one's generation;
                // its id is not below that job's helpers_, so it waits again.
                if (id >= helpers_)
                    continue;
            }
            take_parts();
            {
                std::lock_guard<std::mutex> lk(mu_);
                --running_;
            }
            done_.notify_one();
        }
    }
};

Pool& pool()
{
    static Pool p;
    return p;
}

} // namespace

void set_pair_threads(int n) { pool().wanted = std::clamp(n, 1, 64); }

int pair_threads() { return pool().wanted; }

void run_parts(int nparts, const std::function<void(int)>& body) { pool().run(nparts, body); }
