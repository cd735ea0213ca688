/*
 * Hashes and checks passwords with libsodium, on worker threads or, with none, inside the
 * submitting call. A job goes through queue_ to a worker and on to finished_, where its callback
 * waits for complete(). The mutex guards both queues and the stop flag but not outstanding_, so
 * submitting, completing and draining belong on one thread. Destruction drops jobs not yet started
 * and runs no callbacks, so drain() has to come first where the answers matter.
 */
#include "matchmaker/Passwords.h"

#include <sodium.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace matchmaker {

namespace {

bool sodiumReady() {
    // sodium_init returns 1 when the library was already set up, so only a negative result is a
    // failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

std::string hashPassword(const std::string& password, HashCost cost) {
    if (!sodiumReady()) return {};
    char out[crypto_pwhash_STRBYTES];
    bool full = cost == HashCost::Interactive;
    // The output is terminated text that holds the salt and the cost settings, so verifyPassword
    // needs no cost and old hashes still verify after the cost changes.
    if (crypto_pwhash_str(out, password.data(), password.size(),
                          full ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN,
                          full ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN) !=
        0)
        return {};
    return out;
}

bool verifyPassword(const std::string& hash, const std::string& password) {
    if (!sodiumReady() || hash.empty()) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void wipe(std::string& secret) {
    if (!secret.empty()) sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

PasswordHasher::PasswordHasher(int threads, HashCost cost) : cost_(cost) {
    sodiumReady();
    if (threads <= 0) return;
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { worker(); });
}

PasswordHasher::~PasswordHasher() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
    for (Job& j : queue_)
        wipe(j.password);
    if (wakeFd_ >= 0) close(wakeFd_);
}

void PasswordHasher::run(Job& job) {
    if (job.isHash)
        job.resultHash = hashPassword(job.password, cost_);
    else
        job.resultOk = verifyPassword(job.hash, job.password);
    wipe(job.password);
}

void PasswordHasher::worker() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Stopping wins over waiting jobs; the destructor wipes the passwords left in the
            // queue.
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        run(job);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_.push_back(std::move(job));
        }
        finishedSignal_.notify_all();
        std::uint64_t one = 1;
        if (write(wakeFd_, &one, sizeof one) < 0) {
            // The counter only saturates; the loop also polls complete() on its own.
        }
    }
}

void PasswordHasher::hash(std::string password, std::function<void(const std::string& hash)> done) {
    submit(Job{true, {}, std::move(password), std::move(done), {}, {}, false});
}

void PasswordHasher::verify(std::string hash, std::string password,
                            std::function<void(bool ok)> done) {
    submit(Job{false, std::move(hash), std::move(password), {}, std::move(done), {}, false});
}

void PasswordHasher::submit(Job job) {
    ++outstanding_;
    if (threads_.empty()) {
        // The work is done at once, but the callback still waits for complete(), just as with
        // threads.
        run(job);
        std::lock_guard<std::mutex> lock(mutex_);
        finished_.push_back(std::move(job));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

int PasswordHasher::complete() {
    if (wakeFd_ >= 0) {
        std::uint64_t count;
        // The counter is emptied before the jobs are taken. A worker adds its job first and writes
        // afterwards, so one that finishes after the swap leaves the descriptor readable again; in
        // the other order that wake-up could be lost.
        while (read(wakeFd_, &count, sizeof count) > 0) {
        }
    }
    std::deque<Job> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapping the list out lets the callbacks run without the lock, so they can submit new
        // jobs.
        done.swap(finished_);
    }
    for (Job& j : done) {
        --outstanding_;
        if (j.isHash) {
            if (j.hashed) j.hashed(j.resultHash);
        } else if (j.verified) {
            j.verified(j.resultOk);
        }
    }
    return int(done.size());
}

void PasswordHasher::drain() {
    // A callback may submit more work, so the count is tested again after each round.
    while (outstanding_ > 0) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            finishedSignal_.wait(lock, [this] { return !finished_.empty() || threads_.empty(); });
        }
        if (complete() == 0 && threads_.empty()) break;
    }
}

} // namespace matchmaker
