#pragma once
// Player passwords are kept only as salted, memory-hard hashes. Hashing takes
// a tenth of a second, so the server hands it to worker threads and runs the
// answer on its own thread when the job is done.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace matchmaker {

// How much work a new hash costs. The service always uses Interactive;
// Minimal exists for tests, which hash many passwords.
enum class HashCost { Interactive, Minimal };

// A new salted hash of the password; "" when it could not be made.
std::string hashPassword(const std::string& password, HashCost cost = HashCost::Interactive);
bool verifyPassword(const std::string& hash, const std::string& password);
// Overwrites the characters before the string is dropped.
void wipe(std::string& secret);

class PasswordHasher {
public:
    // With no threads every job runs at once, inside the call.
    explicit PasswordHasher(int threads, HashCost cost = HashCost::Interactive);
    ~PasswordHasher();
    PasswordHasher(const PasswordHasher&) = delete;
    PasswordHasher& operator=(const PasswordHasher&) = delete;

    // The password is wiped once the job is done; `done` runs in complete().
    void hash(std::string password, std::function<void(const std::string& hash)> done);
    void verify(std::string hash, std::string password, std::function<void(bool ok)> done);

    // Runs the answers of finished jobs; their number.
    int complete();
    // Readable while answers wait (-1 without threads).
    int wakeFd() const { return wakeFd_; }
    // Jobs submitted and not yet answered.
    int outstanding() const { return outstanding_; }
    // Blocks until every job submitted so far has been answered (tests, shutdown).
    void drain();

private:
    struct Job {
        bool isHash;
        std::string hash;
        std::string password;
        std::function<void(const std::string&)> hashed;
        std::function<void(bool)> verified;
        std::string resultHash;
        bool resultOk = false;
    };
    void submit(Job job);
    void run(Job& job);
    void worker();

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finishedSignal_;
    std::deque<Job> queue_;
    std::deque<Job> finished_;
    bool stopping_ = false;
    int wakeFd_ = -1;
    int outstanding_ = 0;
    HashCost cost_;
};

} // namespace matchmaker
