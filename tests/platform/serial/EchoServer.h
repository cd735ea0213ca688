/*
 * Listens from the constructor on, so a client can connect at once, while a worker thread polls a
 * wake pipe, the listener and the clients. The client list belongs to that thread until it is
 * joined and needs no lock; the test's side sees just atomics and the text under the mutex. To
 * stop or hang up, the test sets a flag and then writes a byte to the pipe, which ends the poll
 * early.
 */
#pragma once
// A TCP server on 127.0.0.1 and an ephemeral port, run on its own thread for the length of a
// test: it echoes (or just collects) what each client sends, and can hang up on its clients.

#include "tests/support/LoopbackListener.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class EchoServer {
public:
    explicit EchoServer(bool echo = true) : echo_(echo) {
        listen_ = listenOnLoopback(port_);
        ::pipe2(wake_, O_CLOEXEC);
        // Started last, because run() uses the listener and the pipe from its first turn.
        thread_ = std::thread([this] { run(); });
    }
    ~EchoServer() {
        stop_ = true;
        char c = 'x';
        (void)!::write(wake_[1], &c, 1);
        // The descriptors may be closed only after the join, as the worker could still be polling
        // or reading them.
        thread_.join();
        for (int fd : clients_)
            ::close(fd);
        ::close(listen_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string portText() const { return std::to_string(port_); }
    int accepted() const { return accepted_; }
    std::string received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // Closes every client connection from the server's side.
    void hangUp() {
        hangUp_ = true;
        char c = 'h';
        (void)!::write(wake_[1], &c, 1);
        // The worker clears the flag after closing its clients, so on return they are closed.
        while (hangUp_)
            std::this_thread::yield();
    }

    // A port on 127.0.0.1 where nothing listens.
    static std::uint16_t closedPort() {
        // The port is one the system just handed out and is released at once, so a connection to
        // it is refused.
        std::uint16_t port = 0;
        ::close(listenOnLoopback(port));
        return port;
    }

private:
    void run() {
        while (!stop_) {
            // Rebuilt each turn: index 0 is the pipe, 1 the listener, and clients start at 2.
            std::vector<pollfd> fds;
            fds.push_back({wake_[0], POLLIN, 0});
            fds.push_back({listen_, POLLIN, 0});
            for (int fd : clients_)
                fds.push_back({fd, POLLIN, 0});
            ::poll(fds.data(), fds.size(), 1000);
            if (fds[0].revents) {
                char buf[16];
                (void)!::read(wake_[0], buf, sizeof buf);
            }
            if (hangUp_) {
                for (int fd : clients_)
                    ::close(fd);
                clients_.clear();
                hangUp_ = false;
                // `fds` still names the descriptors just closed, so the turn ends here.
                continue;
            }
            if (fds[1].revents & POLLIN) {
                int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    clients_.push_back(c);
                    ++accepted_;
                }
            }
            // Walks `fds`, not the client list, so erasing a client does not shift the index and
            // one accepted just now waits for the next turn.
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[4096];
                ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    ::close(fds[i].fd);
                    clients_.erase(std::find(clients_.begin(), clients_.end(), fds[i].fd));
                    continue;
                }
                {
                    // Recorded before the echo goes out, so a test that has read the echo finds
                    // the bytes in received().
                    std::lock_guard<std::mutex> lock(mutex_);
                    received_.append(buf, static_cast<std::size_t>(n));
                }
                // A write may take less than asked: if 1000 of 4096 bytes go, the next starts at
                // offset 1000 with 3096 left.
                if (echo_)
                    for (ssize_t off = 0; off < n;) {
                        ssize_t w =
                            ::write(fds[i].fd, buf + off, static_cast<std::size_t>(n - off));
                        if (w <= 0) break;
                        off += w;
                    }
            }
        }
    }

    bool echo_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> hangUp_{false};
    std::atomic<int> accepted_{0};
    std::vector<int> clients_;
    std::mutex mutex_;
    std::string received_;
};
