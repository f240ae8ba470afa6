#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavix::test {

// A TCP proxy on loopback in front of a test server: it forwards both ways until Stall(),
// and from then on forwards nothing while keeping every connection open, as a server does
// that stops answering after the login (stopped, or its network gone). Its connections
// close when it ends.
class TStallingProxy {
 public:
  explicit TStallingProxy(int targetPort) : target_(targetPort) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = Loopback(0);
    bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at);
    listen(listener_, 8);
    socklen_t size = sizeof at;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
    port_ = ntohs(at.sin_port);
    if (pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { Run(); });
  }
  ~TStallingProxy() {
    done_ = true;
    if (write(wake_[1], "x", 1) < 0) {
    }
    thread_.join();
    for (auto [a, b] : pairs_)
      if (a >= 0) {
        close(a);
        close(b);
      }
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
  }
  TStallingProxy(const TStallingProxy&) = delete;
  TStallingProxy& operator=(const TStallingProxy&) = delete;

  int Port() const { return port_; }
  // The address of the PostgreSQL server behind the proxy, as the window is given one.
  std::string PostgresAddress() const {
    return "postgresql://tavix@127.0.0.1:" + std::to_string(port_) + "/postgres?sslmode=disable";
  }
  void Stall() { stalled_ = true; }
  // Closes every connection, as a server that went away; a client still waiting sees the end.
  void Drop() { drop_ = true; }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(static_cast<uint16_t>(port));
    return at;
  }

  void Run() {
    while (!done_) {
      if (drop_.exchange(false))
        for (auto& pair : pairs_)
          if (pair.first >= 0) {
            close(pair.first);
            close(pair.second);
            pair = {-1, -1};
          }
      std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      std::vector<std::size_t> pairOf{0, 0};
      if (!stalled_)
        for (std::size_t p = 0; p < pairs_.size(); ++p) {
          if (pairs_[p].first < 0) continue;
          fds.push_back({pairs_[p].first, POLLIN, 0});
          fds.push_back({pairs_[p].second, POLLIN, 0});
          pairOf.push_back(p);
          pairOf.push_back(p);
        }
      if (poll(fds.data(), fds.size(), 50) <= 0) continue;
      if (fds[1].revents & POLLIN) Accept();
      for (std::size_t i = 2; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)) || stalled_) continue;
        auto& pair = pairs_[pairOf[i]];
        if (pair.first < 0) continue;
        const int from = fds[i].fd;
        const int to = from == pair.first ? pair.second : pair.first;
        char buffer[16384];
        const ssize_t n = read(from, buffer, sizeof buffer);
        if (n <= 0) {  // one side closed: so does the other
          close(pair.first);
          close(pair.second);
          pair = {-1, -1};
          continue;
        }
        for (ssize_t sent = 0; sent < n;) {
          const ssize_t w = write(to, buffer + sent, static_cast<std::size_t>(n - sent));
          if (w <= 0) break;
          sent += w;
        }
      }
    }
  }

  void Accept() {
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = Loopback(target_);
    if (connect(server, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
      close(client);
      close(server);
      return;
    }
    pairs_.emplace_back(client, server);
  }

  int target_;
  int listener_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stalled_{false};
  std::atomic<bool> done_{false};
  std::atomic<bool> drop_{false};
  std::vector<std::pair<int, int>> pairs_;  // (client, server); touched by the thread only
  std::thread thread_;
};

// Drops the proxy's connections if the test is still waiting after `seconds`: code that
// waits for a silent server for ever then sees it go, and the test fails instead of hanging.
class TDropAfter {
 public:
  TDropAfter(TStallingProxy& proxy, int seconds)
      : thread_([this, &proxy, seconds] {
          for (int i = 0; i < seconds * 10 && !over_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          if (!over_) proxy.Drop();
        }) {}
  ~TDropAfter() {
    over_ = true;
    thread_.join();
  }
  TDropAfter(const TDropAfter&) = delete;
  TDropAfter& operator=(const TDropAfter&) = delete;

 private:
  std::atomic<bool> over_{false};
  std::thread thread_;
};

}  // namespace tavix::test
