// The events queued on an inotify descriptor, read until none is left: the
// one reading that the directory watch and the directory follow share.
#pragma once

#include <cerrno>
#include <sys/inotify.h>
#include <sys/types.h>
#include <unistd.h>

namespace qvx::host {

// Hands each event queued on `notify` (made with IN_NONBLOCK) to `event`,
// in order, until the queue is empty. False (errno set) when it cannot be
// read.
template <typename Event>
bool takeInotifyEvents(int notify, const Event& event) {
  alignas(struct inotify_event) char buffer[16384];
  for (;;) {
    ssize_t n = ::read(notify, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
      event(*e);
    }
  }
}

}  // namespace qvx::host
